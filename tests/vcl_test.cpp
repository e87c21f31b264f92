// The toolkit pieces and the desktop services: Windows-1252, message boxes,
// text metrics, the canvas, the paint area, speed buttons and the status bar.
#include <windows.h>

#include "support/paint_counter.h"
#include "testing/recording_ui_host.h"
#include "vcl/button_panel.h"
#include "vcl/canvas.h"
#include "win32/cp1252.h"
#include "vcl/paint_area.h"
#include "vcl/speed_button.h"
#include "vcl/status_bar.h"
#include "win32/ui_host.h"
#include "win32/window_handle.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

namespace {

// ---------------------------------------------------------------- Windows-1252

TEST(Cp1252, EveryByteRoundTrips) {
  for (int b = 0; b < 256; ++b) {
    const QChar ch = Cp1252ToUnicode(static_cast<std::uint8_t>(b));
    EXPECT_EQ(UnicodeToCp1252(ch.unicode()), b) << b;
  }
}

TEST(Cp1252, CharactersOfTheUpperControlRange) {
  struct Case {
    int byte;
    char32_t ch;
  };
  const Case cases[] = {
      {0x41, U'A'},   {0x80, 0x20AC},  // euro sign
      {0x81, 0x0081},                  // unassigned: itself
      {0x8A, 0x0160}, {0x9D, 0x009D}, {0x9F, 0x0178},
      {0xA0, 0x00A0}, {0xE9, 0x00E9}, {0xFF, 0x00FF},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Cp1252ToUnicode(static_cast<std::uint8_t>(c.byte)).unicode(), c.ch) << c.byte;
    EXPECT_EQ(UnicodeToCp1252(c.ch), c.byte) << c.byte;
  }
  // Characters without a byte: C1 controls whose byte is a letter, and
  // everything beyond the code page.
  for (char32_t ch : {char32_t{0x0080}, char32_t{0x009F}, char32_t{0x0100}, char32_t{0x4E2D},
                      char32_t{0x1F600}}) {
    EXPECT_EQ(UnicodeToCp1252(ch), -1) << static_cast<unsigned>(ch);
  }
  EXPECT_EQ(Cp1252ToString("a\x80z", 3), QString::fromUtf8("a\u20ACz"));
  EXPECT_TRUE(Cp1252ToString(nullptr, 3).isEmpty());
}

// ---------------------------------------------------------------- message boxes

TEST(MessageBoxes, TextShowsLineFeedCarriageReturnAsOneBreak) {
  EXPECT_EQ(win32::MessageBoxText("COM3 cannot be opened\n\rAccess denied"),
            QStringLiteral("COM3 cannot be opened\nAccess denied"));
  EXPECT_EQ(win32::MessageBoxText("a\n\r\n\rb"), QStringLiteral("a\n\nb"));
  // Other line ends and the bytes themselves stay as given.
  EXPECT_EQ(win32::MessageBoxText("a\r\nb\nc"), QStringLiteral("a\r\nb\nc"));
  EXPECT_EQ(win32::MessageBoxText("5 \x80"), QString::fromUtf8("5 \u20AC"));
}

TEST(MessageBoxes, IconCaptionAndOneButtonFromTheFlags) {
  struct Case {
    UINT flags;
    QMessageBox::Icon icon;
  };
  const Case cases[] = {
      {MB_OK, QMessageBox::NoIcon},
      {MB_OK | MB_ICONHAND, QMessageBox::Critical},
      {MB_OK | MB_ICONEXCLAMATION, QMessageBox::Warning},
      {MB_TASKMODAL | MB_ICONINFORMATION, QMessageBox::Information},
  };
  QWidget owner;
  QWidget client(&owner);
  for (const Case& c : cases) {
    QMessageBox box;
    win32::ConfigureMessageBox(box, win32::ToHwnd(&client), "Line 1\n\rLine 2", "Title", c.flags);
    EXPECT_EQ(box.icon(), c.icon) << c.flags;
    EXPECT_EQ(box.windowTitle(), QStringLiteral("Title"));
    EXPECT_EQ(box.text(), QStringLiteral("Line 1\nLine 2"));
    EXPECT_EQ(box.standardButtons(), QMessageBox::Ok);
    EXPECT_EQ(box.parentWidget(), &owner);
  }
  QMessageBox orphan;
  win32::ConfigureMessageBox(orphan, nullptr, "x", "", MB_TASKMODAL | MB_ICONINFORMATION);
  EXPECT_EQ(orphan.parentWidget(), nullptr);
  EXPECT_EQ(orphan.windowModality(), Qt::ApplicationModal);
}

TEST(MessageBoxes, DesktopBoxIsModalWhileTimersGoOn) {
  win32::SetUiHost(nullptr);
  int ticks = 0;
  QTimer timer;
  timer.setInterval(5);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    ++ticks;
    // Close the box once the timer has fired a few times inside it.
    if (ticks >= 3) {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        EXPECT_EQ(box->text(), QStringLiteral("one\ntwo"));
        box->accept();
      }
    }
  });
  timer.start();
  EXPECT_EQ(MessageBoxA(nullptr, "one\n\rtwo", "", MB_OK), IDOK);
  EXPECT_GE(ticks, 3);
}

TEST(MessageBoxes, OwnerWindowGoingAwayWhileTheBoxIsOpen) {
  win32::SetUiHost(nullptr);
  auto* owner = new QWidget;  // deleted by the timer below
  auto* client = new QWidget(owner);
  owner->show();
  QTimer::singleShot(std::chrono::milliseconds(5), [&] { delete owner; });
  EXPECT_EQ(MessageBoxA(win32::ToHwnd(client), "text", "Error", MB_OK | MB_ICONHAND), IDOK);
}

TEST(RecordingHost, RecordsAndAnswersAtOnce) {
  testing_seams::RecordingUiHost outer;
  {
    testing_seams::RecordingUiHost ui;
    EXPECT_EQ(&win32::CurrentUiHost(), &ui);
    int openBoxes = 0;
    ui.whileBoxOpen = [&](const testing_seams::RecordingUiHost::Box& box) {
      ++openBoxes;
      EXPECT_EQ(box.text, "text");
    };
    EXPECT_TRUE(MessageBeep(0xFFFFFFFF));
    EXPECT_EQ(MessageBoxA(nullptr, "text", "caption", MB_ICONHAND), IDOK);
    Sleep(60000);  // recorded, not slept
    EXPECT_EQ(openBoxes, 1);
    EXPECT_EQ(ui.beeps, std::vector<UINT>{0xFFFFFFFF});
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].caption, "caption");
    EXPECT_EQ(ui.boxes[0].flags, MB_ICONHAND);
    EXPECT_EQ(ui.sleeps, std::vector<DWORD>{60000});
  }
  // The host before it is back.
  EXPECT_EQ(&win32::CurrentUiHost(), &outer);
  MessageBeep(MB_ICONHAND);
  EXPECT_EQ(outer.beeps, std::vector<UINT>{MB_ICONHAND});
}

// ---------------------------------------------------------------- text metrics and canvas

TEST(TextMetrics, CourierIsFixedPitchWithPlausibleMetrics) {
  TCanvas canvas;
  canvas.SetFontName("COURIER");
  canvas.SetFontSize(8);
  EXPECT_EQ(canvas.FontSize(), 8);
  EXPECT_TRUE(QFontInfo(canvas.Font()).fixedPitch())
      << QFontInfo(canvas.Font()).family().toStdString();

  TEXTMETRICA tm{};
  ASSERT_TRUE(GetTextMetricsA(canvas.Handle(), &tm));
  EXPECT_GT(tm.tmHeight, 5);
  EXPECT_LT(tm.tmHeight, 30);
  EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
  EXPECT_GT(tm.tmAveCharWidth, 2);
  EXPECT_LT(tm.tmAveCharWidth, tm.tmHeight);
  EXPECT_GE(tm.tmExternalLeading, 0);
  EXPECT_GE(tm.tmInternalLeading, 0);
  const QFontMetrics fm(canvas.Font());
  EXPECT_EQ(fm.horizontalAdvance('i'), fm.horizontalAdvance('M'));

  // A bigger font is bigger.
  canvas.SetFontSize(16);
  TEXTMETRICA big{};
  ASSERT_TRUE(GetTextMetricsA(canvas.Handle(), &big));
  EXPECT_GT(big.tmHeight, tm.tmHeight);
  EXPECT_GT(big.tmAveCharWidth, tm.tmAveCharWidth);
}

// The old face names get the faces the window was laid out for, which
// scripts/deps.sh installs; not whatever fontconfig makes of the names ("Courier"
// is a taller face on some systems) or of "sans-serif" (a monospaced face
// where only fonts-liberation is installed).
TEST(TextMetrics, OldFaceNamesGetTheFacesTheWindowWasLaidOutFor) {
  const struct {
    const char* name;
    const char* face;
    bool fixedPitch;
  } cases[] = {
      {"COURIER", "Liberation Mono", true},
      {"Courier New", "Liberation Mono", true},
      {"MS Sans Serif", "DejaVu Sans", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TCanvas canvas;
    canvas.SetFontName(c.name);
    canvas.SetFontPixelHeight(11);
    const QFontInfo info(canvas.Font());
    EXPECT_EQ(info.family().toStdString(), c.face) << "scripts/deps.sh installs it";
    EXPECT_EQ(info.fixedPitch(), c.fixedPitch);
  }
}

TEST(TextMetrics, FailsForNoContextOrWhenTheHostSaysSo) {
  TEXTMETRICA tm{};
  EXPECT_FALSE(GetTextMetricsA(nullptr, &tm));
  testing_seams::RecordingUiHost ui;
  TCanvas canvas;
  ui.failTextMetrics = true;
  EXPECT_FALSE(GetTextMetricsA(canvas.Handle(), &tm));
  ui.failTextMetrics = false;
  EXPECT_TRUE(GetTextMetricsA(canvas.Handle(), &tm));
}

TEST(Canvas, TextOutFillsTheBoxWithTheBrushAndDrawsInTheFontColour) {
  QImage image(80, 40, QImage::Format_RGB32);
  image.fill(Qt::white);
  TCanvas canvas;
  canvas.SetFontName("COURIER");
  canvas.SetFontSize(10);
  canvas.SetBrushColor(clBlack);
  canvas.SetFontColor(clRed);
  canvas.TextOut(5, 5, "no painter", 10);  // draws nothing, does not crash

  QPainter painter(&image);
  canvas.BeginPaint(&painter);
  canvas.TextOut(10, 8, "H\x80", 2);
  canvas.EndPaint();
  painter.end();

  const QFontMetrics fm(canvas.Font());
  const QRect box(10, 8, fm.horizontalAdvance(QString::fromUtf8("H\u20AC")), fm.height());
  int red = 0, black = 0, other = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (!box.contains(x, y)) {
        EXPECT_EQ(c, QColor(Qt::white)) << x << "," << y;
        continue;
      }
      if (c == QColor(Qt::black))
        ++black;
      else if (c.red() > 100 && c.green() < 80)
        ++red;
      else
        ++other;
    }
  }
  EXPECT_GT(red, 5);
  EXPECT_GT(black, red);
  // The top of the box is above the glyphs: brush only.
  EXPECT_EQ(image.pixelColor(10, 8), QColor(Qt::black));

  // One byte's box follows the font as it changes, also for a byte the
  // canvas drew before in another size.
  for (int size : {10, 20, 10}) {
    SCOPED_TRACE(size);
    canvas.SetFontSize(size);
    image.fill(Qt::white);
    QPainter again(&image);
    canvas.BeginPaint(&again);
    canvas.TextOut(0, 0, "H", 1);
    canvas.EndPaint();
    again.end();
    const QFontMetrics metrics(canvas.Font());
    const int width = metrics.horizontalAdvance(QStringLiteral("H"));
    EXPECT_EQ(image.pixelColor(width - 1, 0), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(width, 0), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(0, metrics.height() - 1), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(0, metrics.height()), QColor(Qt::white));
  }
}

// One-character calls packed so that ink falls on ink, the same calls again
// after the font and then the brush changed, a filled rectangle, longer
// texts; in a batch when asked.
void DrawOverlappingCalls(TCanvas& canvas, bool batch) {
  canvas.SetFontName("COURIER");
  canvas.SetFontSize(10);
  canvas.SetBrushColor(clBlack);
  if (batch) canvas.BeginBatch(clBlack);
  const char bytes[] = "Hg_\xC5\t\x97 \xAF|";
  const TColor colors[] = {clRed, clGreen, clBlue};
  const auto drawRow = [&](int y) {
    for (int k = 0; k < 10; ++k) {
      canvas.SetFontColor(colors[k % 3]);
      canvas.TextOut(2 + k * 7, y + k % 2, &bytes[(k * 5) % 9], 1);
    }
  };
  drawRow(2);
  drawRow(14);
  canvas.SetFontSize(14);
  drawRow(24);
  canvas.SetBrushColor(clBlue);
  drawRow(40);
  // A filled rectangle with calls in the inverse colours on it and across
  // its edge.
  canvas.SetBrushColor(clRed);
  canvas.FillRect(QRect(50, 30, 30, 20));
  canvas.SetFontColor(clBlack);
  canvas.TextOut(52, 32, "x", 1);
  canvas.TextOut(76, 36, "W", 1);
  canvas.SetBrushColor(clBlue);
  canvas.TextOut(4, 56, "Wj", 2);
  canvas.TextOut(36, 58, QStringLiteral("ok"));
  canvas.EndBatch();
}

TEST(Canvas, ABatchDrawsTheSamePixelsAsCallsDrawnAtOnce) {
  const struct {
    const char* what;
    QImage::Format format;
    qreal ratio;
    std::function<void(QPainter&)> setUp;
  } surfaces[] = {
      {"plain", QImage::Format_RGB32, 1, [](QPainter&) {}},
      {"premultiplied alpha", QImage::Format_ARGB32_Premultiplied, 1, [](QPainter&) {}},
      {"moved", QImage::Format_RGB32, 1, [](QPainter& p) { p.translate(-3, 2); }},
      {"moved by half a pixel", QImage::Format_RGB32, 1, [](QPainter& p) { p.translate(0.5, 0); }},
      {"scaled", QImage::Format_RGB32, 1, [](QPainter& p) { p.scale(1.5, 1.5); }},
      {"two pixels per unit", QImage::Format_RGB32, 2, [](QPainter&) {}},
      {"clipped", QImage::Format_RGB32, 1, [](QPainter& p) { p.setClipRect(5, 5, 30, 30); }},
      {"16 bits", QImage::Format_RGB16, 1, [](QPainter&) {}},
  };
  for (const auto& surface : surfaces) {
    SCOPED_TRACE(surface.what);
    QImage images[2];
    for (int batch = 0; batch < 2; ++batch) {
      QImage& image = images[batch];
      image = QImage(QSize(90, 70) * surface.ratio, surface.format);
      image.setDevicePixelRatio(surface.ratio);
      image.fill(Qt::black);
      QPainter painter(&image);
      surface.setUp(painter);
      TCanvas canvas;
      canvas.BeginPaint(&painter);
      DrawOverlappingCalls(canvas, batch);
      canvas.EndPaint();
    }
    EXPECT_TRUE(images[0] == images[1]);
    QImage black(images[0].size(), images[0].format());
    black.setDevicePixelRatio(surface.ratio);
    black.fill(Qt::black);
    EXPECT_FALSE(images[0] == black) << "nothing was drawn";
  }
}

// ---------------------------------------------------------------- paint area

TEST(PaintArea, DrawRunsInsideAPaintEventInsteadOfOnPaint) {
  TPaintArea area;
  area.resize(50, 30);
  int onPaint = 0, drawn = 0, nested = 0;
  area.OnPaint = [&] { ++onPaint; };
  auto draw = [&] {
    ++drawn;
    EXPECT_TRUE(area.InPaintEvent());
    EXPECT_NE(area.Canvas.Painter(), nullptr);
    // A drawing asked for during painting runs at once, without recursion.
    EXPECT_TRUE(area.Draw([&] { ++nested; }));
  };
  EXPECT_FALSE(area.Draw(draw)) << "hidden";
  EXPECT_EQ(drawn, 0);

  area.show();
  QApplication::processEvents();
  const int paintsBefore = onPaint;
  EXPECT_TRUE(area.Draw(draw));
  EXPECT_EQ(drawn, 1);
  EXPECT_EQ(nested, 1);
  EXPECT_EQ(onPaint, paintsBefore);
  EXPECT_FALSE(area.InPaintEvent());
  EXPECT_EQ(area.Canvas.Painter(), nullptr);
  EXPECT_EQ(area.Handle(), win32::ToHwnd(&area));
}

TEST(PaintArea, BlackBackgroundAndOnPaintDrawing) {
  TPaintArea area;
  area.resize(60, 30);
  area.OnPaint = [&] {
    area.Canvas.SetFontName("COURIER");
    area.Canvas.SetBrushColor(clBlue);
    area.Canvas.SetFontColor(clYellow);
    area.Canvas.TextOut(20, 5, "A", 1);
  };
  const QImage image = area.grab().toImage();
  EXPECT_EQ(image.pixelColor(2, 2), QColor(Qt::black));
  EXPECT_EQ(image.pixelColor(20, 5), QColor(Qt::blue));
}

// ---------------------------------------------------------------- speed button

TEST(SpeedButton, ClicksWithoutTakingTheFocus) {
  QWidget window;
  auto* edit = new QLineEdit(&window);  // owned by window
  edit->setGeometry(0, 40, 100, 20);
  auto* button = new TSpeedButton(&window, 10, 4, 38, 25, "&DTR");
  int clicks = 0;
  button->OnClick = [&] { ++clicks; };
  window.show();
  edit->setFocus();
  QApplication::processEvents();

  EXPECT_EQ(button->geometry(), QRect(10, 4, 38, 25));
  EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(QApplication::focusWidget(), edit);

  EXPECT_EQ(button->Caption(), QStringLiteral("&DTR"));
  button->SetFontColor(clYellow);
  EXPECT_EQ(button->FontColor(), clYellow);
  EXPECT_EQ(button->palette().color(QPalette::ButtonText), QColor(255, 255, 0));
}

// A caption colour, the button's own or one a parent panel sets for all
// groups, must not make a disabled button look enabled.
TEST(SpeedButton, DisabledCaptionStaysGrey) {
  QWidget panel;
  QPalette black = panel.palette();
  black.setColor(QPalette::ButtonText, Qt::black);  // every group
  panel.setPalette(black);
  auto* inherited = new TSpeedButton(&panel, 0, 0, 38, 25, "DTR");  // owned by panel
  auto* coloured = new TSpeedButton(&panel, 40, 0, 38, 25, "Hex");
  coloured->SetFontColor(clRed);

  const QColor grey = QApplication::palette().color(QPalette::Disabled, QPalette::ButtonText);
  ASSERT_NE(grey, QColor(Qt::black));
  for (TSpeedButton* button : {inherited, coloured}) {
    SCOPED_TRACE(button->Caption().toStdString());
    EXPECT_EQ(button->palette().color(QPalette::Disabled, QPalette::ButtonText), grey);
  }
  EXPECT_EQ(inherited->palette().color(QPalette::Active, QPalette::ButtonText), QColor(Qt::black));
  EXPECT_EQ(coloured->palette().color(QPalette::Active, QPalette::ButtonText), QColor(Qt::red));
}

// A caption colour reads on the button's face: the designed face for black
// and red, a dark one for the yellow of a running transfer (1.07:1 on the
// light face); the colour itself stays what was set.
TEST(SpeedButton, ACaptionTooLightForTheFaceGetsADarkFace) {
  QWidget panel;
  panel.setPalette(FacePalette(panel.palette()));
  const QColor face = panel.palette().color(QPalette::Button);
  auto* button = new TSpeedButton(&panel, 0, 0, 150, 25, "Send a file");  // owned by panel
  const struct {
    TColor colour;
    bool designedFace;
  } cases[] = {{clYellow, false}, {clBlack, true}, {clRed, true}, {clYellow, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.colour);
    button->SetFontColor(c.colour);
    const QPalette pal = button->palette();
    EXPECT_EQ(button->FontColor(), c.colour);
    EXPECT_EQ(pal.color(QPalette::ButtonText), ToQColor(c.colour));
    EXPECT_EQ(pal.color(QPalette::Button) == face, c.designedFace);
    if (!c.designedFace) {
      EXPECT_GE(ContrastRatio(pal.color(QPalette::ButtonText), pal.color(QPalette::Button)), 4.5);
    }
  }
}

// The panel's buttons keep their designed places while they fit; a narrower
// panel takes the room from the wide buttons first, then from all alike, and
// every button stays inside, in order, without overlapping another.
TEST(ButtonPanel, ButtonsFitEveryWidth) {
  // The window's panel: four narrow buttons and two wide ones, not in order.
  const std::vector<QRect> designed = {{356, 4, 150, 25}, {10, 4, 38, 25},  {57, 4, 38, 25},
                                       {104, 4, 38, 25},  {151, 4, 38, 25}, {198, 4, 150, 25}};
  for (const int width : {735, 516, 492, 400, 292, 200, 60}) {
    SCOPED_TRACE(width);
    const std::vector<QRect> placed = FitButtons(designed, width);
    ASSERT_EQ(placed.size(), designed.size());
    if (width >= 516) {
      EXPECT_EQ(placed, designed);
      continue;
    }
    std::vector<QRect> byLeft = placed;
    std::sort(byLeft.begin(), byLeft.end(),
              [](const QRect& a, const QRect& b) { return a.left() < b.left(); });
    EXPECT_EQ(byLeft.front(), placed[1]) << "the order changed";
    EXPECT_EQ(byLeft.back(), placed[0]) << "the order changed";
    for (std::size_t i = 0; i < byLeft.size(); ++i) {
      EXPECT_GE(byLeft[i].left(), 0);
      EXPECT_LE(byLeft[i].right(), width - 2) << i;
      EXPECT_GT(byLeft[i].width(), 0);
      EXPECT_EQ(byLeft[i].top(), 4);
      EXPECT_EQ(byLeft[i].height(), 25);
      if (i > 0) {
        EXPECT_GT(byLeft[i].left(), byLeft[i - 1].right()) << i;
      }
    }
    // The narrow buttons keep their width while the wide ones have room.
    if (width >= 292) {
      for (std::size_t i = 1; i <= 4; ++i) EXPECT_EQ(placed[i].width(), 38) << i;
    }
  }
}

// ---------------------------------------------------------------- status bar

struct DrawCall {
  int index;
  QRect rect;
  bool painter;
};

class StatusBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bar.resize(735, 19);
    bar.AddPanel(300, taLeftJustify, psOwnerDraw, "COMx");
    for (const char* name : {"DTR", "RTS", "DSR", "CTS", "DCD"})
      bar.AddPanel(50, taCenter, psOwnerDraw, name);
    bar.AddPanel(50, taCenter, psText, "");
    bar.OnDrawPanel = [this](TStatusBar* sender, TStatusPanel& panel, const QRect& rect) {
      EXPECT_EQ(sender, &bar);
      calls.push_back({panel.Index, rect, bar.Canvas.Painter() != nullptr});
      EXPECT_EQ(bar.Canvas.BrushColor(), clBtnFace);
      bar.Canvas.SetFontColor(clGreen);
      bar.Canvas.TextOut(rect.left() + 10, rect.top() + 1, panel.Text);
    };
  }

  TStatusBar bar;
  std::vector<DrawCall> calls;
};

TEST_F(StatusBarTest, OwnerDrawsPanelsZeroToFiveAndTextForSix) {
  EXPECT_EQ(bar.height(), 19);
  const QImage empty = bar.grab().toImage();
  ASSERT_EQ(calls.size(), 6u);
  int right = -1;
  const int widths[] = {300, 50, 50, 50, 50, 50};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(calls[i].index, i);
    EXPECT_TRUE(calls[i].painter);
    EXPECT_GT(calls[i].rect.left(), right) << "panels do not overlap";
    EXPECT_GE(calls[i].rect.width(), widths[i] - 4);
    EXPECT_LE(calls[i].rect.width(), widths[i]);
    EXPECT_GE(calls[i].rect.top(), 0);
    EXPECT_LE(calls[i].rect.bottom(), 18);
    EXPECT_TRUE(bar.PanelRect(i).contains(calls[i].rect));
    right = calls[i].rect.right();
  }
  EXPECT_EQ(bar.PanelRect(1).left(), 300);
  EXPECT_EQ(bar.PanelRect(6).left(), 550);
  EXPECT_EQ(bar.PanelRect(6).right(), 734) << "the last panel reaches the end";
  EXPECT_EQ(bar.Canvas.Painter(), nullptr);

  // Panel 6 draws its own text.
  auto inkIn = [](const QImage& image, const QRect& r) {
    int ink = 0;
    for (int y = r.top() + 3; y < r.bottom() - 2; ++y)
      for (int x = r.left() + 3; x < r.right() - 3; ++x)
        if (image.pixelColor(x, y).lightness() < 120) ++ink;
    return ink;
  };
  EXPECT_EQ(inkIn(empty, bar.PanelRect(6)), 0);
  bar.SetPanelText(6, "OK");
  EXPECT_GT(inkIn(bar.grab().toImage(), bar.PanelRect(6)), 3);
}

// A bar narrower than its panels takes the room from the panel that may
// shrink, so the lamps and the last panel keep theirs; a text cut to its
// panel is whole in the tool tip, the owner's hint stands for drawn panels.
TEST_F(StatusBarTest, NarrowBarShrinksThePanelThatMayAndHintsCutTexts) {
  bar.Panel(0).MinWidth = 150;
  struct Case {
    int barWidth;
    int first, last;  // widths of panel 0 and of the last panel
  };
  for (const Case c :
       {Case{735, 300, 185}, Case{600, 300, 50}, Case{492, 192, 50}, Case{300, 150, 0}}) {
    SCOPED_TRACE(c.barWidth);
    bar.resize(c.barWidth, 19);
    EXPECT_EQ(bar.PanelRect(0).width(), c.first);
    for (int i = 1; i < 6; ++i) EXPECT_EQ(bar.PanelRect(i).width(), 50);
    EXPECT_EQ(bar.PanelRect(6).width(), c.last);
    EXPECT_EQ(bar.PanelRect(6).left(), c.first + 250);
  }

  bar.resize(735, 19);
  const QPoint inLast = bar.PanelRect(6).center();
  bar.SetPanelText(6, "OK");
  EXPECT_EQ(bar.ShownText(6), "OK");
  EXPECT_EQ(bar.HintAt(inLast), "");
  const QString long_ = "Sent 200,000 bytes of firmware-image-for-the-board.bin in 17 s";
  bar.SetPanelText(6, long_);
  EXPECT_NE(bar.ShownText(6), long_);
  EXPECT_TRUE(bar.ShownText(6).contains(QChar(0x2026)));
  EXPECT_LE(QFontMetrics(bar.Canvas.Font()).horizontalAdvance(bar.ShownText(6)),
            bar.PanelRect(6).width());
  EXPECT_EQ(bar.HintAt(inLast), long_);
  bar.Panel(0).Hint = "whole status";
  EXPECT_EQ(bar.HintAt(bar.PanelRect(0).center()), "whole status");
  EXPECT_EQ(bar.HintAt(bar.PanelRect(2).center()), "");
}

// A caption wider than its button is cut in the middle, whole in the tool
// tip; Caption() keeps it whole.
TEST(SpeedButton, LongCaptionIsCutInTheMiddleWithATip) {
  QWidget panel;
  auto* button = new TSpeedButton(&panel, 0, 0, 150, 25, "Receive to file");
  panel.show();  // resizes take effect at once
  EXPECT_EQ(button->text(), "Receive to file");
  EXPECT_EQ(button->toolTip(), "");
  const QString long_ = "Stop receiving: a-capture-file-with-a-long-name.log";
  button->SetCaption(long_);
  EXPECT_EQ(button->Caption(), long_);
  EXPECT_EQ(button->toolTip(), long_);
  EXPECT_TRUE(button->text().startsWith("Stop"));
  EXPECT_TRUE(button->text().endsWith(".log"));
  EXPECT_LT(button->sizeHint().width(), 150) << button->text().toStdString();
  button->resize(400, 25);  // room again: whole
  EXPECT_EQ(button->text(), long_);
  EXPECT_EQ(button->toolTip(), "");
}

// The panel's short captions at their designed widths read whole.
TEST(SpeedButton, DesignedCaptionsReadWhole) {
  QWidget panel;
  const struct {
    int width;
    const char* caption;
  } buttons[] = {{38, "DTR"}, {38, "RTS"}, {38, "Hex"}, {38, "Echo"}};
  for (const auto& b : buttons) {
    auto* button = new TSpeedButton(&panel, 0, 0, b.width, 25, b.caption);
    panel.show();
    EXPECT_EQ(button->text(), b.caption);
    EXPECT_EQ(button->toolTip(), "");
  }
}

TEST_F(StatusBarTest, RepaintsOnlyWhenATextChanged) {
  PaintCounter paints(&bar);
  bar.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
  QApplication::processEvents();
  const int painted = paints.count;
  ASSERT_GT(painted, 0);

  bar.SetPanelText(6, "");  // unchanged
  QApplication::processEvents();
  EXPECT_EQ(paints.count, painted);

  bar.SetPanelText(6, "57 %");
  EXPECT_EQ(bar.PanelText(6), QStringLiteral("57 %"));
  QApplication::processEvents();
  EXPECT_EQ(paints.count, painted + 1);

  bar.SetPanelText(42, "nowhere");  // no such panel: ignored
  QApplication::processEvents();
  EXPECT_EQ(paints.count, painted + 1);
}

}  // namespace

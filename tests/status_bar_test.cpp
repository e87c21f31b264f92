// The status text, the lamps and the modem-line change test.
#include "support/form_fixture.h"
#include "support/paint_counter.h"

#include <QCoreApplication>
#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <array>
#include <string>

namespace {

using testing_seams::ScriptedSerial;

class StatusBarTest : public FormFixture {
 protected:
  // The font colour each panel handler leaves on the bar's canvas: the colour
  // its label is written in.
  std::array<TColor, 6> PanelColours() {
    std::array<TColor, 6> colours{};
    for (int i = 0; i < 6; ++i) {
      TStatusBar* bar = form->StatusBar;
      bar->Canvas.SetFontColor(clYellow);
      form->StatusBarDrawPanel(bar, bar->Panel(i), bar->PanelRect(i));
      colours[i] = bar->Canvas.FontColor();
    }
    return colours;
  }
};

TEST_F(StatusBarTest, StatusText) {
  struct Case {
    const char* name;
    bool openFails;
    int ansi, sendDelay;
    const char* expected;
  };
  const Case cases[] = {
      {"open", false, 0, 0, "COM2/115200 enabled"},
      {"failed open", true, 0, 0, "COM2/115200 disabled"},
      {"ansi 1", false, 1, 0, "COM2/115200 enabled / Ansi"},
      {"ansi 2, terminal emulation", false, 2, 0, "COM2/115200 enabled / xterm"},
      {"send delay", false, 0, 5, "COM2/115200 enabled / D"},
      {"negative send delay", false, 0, -5, "COM2/115200 enabled"},
      {"both, port closed", true, 1, 1, "COM2/115200 disabled / Ansi / D"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Discard();
    com2->openError = c.openFails ? ERROR_FILE_NOT_FOUND : 0;
    TMainForm& f = Create();
    f.FAnsi = c.ansi;
    f.FSendDelay = c.sendDelay;
    f.BuildStatusText();
    EXPECT_EQ(f.FStatusText.toStdString(), c.expected);
  }
}

TEST_F(StatusBarTest, StatusTextFollowsThePortObject) {
  TMainForm& f = Create();
  ScriptedSerial::Attach("COM5")->openError = ERROR_ACCESS_DENIED;
  f.FPort->Close();
  f.FPort->SetPortName("COM5");
  f.FPort->SetBaudName("19200");
  f.FPort->Open();
  f.BuildStatusText();
  EXPECT_EQ(f.FStatusText, "COM5/19200 disabled");

  // Without a port object.
  f.FormClose(&f);
  f.BuildStatusText();
  EXPECT_EQ(f.FStatusText, "Disabled");
}

// While a port is open the caption names it and its device; a port that
// did not open, or was closed, leaves the program's name alone.
TEST_F(StatusBarTest, CaptionNamesThePortAndItsDeviceWhileOpen) {
  const std::string plain = "Brakmo - Terminal V 1.00";
  TMainForm& f = Create();
  EXPECT_EQ(f.windowTitle().toStdString(), plain + " - COM2 scripted:COM2");

  WriteSettings("[PORTS]\nCOM4=/dev/brakmo-missing\n");
  LoadPortMap();
  f.ChangePort("COM4");
  EXPECT_EQ(f.windowTitle().toStdString(), plain);

  f.ChangePort("COM2");
  EXPECT_EQ(f.windowTitle().toStdString(), plain + " - COM2 scripted:COM2");
  f.FormClose(&f);
  f.BuildStatusText();
  EXPECT_EQ(f.windowTitle().toStdString(), plain);
}

TEST_F(StatusBarTest, LampColoursAndRecordedInputLines) {
  struct Case {
    const char* name;
    bool openFails;
    DWORD modemStatus;
    bool dropDtr, dropRts;
    std::array<TColor, 6> colours;  // panels 0..5
    std::array<int, 3> last;        // DSR, CTS, DCD as drawn
  };
  constexpr TColor B = clBlack, R = clRed, G = clGreen;
  const Case cases[] = {
      {"open, all inputs off", false, 0, false, false, {B, R, R, G, G, G}, {0, 0, 0}},
      {"CTS on", false, MS_CTS_ON, false, false, {B, R, R, G, R, G}, {0, 1, 0}},
      {"DSR and DCD on",
       false,
       MS_DSR_ON | MS_RLSD_ON,
       false,
       false,
       {B, R, R, R, G, R},
       {1, 0, 1}},
      {"DTR dropped", false, MS_CTS_ON, true, false, {B, G, R, G, R, G}, {0, 1, 0}},
      {"RTS dropped", false, 0, false, true, {B, R, G, G, G, G}, {0, 0, 0}},
      {"failed open reads all off",
       true,
       MS_DSR_ON | MS_CTS_ON | MS_RLSD_ON,
       false,
       false,
       {B, G, G, G, G, G},
       {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Discard();
    com2->openError = c.openFails ? ERROR_FILE_NOT_FOUND : 0;
    com2->modemStatus = c.modemStatus;
    TMainForm& f = Create();
    if (c.dropDtr) f.FPort->ClearDTR();
    if (c.dropRts) f.FPort->ClearRTS();
    // Start from the opposite record, so every input panel must write its own.
    f.FLastDSR = 1 - c.last[0];
    f.FLastCTS = 1 - c.last[1];
    f.FLastDCD = 1 - c.last[2];
    EXPECT_EQ(PanelColours(), c.colours);
    EXPECT_EQ((std::array<int, 3>{f.FLastDSR, f.FLastCTS, f.FLastDCD}), c.last);
    f.FormClose(&f);
    form.reset();
  }
}

TEST_F(StatusBarTest, WithoutAPortAllLampsAreGreenAndTheRecordStays) {
  com2->modemStatus = MS_DSR_ON | MS_CTS_ON | MS_RLSD_ON;
  TMainForm& f = Create();
  f.FormClose(&f);
  f.FLastDSR = 1;
  f.FLastCTS = 0;
  f.FLastDCD = 1;
  EXPECT_EQ(PanelColours(),
            (std::array<TColor, 6>{clBlack, clGreen, clGreen, clGreen, clGreen, clGreen}));
  EXPECT_EQ(f.FLastDSR, 1);
  EXPECT_EQ(f.FLastCTS, 0);
  EXPECT_EQ(f.FLastDCD, 1);
  EXPECT_EQ(f.ModemStateChanged(), 0);
}

// A device that refuses the drops at close still counts DTR and RTS as
// raised; once the switch to a port that does not open leaves none open, the
// output lamps are dark all the same.
TEST_F(StatusBarTest, OutputLampsAreDarkOnceThePortIsClosed) {
  TMainForm& f = Create();
  ScriptedSerial::Attach("COM5")->openError = ERROR_FILE_NOT_FOUND;
  com2->escapeError = ERROR_INVALID_FUNCTION;
  f.ChangePort("COM5");
  ASSERT_FALSE(f.FPort->IsOpen());
  ASSERT_NE(f.FPort->DTR(), 0);
  const std::array<TColor, 6> colours = PanelColours();
  EXPECT_EQ(colours[spDTR], clGreen);
  EXPECT_EQ(colours[spRTS], clGreen);
}

// The narrow window of a small font still shows every lamp, the transfer
// panel and the status text whole; a text too long for its panel is cut and
// whole in the tool tip.
TEST_F(StatusBarTest, SmallFontsShowEveryPanelAndTheWholeText) {
  for (const int size : {6, 7, 8}) {
    SCOPED_TRACE(size);
    Discard();
    WriteSettings("[SETTINGS]\nFONTSIZE=" + std::to_string(size) + "\nTRDELAYED=1\nANSI=1\n");
    TMainForm& f = Create();
    TStatusBar* bar = f.StatusBar;
    bar->resize(f.FormWidth(), bar->height());
    for (int i = spDTR; i <= spDCD; ++i) EXPECT_EQ(bar->PanelRect(i).width(), 50) << i;
    EXPECT_GE(bar->PanelRect(spTransfer).width(), 50);
    EXPECT_EQ(bar->PanelRect(spTransfer).right(), f.FormWidth() - 1);
    PanelColours();  // draws the panels
    EXPECT_EQ(bar->Panel(spStatusText).Hint, "")
        << f.FStatusText.toStdString() << " in "
        << QFontInfo(bar->Canvas.Font()).family().toStdString();
  }
  form->FStatusText = QStringLiteral("COM2/115200 enabled, and a great deal more that is told");
  form->FStatusText += form->FStatusText + form->FStatusText;
  PanelColours();
  EXPECT_EQ(form->StatusBar->Panel(spStatusText).Hint, form->FStatusText);
}

// Each label's text box starts 10 pixels right of its panel's left edge; the
// status text 2 pixels below the top, the lamps 1 pixel.
TEST_F(StatusBarTest, LabelsSitAtTheirOffsetsInThePanel) {
  TMainForm& f = Create();
  TStatusBar* bar = f.StatusBar;
  const QRect rect(40, 6, 120, 19);
  const QColor box = ToQColor(clYellow);
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    QImage image(200, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
      QPainter painter(&image);
      bar->Canvas.BeginPaint(&painter);
      bar->Canvas.SetBrushColor(clYellow);  // makes the text box visible
      f.StatusBarDrawPanel(bar, bar->Panel(i), rect);
      bar->Canvas.EndPaint();
    }
    QRect filled;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (image.pixelColor(x, y) == box) filled |= QRect(x, y, 1, 1);
    ASSERT_FALSE(filled.isEmpty());
    EXPECT_EQ(filled.topLeft(), rect.topLeft() + QPoint(10, i == 0 ? 2 : 1));
  }
}

TEST_F(StatusBarTest, EachInputLampQueriesTheLineOnce) {
  Create();
  const int before = com2->modemStatusCalls;
  PanelColours();
  EXPECT_EQ(com2->modemStatusCalls - before, 3);
}

TEST_F(StatusBarTest, ModemStateChangedStopsAtTheFirstDifference) {
  struct Case {
    const char* name;
    DWORD modemStatus;
    int dsr, cts, dcd;  // as last drawn
    int changed, queries;
  };
  const Case cases[] = {
      {"nothing differs", MS_CTS_ON, 0, 1, 0, 0, 3},
      {"DSR differs", MS_DSR_ON, 0, 0, 0, 1, 1},
      {"CTS differs", MS_CTS_ON, 0, 0, 0, 1, 2},
      {"DCD differs", 0, 0, 0, 1, 1, 3},
      {"DSR and DCD differ", MS_DSR_ON | MS_RLSD_ON, 0, 0, 0, 1, 1},
      {"all lines fell", 0, 1, 1, 1, 1, 1},
  };
  TMainForm& f = Create();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    com2->modemStatus = c.modemStatus;
    f.FLastDSR = c.dsr;
    f.FLastCTS = c.cts;
    f.FLastDCD = c.dcd;
    const int before = com2->modemStatusCalls;
    EXPECT_EQ(f.ModemStateChanged(), c.changed);
    EXPECT_EQ(com2->modemStatusCalls - before, c.queries);
  }
}

// The tick learns from the port that its device went away and came back: the
// status text and the lamps follow, and the bar is repainted for each change,
// not in every tick.
TEST_F(StatusBarTest, AVanishedDeviceIsShownUntilItComesBack) {
  WriteSettings("[SETTINGS]\nANSI=1\nTRDELAYED=5\n");
  com2->modemStatus = MS_CTS_ON;
  TMainForm& f = Create();
  f.Timer1.stop();
  f.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
  f.Timer1.stop();
  PaintCounter barPaints(f.StatusBar);
  constexpr TColor B = clBlack, R = clRed, G = clGreen;
  struct Step {
    const char* name;
    bool vanished;
    const char* text;
    std::array<TColor, 6> colours;
  } steps[] = {
      {"device there", false, "COM2/115200 enabled / Ansi / D", {B, R, R, G, R, G}},
      {"device gone", true, "COM2/115200 disconnected / Ansi / D", {B, G, G, G, G, G}},
      {"device back", false, "COM2/115200 enabled / Ansi / D", {B, R, R, G, R, G}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    const int before = barPaints.count;
    com2->vanished = step.vanished;
    f.Timer1Timer(&f);
    EXPECT_EQ(f.FStatusText.toStdString(), step.text);
    if (step.vanished) {
      EXPECT_TRUE(QTest::qWaitFor([&] { return barPaints.count > before; }, 10000));
    }
    QCoreApplication::processEvents();
    const int painted = barPaints.count;
    f.Timer1Timer(&f);
    f.Timer1Timer(&f);
    QCoreApplication::processEvents();
    EXPECT_EQ(barPaints.count, painted) << "repainted without a change";
    EXPECT_EQ(PanelColours(), step.colours);
  }
}

// Counts pixels of a panel that are clearly red or clearly green.
struct Hues {
  int red = 0, green = 0;
};
Hues CountHues(const QImage& image, const QRect& rect) {
  Hues hues;
  for (int y = rect.top(); y <= rect.bottom(); ++y)
    for (int x = rect.left(); x <= rect.right(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c.red() > 150 && c.green() < 90 && c.blue() < 90) ++hues.red;
      if (c.green() > 90 && c.red() < 70 && c.blue() < 70) ++hues.green;
    }
  return hues;
}

TEST_F(StatusBarTest, PaintedLampsShowTheLines) {
  com2->modemStatus = MS_CTS_ON;
  TMainForm& f = Create();
  f.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
  const QImage image = f.StatusBar->grab().toImage();
  const qreal scale = image.devicePixelRatio();
  auto panel = [&](int i) {
    const QRect r = f.StatusBar->PanelRect(i);
    return QRect(r.topLeft() * scale, r.size() * scale);
  };
  // DTR, RTS (raised by the open) and CTS red; DSR and DCD green.
  for (int i : {1, 2, 4}) {
    SCOPED_TRACE(i);
    const Hues h = CountHues(image, panel(i));
    EXPECT_GT(h.red, 0);
    EXPECT_EQ(h.green, 0);
  }
  for (int i : {3, 5}) {
    SCOPED_TRACE(i);
    const Hues h = CountHues(image, panel(i));
    EXPECT_GT(h.green, 0);
    EXPECT_EQ(h.red, 0);
  }
  EXPECT_EQ(f.FLastCTS, 1);
  EXPECT_EQ(f.ModemStateChanged(), 0);
}

}  // namespace

// The screen font's metrics: cell size, caret height, the window's size for
// the default and other screens, the button panel's allowance, and a font that
// cannot be measured.
#include "support/form_fixture.h"
#include "vcl/work_area.h"

#include <QCoreApplication>
#include <QFontInfo>
#include <QtTest/QTest>

#include <string>

namespace {

// The cell of the screen font at a size, measured on its own.
QSize CellOf(int size) {
  TCanvas probe;
  probe.SetFontName(QStringLiteral("COURIER"));
  probe.SetFontSize(size);
  TEXTMETRIC tm = {};
  EXPECT_TRUE(GetTextMetrics(probe.Handle(), &tm));
  return QSize(tm.tmAveCharWidth + 1, tm.tmHeight + tm.tmExternalLeading + 3);
}

class FontMetricsTest : public FormFixture {
 protected:
  // A desktop larger than any window these tests make, unless a test sets its own.
  WorkAreaOverride desktop{QRect(0, 0, 4000, 3000)};

  // The height the window class designs: the 453-pixel client area below the
  // menu bar.
  static int DesignHeight(TMainForm& f) { return 453 + f.MainMenu1->sizeHint().height(); }

  // A new window over the given settings, the previous one closed.
  TMainForm& Fresh(const std::string& settings) {
    Discard();
    WriteSettings("[SETTINGS]\n" + settings);
    return Create();
  }
};

TEST_F(FontMetricsTest, CellSizeAndCaretHeightComeFromTheCanvasFontsMetrics) {
  for (int size : {8, 11, 16}) {
    SCOPED_TRACE("font size " + std::to_string(size));
    TMainForm& f = Fresh("FONTSIZE=" + std::to_string(size) + "\n");

    // The same font measured on its own.
    TCanvas probe;
    probe.SetFontName(QStringLiteral("COURIER"));
    probe.SetFontSize(size);
    TEXTMETRIC tm = {};
    ASSERT_TRUE(GetTextMetrics(probe.Handle(), &tm));

    EXPECT_EQ(f.ClientArea->Canvas.FontSize(), size);
    EXPECT_TRUE(QFontInfo(f.ClientArea->Canvas.Font()).fixedPitch());
    EXPECT_EQ(f.FCellWidth, tm.tmAveCharWidth + 1);
    EXPECT_EQ(f.FCellHeight, tm.tmHeight + tm.tmExternalLeading + 3);
    EXPECT_EQ(f.FCaretHeight, f.FCellHeight - 3);
    EXPECT_TRUE(ui.boxes.empty());
  }
}

TEST_F(FontMetricsTest, WindowSizeFollowsTheScreenOnlyWhenItIsNotTheDefault) {
  const struct {
    const char* settings;
    bool resized;
    int lines;
    bool panel;
  } cases[] = {
      {"", false, 24, false},
      {"LINES=10\n", false, 10, false},
      {"LINES=24\nPANEL=1\n", false, 24, true},
      {"LINES=25\n", true, 25, false},
      {"LINES=48\nPANEL=1\n", true, 48, true},
      {"FONTSIZE=10\n", true, 24, false},
      {"FONTSIZE=7\nLINES=12\nPANEL=1\n", true, 12, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("settings: ") + c.settings);
    TMainForm& f = Fresh(c.settings);
    ASSERT_EQ(f.FLines, c.lines);
    const int panel = c.panel ? 5 : 0;
    if (c.resized) {
      EXPECT_EQ(f.FormWidth(), 82 * f.FCellWidth);
      EXPECT_EQ(f.FormHeight(), (c.lines + 2) * f.FCellHeight + 90 + panel);
    } else {
      EXPECT_EQ(f.FormWidth(), 735);
      EXPECT_EQ(f.FormHeight(), DesignHeight(f) + panel);
    }

    // Activations measure again; the size, panel allowance included, stays.
    const int width = f.FormWidth(), height = f.FormHeight();
    for (int i = 0; i < 3; ++i) {
      f.FormActivate(&f);
      f.FormDeactivate(&f);
    }
    f.ApplyFontMetrics();
    EXPECT_EQ(f.FormWidth(), width);
    EXPECT_EQ(f.FormHeight(), height);
  }
}

TEST_F(FontMetricsTest, EveryScreenRowFitsTheWindow) {
  // The designed size must hold the default screen with its font; the resized
  // window must hold any other.
  for (const char* settings :
       {"", "PANEL=1\n", "LINES=48\nFONTSIZE=9\nPANEL=1\n", "FONTSIZE=12\n"}) {
    SCOPED_TRACE(std::string("settings: ") + settings);
    TMainForm& f = Fresh(settings);
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    QCoreApplication::processEvents();
    // One cell of margin on each side of the 80 columns, and the last row inside.
    EXPECT_GE(f.ClientArea->width(), 81 * f.FCellWidth);
    EXPECT_GE(f.ClientArea->height(), (f.FLines + 1) * f.FCellHeight);
  }
}

// A window sized by its font never outgrows the desktop's work area: the font
// becomes the largest size whose window fits, not below 6 points, the rows
// stay, and the window lies inside the area; one larger than the area keeps
// its title bar and menus on it.
TEST_F(FontMetricsTest, FontShrinksSoTheWindowFitsTheWorkArea) {
  const struct {
    const char* settings;
    int requested, lines;
    QRect area;
  } cases[] = {
      {"FONTSIZE=400\n", 400, 24, {0, 0, 1280, 800}},
      {"LINES=48\nFONTSIZE=12\n", 12, 48, {0, 0, 1280, 800}},
      {"LINES=48\nFONTSIZE=12\nPANEL=1\n", 12, 48, {200, 100, 1024, 600}},
      {"FONTSIZE=20\n", 20, 24, {0, 0, 1024, 600}},
      {"FONTSIZE=12\n", 12, 24, {0, 0, 1920, 1080}},          // fits as asked
      {"LINES=48\nFONTSIZE=9\n", 9, 48, {50, 40, 400, 300}},  // not even at 6 points
      {"", 8, 24, {30, 20, 640, 400}},                        // the designed size stays
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("settings: ") + c.settings);
    WorkAreaOverride area(c.area);
    TMainForm& f = Fresh(c.settings);
    EXPECT_EQ(f.FLines, c.lines);
    const int size = f.ClientArea->Canvas.FontSize();
    const QSize cell = CellOf(size);
    EXPECT_EQ(f.FCellWidth, cell.width());
    EXPECT_EQ(f.FCellHeight, cell.height());
    const int panel = f.Panel1->isVisibleTo(&f) ? 5 : 0;
    auto windowFits = [&](QSize cellSize) {
      return 82 * cellSize.width() <= c.area.width() &&
             (c.lines + 2) * cellSize.height() + 90 + panel <= c.area.height();
    };
    if (windowFits(CellOf(c.requested))) {
      EXPECT_EQ(size, c.requested);
    } else if (c.requested != 8 || c.lines > 24) {
      EXPECT_GE(size, 6);
      EXPECT_LT(size, c.requested);
      EXPECT_TRUE(windowFits(cell) || size == 6);
      EXPECT_FALSE(windowFits(CellOf(size + 1)));
    }

    // Inside the area; where it is larger, at the area's left or top edge.
    const QRect window(f.pos(), f.size());
    if (window.width() <= c.area.width()) {
      EXPECT_GE(window.left(), c.area.left());
      EXPECT_LE(window.right(), c.area.right());
    } else {
      EXPECT_EQ(window.left(), c.area.left());
    }
    if (window.height() <= c.area.height()) {
      EXPECT_GE(window.top(), c.area.top());
      EXPECT_LE(window.bottom(), c.area.bottom());
    } else {
      EXPECT_EQ(window.top(), c.area.top());
    }

    // Activations measure again and come to the same.
    f.FormActivate(&f);
    f.FormDeactivate(&f);
    EXPECT_EQ(QRect(f.pos(), f.size()), window);
    EXPECT_EQ(f.ClientArea->Canvas.FontSize(), size);
  }
}

TEST_F(FontMetricsTest, AFontThatCannotBeMeasuredIsReportedAndTheScreenStaysUsable) {
  // At start: nothing measured yet, the default font's cell.
  ui.failTextMetrics = true;
  TMainForm& f = Create();
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].text, "Fehler nach GetTextMetrics");
  EXPECT_EQ(ui.boxes[0].caption, "");
  EXPECT_EQ(ui.boxes[0].flags, UINT{MB_OK});
  EXPECT_EQ(ui.boxes[0].owner, f.Handle());
  EXPECT_EQ(f.FCellWidth, 8);
  EXPECT_EQ(f.FCellHeight, 13);
  EXPECT_EQ(f.FCaretHeight, 10);
  EXPECT_EQ(f.FormWidth(), 735);

  // Later: the cell of the last good measurement is kept.
  ui.failTextMetrics = false;
  f.FFontSize = 14;
  f.ApplyFontMetrics();
  const int width = f.FCellWidth, height = f.FCellHeight;
  ASSERT_GT(height, 13);
  ui.Clear();
  ui.failTextMetrics = true;
  f.ApplyFontMetrics();
  EXPECT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(f.FCellWidth, width);
  EXPECT_EQ(f.FCellHeight, height);
  EXPECT_EQ(f.FCaretHeight, height - 3);
  EXPECT_EQ(f.FormHeight(), (f.FLines + 2) * height + 90);
}

}  // namespace

// The window and the screen's size: the screen follows a resized window in
// whole cells within its range, zoom keeps the columns and rows, "Reset size"
// goes back to the window as designed, and a close writes what the user
// changed.
#include "support/form_fixture.h"

#include <QAction>
#include <QFile>
#include <QTest>

#include <string>

namespace {

class WindowSizeTest : public FormFixture {
 protected:
  // The settings come after the [SETTINGS] header, so each must be a key=value line with its own
  // line end. They are written before the form is created. A failed wait is an EXPECT because
  // ASSERT cannot be used in a function that returns a value.
  TMainForm& CreateShown(const std::string& settings = std::string()) {
    WriteSettings("[SETTINGS]\nCTSCTRL=0\n" + settings);
    TMainForm& f = Create();
    f.Timer1.stop();
    f.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&f));
    return f;
  }
  std::string Settings() const {
    QFile file(dir.filePath("vellix.ini"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
  }
  static std::pair<int, int> Size(const TMainForm& f) { return {f.FView.FColumns, f.FLines}; }
};

TEST_F(WindowSizeTest, TheScreenFollowsTheWindowInWholeCells) {
  TMainForm& f = CreateShown();
  ASSERT_EQ(Size(f), std::make_pair(80, 24));
  // Each case is measured from this size, not from the case before it, so the order of the cases
  // does not matter.
  const QSize designed = f.size();
  const int w = f.FCellWidth, h = f.FCellHeight;
  // The designed window holds exactly 80 x 24 cells: one pixel less leaves the last column and row
  // incomplete, which gives 79 x 23.
  const struct {
    int dx, dy;  // pixels
    int columns, lines;
  } cases[] = {
      {3 * w, 2 * h, 83, 26},
      {3 * w + w - 1, 2 * h + h - 1, 83, 26},  // a part of a cell is no cell
      {-1, -1, 79, 23},
      {-30 * w, -10 * h, 50, 14},
      {0, 0, 80, 24},
      {-2000, -2000, kMinColumns, kMinLines},  // the least window
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.dx) + ", " + std::to_string(c.dy));
    f.resize(designed + QSize(c.dx, c.dy));
    // The screen may follow only once the event loop has delivered the resize, hence the wait.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Size(f) == std::make_pair(c.columns, c.lines); }))
        << Size(f).first << " x " << Size(f).second;
    EXPECT_EQ(f.FTextScreen.Columns(), c.columns);
  }
}

TEST_F(WindowSizeTest, ZoomKeepsColumnsAndRowsAndResetSizeGoesBack) {
  TMainForm& f = CreateShown();
  const QSize designed = f.size();
  f.resize(designed + QSize(4 * f.FCellWidth, -3 * f.FCellHeight));
  ASSERT_TRUE(QTest::qWaitFor([&] { return Size(f) == std::make_pair(84, 21); }));
  const int cellWidth = f.FCellWidth, cellHeight = f.FCellHeight;

  f.ViewMenu->ZoomIn1->trigger();
  EXPECT_GT(f.FFontSize, kDefaultFontSize);
  // The area is compared, so a step that grows the cell in one direction only still counts.
  EXPECT_GT(f.FCellWidth * f.FCellHeight, cellWidth * cellHeight) << "a step that shows";
  // The size is 84 x 21 already, so waiting for that would succeed at once; a fixed wait gives a
  // late resize time to spoil it.
  QTest::qWait(50);
  EXPECT_EQ(Size(f), std::make_pair(84, 21));
  f.ViewMenu->NormalSize1->trigger();
  EXPECT_EQ(f.FFontSize, kDefaultFontSize);
  EXPECT_EQ(f.FCellWidth, cellWidth);
  QTest::qWait(50);
  EXPECT_EQ(Size(f), std::make_pair(84, 21));

  f.ViewMenu->ResetSize1->trigger();
  // The cells must be right as soon as the action returns; the window's own size may come later
  // and must not change them again.
  EXPECT_EQ(Size(f), std::make_pair(80, 24));
  EXPECT_TRUE(QTest::qWaitFor([&] { return f.size() == designed; }));
  QTest::qWait(50);
  EXPECT_EQ(Size(f), std::make_pair(80, 24));
}

TEST_F(WindowSizeTest, ACloseWritesTheSizeAndFontTheUserChose) {
  const struct {
    const char* settings;
    bool reset, zoom;
    const char* written;  // each key=value line expected, or none of the keys
  } cases[] = {
      {"COLUMNS=100\nLINES=30\n", true, false, "COLUMNS=80\nLINES=24\n"},
      {"", false, true, "FONTSIZE=9\n"},
      {"COLUMNS=60\n", false, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.settings);
    Discard();
    TMainForm& f = CreateShown(c.settings);
    if (c.reset) f.ViewMenu->ResetSize1->trigger();
    if (c.zoom) f.ViewMenu->ZoomIn1->trigger();
    CloseForm();
    const std::string saved = Settings();
    const std::string written = c.written;
    // Nothing was changed by the user, so the file must equal what CreateShown wrote, byte for
    // byte.
    if (written.empty()) {
      EXPECT_EQ(saved, "[SETTINGS]\nCTSCTRL=0\n" + std::string(c.settings));
      continue;
    }
    // Takes one line a round with its line end, so COLUMNS=80 cannot match COLUMNS=800: first 0 to
    // 11, then 11 to 20. The text must end in a line end, or end becomes 0 and the loop starts
    // over.
    for (std::size_t at = 0; at < written.size();) {
      const std::size_t end = written.find('\n', at) + 1;
      EXPECT_NE(saved.find(written.substr(at, end - at)), std::string::npos) << saved;
      at = end;
    }
  }
}

}  // namespace

// Painting the screen: cell colours as drawn pixels, a full repaint drawn
// exactly like single cells, the caret at the cursor cell, the caret's hide
// counter and the paint guard.
#include "support/form_fixture.h"
#include "support/cell_by_cell.h"
#include "support/paint_counter.h"
#include "support/steady_caret.h"

#include "vcl/work_area.h"
#include "win32/caret_state.h"

#include <QCoreApplication>
#include <QImage>
#include <QtTest/QTest>

#include <cstdint>
#include <iterator>
#include <random>
#include <string>
#include <utility>

namespace {

// The ink found in one cell of a picture of the client area, by the colour
// channel each non-black pixel leans to.
struct Ink {
  int red = 0, green = 0, blue = 0;
  bool None() const { return red == 0 && green == 0 && blue == 0; }
};

Ink InkOf(const QImage& image, const TMainForm& form, int row, int column) {
  Ink ink;
  const int left = form.FCellWidth * (column + 1);
  const int top = form.FCellHeight * (row + 1);
  for (int y = top; y < top + form.FCellHeight; ++y) {
    for (int x = left; x < left + form.FCellWidth; ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c.red() > c.green() && c.red() > c.blue())
        ++ink.red;
      else if (c.green() > c.red() && c.green() > c.blue())
        ++ink.green;
      else if (c.blue() > c.red() && c.blue() > c.green())
        ++ink.blue;
    }
  }
  return ink;
}

void ProcessEvents(int rounds) {
  for (int i = 0; i < rounds; ++i) QCoreApplication::processEvents();
}

class PaintTest : public FormFixture {
 protected:
  SteadyCaret steady;

  // The window shown and active, with its caret.
  TMainForm& Shown() {
    TMainForm& f = Create();
    f.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&f));
    ProcessEvents(10);
    if (!win32::QueryCaret().exists) f.FormActivate(&f);
    EXPECT_TRUE(win32::QueryCaret().exists);
    return f;
  }
};

TEST_F(PaintTest, CellsAreDrawnInTheColourOfTheirMarks) {
  TMainForm& f = Shown();
  enum Expect { kRed, kGreen, kBlue, kBlack };
  const struct {
    std::uint16_t cell;
    Expect expect;
    const char* what;
  } cases[] = {
      {cfReceived | 'A', kRed, "received"},
      {'e', kGreen, "echoed"},
      {cfHexDigit | '4', kBlue, "hex digit"},
      {cfReceived | cfHexDigit | 'F', kRed, "received wins over hex digit"},
      {cfReceived | 0xC4, kRed, "received Windows-1252 letter"},
      {0x80, kGreen, "euro sign"},
      {' ', kBlack, "blank"},
      {cfReceived | ' ', kBlack, "received blank"},
      {cfHexDigit | ' ', kBlack, "hex separator"},
  };
  // Each case alone and in a run of three of its kind.
  int i = 0;
  for (const auto& c : cases) {
    f.FTextScreen.FCells[kDefaultColumns + 2 * i] = c.cell;
    for (int k = 0; k < 3; ++k) f.FTextScreen.FCells[3 * kDefaultColumns + 4 * i + k] = c.cell;
    ++i;
  }
  f.FTextScreen.FCells[f.FLines * kDefaultColumns] = cfReceived | 'X';  // first row not shown
  f.FTextScreen.FCursor = 10 * kDefaultColumns;

  f.PaintScreen();
  const QImage image = f.ClientArea->grab().toImage();

  i = 0;
  for (const auto& c : cases) {
    for (auto [row, column] : {std::pair{1, 2 * i}, std::pair{3, 4 * i}, std::pair{3, 4 * i + 2}}) {
      const Ink ink = InkOf(image, f, row, column);
      SCOPED_TRACE(std::string(c.what) + " at row " + std::to_string(row) + ", column " +
                   std::to_string(column));
      EXPECT_EQ(ink.red > 0, c.expect == kRed);
      EXPECT_EQ(ink.green > 0, c.expect == kGreen);
      EXPECT_EQ(ink.blue > 0, c.expect == kBlue);
    }
    ++i;
  }
  EXPECT_TRUE(InkOf(image, f, f.FLines, 0).None()) << "a row beyond the screen was drawn";
}

// Screens to compare with cell-by-cell drawing, one cell at a time: every byte
// value in every colour; random bytes in random colours; and, packed densely,
// bytes whose ink or box leaves their cell at some size (accents above
// capitals, underscores and dashes reaching into the cell before, the tab's
// wide box, characters without ink), so that ink falls on ink.
constexpr std::uint16_t kMarks[] = {cfReceived, cfHexDigit, 0};

std::uint16_t EveryByte(int i, std::mt19937&) {
  return static_cast<std::uint16_t>(i % 256 | kMarks[(i + i / 256) % 3]);
}

std::uint16_t RandomCell(int, std::mt19937& random) {
  return static_cast<std::uint16_t>((random() & 0xFF) | kMarks[random() % 3]);
}

std::uint16_t InkAcrossCells(int, std::mt19937& random) {
  static const std::uint8_t kBytes[] = {'_', 0x97, 0xAF, 0xC0, 0xC5, 0xDD, 0x8A, 'W',
                                        '%', 'j',  'g',  '|',  '\t', '\n', 0xAD, ' '};
  return static_cast<std::uint16_t>(kBytes[random() % std::size(kBytes)] | kMarks[random() % 3]);
}

// The client area drawn by the window, then by one TextOut per cell.
std::pair<QImage, QImage> PaintedAndCellByCell(TMainForm& f) {
  const QImage painted = f.ClientArea->grab().toImage();
  const auto onPaint = f.ClientArea->OnPaint;
  f.ClientArea->OnPaint = [&f] { DrawCellByCell(f); };
  const QImage cells = f.ClientArea->grab().toImage();
  f.ClientArea->OnPaint = onPaint;
  return {painted, cells};
}

TEST_F(PaintTest, AFullRepaintGivesTheSamePixelsAsCellByCellDrawing) {
  const WorkAreaOverride desktop(QRect(0, 0, 4096, 4096));  // no font made smaller to fit
  TMainForm& f = Shown();
  const struct {
    const char* what;
    std::uint16_t (*cellAt)(int i, std::mt19937& random);
  } screens[] = {
      {"every byte in every colour", EveryByte},
      {"random bytes", RandomCell},
      {"ink across cells", InkAcrossCells},
  };
  const struct {
    int size, lines;
  } layouts[] = {{6, 48}, {8, 48}, {10, 48}, {12, 48}, {20, 48}, {8, 1}, {12, 7}};

  for (const auto& layout : layouts) {
    f.FFontSize = layout.size;
    f.FView.Resize(f.FView.FColumns, layout.lines);  // the screen takes the rows too
    f.ApplyFontMetrics();
    ProcessEvents(10);
    ASSERT_EQ(f.ClientArea->Canvas.FontSize(), layout.size);
    DestroyCaret();
    ASSERT_FALSE(win32::QueryCaret().exists);
    for (const auto& screen : screens) {
      SCOPED_TRACE(std::string(screen.what) + ", font size " + std::to_string(layout.size) + ", " +
                   std::to_string(layout.lines) + " lines");
      std::mt19937 random(layout.size * 100 + layout.lines);
      for (std::size_t i = 0; i < f.FTextScreen.FCells.size(); ++i)
        f.FTextScreen.FCells[i] = screen.cellAt(static_cast<int>(i), random);

      const auto [painted, cells] = PaintedAndCellByCell(f);
      ASSERT_EQ(painted.size(), cells.size());
      ASSERT_EQ(painted.format(), cells.format());
      int differing = 0;
      for (int y = 0; y < cells.height(); ++y) {
        for (int x = 0; x < cells.width(); ++x) {
          if (painted.pixel(x, y) == cells.pixel(x, y)) continue;
          if (++differing <= 5) {
            const int row = y / f.FCellHeight - 1, column = x / f.FCellWidth - 1;
            ADD_FAILURE() << "pixel " << x << "," << y << " differs near the cell at row " << row
                          << ", column " << column;
          }
        }
      }
      EXPECT_EQ(differing, 0);
      // Make sure there was something to compare.
      EXPECT_FALSE(InkOf(cells, f, 0, 5).None() && InkOf(cells, f, 0, 6).None());
    }
  }
}

// A repaint of part of the area (a caret's blink, an exposed corner) leaves
// out the cells that cannot reach it; inside it, the pixels are those of a
// full repaint, also where ink of a cell outside reaches in.
TEST_F(PaintTest, ARepaintOfPartOfTheAreaGivesTheFullRepaintsPixelsThere) {
  const WorkAreaOverride desktop(QRect(0, 0, 4096, 4096));
  TMainForm& f = Shown();
  DestroyCaret();
  const auto render = [&f](const QRegion& region) {
    QImage image(f.ClientArea->size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    const QPoint at = region.isEmpty() ? QPoint() : region.boundingRect().topLeft();
    f.ClientArea->render(&image, at, region, QWidget::DrawWindowBackground);
    return image;
  };
  for (int size : {8, 12, 20}) {
    f.FFontSize = size;
    f.FView.Resize(f.FView.FColumns, 24);
    f.ApplyFontMetrics();
    ProcessEvents(10);
    std::mt19937 random(size);
    for (std::size_t i = 0; i < f.FTextScreen.FCells.size(); ++i)
      f.FTextScreen.FCells[i] = InkAcrossCells(static_cast<int>(i), random);
    const int w = f.FCellWidth, h = f.FCellHeight;
    const QRect caret(w * 31, h * 6, 2, h - 3);
    // The last pixel column and row of every cell, which no box of a cell
    // covers: what is drawn there is ink that left a cell.
    QRegion gaps;
    for (int k = 1; k <= kDefaultColumns; ++k) gaps += QRect(k * w + w - 1, h, 1, f.FLines * h);
    for (int row = 1; row <= f.FLines; ++row)
      gaps += QRect(w, row * h + h - 1, kDefaultColumns * w, 1);
    const struct {
      const char* what;
      QRegion region;
    } parts[] = {
        {"the caret's bar", QRegion(caret)},
        {"across four cells", QRegion(w * 11 + w / 2, h * 3 + h / 2, w, h)},
        {"one pixel at a cell's corner", QRegion(w * 40, h * 10, 1, 1)},
        {"two bars", QRegion(caret) + QRegion(caret.translated(w * 9, h * 4))},
        {"the left edge", QRegion(0, 0, w + 1, f.ClientArea->height())},
        {"between the cells", gaps},
    };
    const QImage full = render(QRegion());
    int inked = 0;
    for (const auto& part : parts) {
      SCOPED_TRACE(std::string(part.what) + ", font size " + std::to_string(size));
      const QImage partly = render(part.region);
      int differing = 0;
      for (const QRect& rect : part.region) {
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
          for (int x = rect.left(); x <= rect.right(); ++x) {
            inked += full.pixel(x, y) != qRgb(0, 0, 0) ? 1 : 0;
            if (partly.pixel(x, y) != full.pixel(x, y) && ++differing <= 5)
              ADD_FAILURE() << "pixel " << x << "," << y << " differs";
          }
        }
      }
      EXPECT_EQ(differing, 0);
    }
    EXPECT_GT(inked, 0) << "nothing to compare, font size " << size;
  }
}

TEST_F(PaintTest, TheCaretStandsAtTheCursorCellAfterAPaint) {
  TMainForm& f = Shown();
  const struct {
    int cursor, column, row;
  } cases[] = {
      {0, 0, 0},
      {3 * kDefaultColumns + 7, 7, 3},
      {kDefaultColumns - 1, 79, 0},
      {f.FLines * kDefaultColumns, 0, f.FLines},  // one past the last cell: below the last row
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("cursor " + std::to_string(c.cursor));
    f.FTextScreen.FCursor = c.cursor;
    ui.Clear();
    f.PaintScreen();

    const win32::CaretInfo caret = win32::QueryCaret();
    EXPECT_EQ(caret.x, f.FCellWidth * (c.column + 1));
    EXPECT_EQ(caret.y, f.FCellHeight * (c.row + 1));
    EXPECT_TRUE(caret.visible);
    EXPECT_EQ(f.FCaretHideCount, -1);
    EXPECT_EQ(ui.Count("HideCaret"), 1);
    EXPECT_EQ(ui.Count("SetCaretPos"), 1);
  }
}

TEST_F(PaintTest, CaretOnUndoesEveryCountedHideAndShowsOnceMore) {
  TMainForm& f = Create();
  const struct {
    int count, shows, after;
  } cases[] = {{2, 3, -1}, {1, 2, -1}, {0, 1, -1}, {-1, 1, -2}, {-7, 1, -8}};
  for (const auto& c : cases) {
    SCOPED_TRACE("counter " + std::to_string(c.count));
    f.FCaretHideCount = c.count;
    ui.Clear();
    f.CaretOn();
    EXPECT_EQ(ui.Count("ShowCaret"), c.shows);
    EXPECT_EQ(f.FCaretHideCount, c.after);
  }

  f.FCaretHideCount = -1;
  ui.Clear();
  f.CaretOff();
  EXPECT_EQ(ui.Count("HideCaret"), 1);
  EXPECT_EQ(f.FCaretHideCount, 0);
}

TEST_F(PaintTest, CaretComesBackAfterDeactivationWithTheFontsHeight) {
  WriteSettings("[SETTINGS]\nFONTSIZE=14\n");
  TMainForm& f = Shown();
  f.FTextScreen.FCursor = 5 * kDefaultColumns + 9;
  f.FormDeactivate(&f);
  EXPECT_FALSE(win32::QueryCaret().exists);
  EXPECT_EQ(f.FCaretHideCount, 1);

  // A paint while inactive (data arriving) moves the counter without a caret.
  f.PaintScreen();
  EXPECT_EQ(f.FCaretHideCount, -1);

  f.FormActivate(&f);
  for (int paint = 0; paint < 2; ++paint) {
    SCOPED_TRACE(paint ? "after a paint" : "after activation");
    const win32::CaretInfo caret = win32::QueryCaret();
    ASSERT_TRUE(caret.exists);
    EXPECT_TRUE(caret.visible);
    EXPECT_EQ(caret.x, f.FCellWidth * 10);
    EXPECT_EQ(caret.y, f.FCellHeight * 6);
    EXPECT_EQ(caret.height, f.FCellHeight - 3);
    EXPECT_EQ(caret.width, 2);
    f.PaintScreen();
  }
}

TEST_F(PaintTest, APaintDuringAnotherDrawsNothingAndLeavesTheCounter) {
  TMainForm& f = Shown();
  PaintCounter paints(f.ClientArea);
  const int counter = f.FCaretHideCount;
  ui.Clear();

  ScreenPainting = 1;
  f.PaintScreen();
  f.UpdateScreenClick(&f);
  ScreenPainting = 0;

  EXPECT_EQ(paints.count, 0);
  EXPECT_TRUE(ui.caretCalls.empty());
  EXPECT_EQ(f.FCaretHideCount, counter);
}

TEST_F(PaintTest, OnePaintScreenIsOnePaintEventAndPaintingSettles) {
  TMainForm& f = Shown();
  f.FTextScreen.FCells[0] = cfReceived | 'Q';
  PaintCounter paints(f.ClientArea);

  // Outside a paint event: one synchronous repaint that draws once.
  ui.Clear();
  f.PaintScreen();
  EXPECT_EQ(paints.count, 1);
  EXPECT_EQ(ui.Count("HideCaret"), 1);
  EXPECT_EQ(ScreenPainting, 0);

  // A paint event from the window system: the handler draws inside it, once.
  ui.Clear();
  paints.count = 0;
  f.ClientArea->repaint();
  EXPECT_EQ(paints.count, 1);
  EXPECT_EQ(ui.Count("HideCaret"), 1);

  // Hiding and showing the caret around the drawing asks for no more paints.
  ProcessEvents(20);
  paints.count = 0;
  ProcessEvents(20);
  EXPECT_EQ(paints.count, 0);
}

TEST_F(PaintTest, AHiddenWindowIsNotDrawnButTheCaretCountStaysBalanced) {
  TMainForm& f = Create();  // never shown
  PaintCounter paints(f.ClientArea);
  f.FCaretHideCount = -1;
  f.PaintScreen();
  EXPECT_EQ(paints.count, 0);
  EXPECT_EQ(f.FCaretHideCount, -1);
  EXPECT_EQ(ScreenPainting, 0);
}

}  // namespace

// Selecting with the mouse: the text of a selection over kept and live rows,
// word selection, the drag and Ctrl+Shift+C through real events, and selected
// cells drawn inverted.
#include "support/form_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QImage>
#include <QTest>
#include <QWindow>

#include <array>
#include <string>
#include <utility>

namespace {

class SelectionTest : public FormFixture {
 protected:
  // Three rows on the screen, two kept above them:
  //   kept  "kept one   "      line 0
  //   kept  "" (blank)         line 1
  //   live  "alpha beta   "    line 2
  //   live  "  /dev/ttyUSB0: ok, 0x1F."   line 3
  //   live  "" (the cursor's row)         line 4
  TMainForm& CreateFilled(int kept = 5) {
    WriteSettings("[SETTINGS]\nLINES=3\nSCROLLBACK=" + std::to_string(kept) + "\n");
    TMainForm& f = Create();
    f.Timer1.stop();
    com2->Deliver("kept one   \r\n\r\nalpha beta   \r\n  /dev/ttyUSB0: ok, 0x1F.\r\n");
    f.Timer1Timer(&f);
    EXPECT_EQ(f.FView.FScrollback.Pushed(), 2);
    return f;
  }

  static void Select(TMainForm& f, TCellPos from, TCellPos to) {
    f.FView.FSelAnchor = from;
    f.FView.FSelExtent = to;
    f.FView.FSelection = true;
  }

  // The centre of a cell of the view, in the client area.
  static QPoint CellCentre(const TMainForm& f, int row, int column) {
    return {f.FCellWidth * (column + 1) + f.FCellWidth / 2,
            f.FCellHeight * (row + 1) + f.FCellHeight / 2};
  }
};

TEST_F(SelectionTest, TextJoinsRowsWithLineBreaksWithoutTrailingBlanks) {
  TMainForm& f = CreateFilled();
  const struct {
    const char* name;
    TCellPos from, to;
    const char* text;
  } cases[] = {
      {"inside a row", {2, 6}, {2, 9}, "beta"},
      {"backwards", {2, 9}, {2, 6}, "beta"},
      {"one cell", {3, 2}, {3, 2}, "/"},
      {"blanks only", {2, 10}, {2, 40}, ""},
      {"kept rows into live rows", {0, 5}, {2, 4}, "one\n\nalpha"},
      {"whole rows, the cursor's blank row last",
       {2, 0},
       {4, 79},
       "alpha beta\n  /dev/ttyUSB0: ok, 0x1F.\n"},
      {"a line the ring no longer holds", {-1, 0}, {0, 3}, "\nkept"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Select(f, c.from, c.to);
    EXPECT_EQ(f.FView.SelectedText().toStdString(), c.text);
  }
  f.FView.ClearSelection();
  EXPECT_EQ(f.FView.SelectedText(), QString());
}

// A selection holds its rows, not places on the screen: rows scrolling up
// take it with them, into the kept rows or, when none are kept, away.
TEST_F(SelectionTest, ASelectionStaysOnItsTextWhileRowsScroll) {
  for (const int kept : {5, 0}) {
    SCOPED_TRACE(kept);
    TMainForm& f = CreateFilled(kept);
    Select(f, {2, 6}, {3, 4});
    ASSERT_EQ(f.FView.SelectedText().toStdString(), "beta\n  /de");
    com2->Deliver("more\r\n");
    f.Timer1Timer(&f);
    EXPECT_EQ(f.FView.SelectedText().toStdString(), kept ? "beta\n  /de" : "\n  /de");
    int first = 0, last = 0;
    ASSERT_TRUE(
        f.FView.SelectedColumns(f.FView.FScrollback.Pushed(), kDefaultColumns, &first, &last))
        << "the screen's top row";
    EXPECT_EQ(std::make_pair(first, last), std::make_pair(0, 4));
    Discard();
  }
}

TEST_F(SelectionTest, DoubleClickSelectsAWord) {
  TMainForm& f = CreateFilled();
  const struct {
    TCellPos at;
    const char* word;
  } cases[] = {
      {{2, 0}, "alpha"}, {{2, 9}, "beta"},   {{3, 8}, "/dev/ttyUSB0:"},
      {{3, 17}, "ok"},   {{3, 23}, "0x1F."}, {{3, 18}, ","},
      {{3, 19}, ""},     {{0, 2}, "kept"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    f.FView.ClearSelection();
    f.FView.SelectWord(c.at);
    EXPECT_TRUE(f.FView.FSelection);
    EXPECT_EQ(f.FView.SelectedText().toStdString(), c.word);
  }
}

// Through real mouse and key events: a drag selects (also over kept rows
// shown by a view that is back), a click clears, a double click takes a word;
// Ctrl+Shift+C copies to the clipboard and sends nothing, Ctrl+C still does.
TEST_F(SelectionTest, DragAndDoubleClickSelectAndCtrlShiftCCopies) {
  TMainForm& f = CreateFilled();
  f.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
  QWidget* area = f.ClientArea;
  const auto drag = [&](QPoint from, QPoint to) {
    QTest::mousePress(area, Qt::LeftButton, {}, from);
    QTest::mouseMove(area, to);
    QTest::mouseRelease(area, Qt::LeftButton, {}, to);
  };

  drag(CellCentre(f, 0, 6), CellCentre(f, 1, 5));
  EXPECT_EQ(f.FView.SelectedText().toStdString(), "beta\n  /dev");
  QTest::keyClick(f.windowHandle(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "beta\n  /dev");
  EXPECT_TRUE(com2->written.empty());

  QTest::mouseClick(area, Qt::LeftButton, {}, CellCentre(f, 0, 2));
  EXPECT_FALSE(f.FView.FSelection);

  f.FView.ScrollView(2);
  drag(CellCentre(f, 2, 79), CellCentre(f, 0, 5));
  EXPECT_EQ(f.FView.SelectedText().toStdString(), "one\n\nalpha beta");

  QTest::mouseDClick(area, Qt::LeftButton, {}, CellCentre(f, 2, 8));
  EXPECT_EQ(f.FView.SelectedText().toStdString(), "beta");

  QTest::keyClick(f.windowHandle(), Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(std::string(com2->written.begin(), com2->written.end()), "\x03");
}

// A selected cell is filled with the colour of its mark and its character
// drawn black on it; the cells around it stay black with coloured ink.
TEST_F(SelectionTest, SelectedCellsAreDrawnInverted) {
  TMainForm& f = CreateFilled();
  f.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
  f.FTextScreen.FCells[0] = 'e';  // an echoed cell: green
  Select(f, {2, 0}, {2, 1});
  QImage image;
  const auto cellColours = [&](int column) {
    int red = 0, green = 0, black = 0;
    const int left = f.FCellWidth * (column + 1), top = f.FCellHeight;
    for (int y = top; y < top + f.FCellHeight; ++y)
      for (int x = left; x < left + f.FCellWidth; ++x) {
        const QColor c = image.pixelColor(x, y);
        if (c.red() > 200 && c.green() < 60) ++red;
        if (c.green() > 100 && c.red() < 60) ++green;
        if (c.red() < 40 && c.green() < 40 && c.blue() < 40) ++black;
      }
    return std::array<int, 3>{red, green, black};
  };
  f.PaintScreen();
  image = f.ClientArea->grab().toImage();
  const int cell = f.FCellWidth * f.FCellHeight;
  const auto echoed = cellColours(0), received = cellColours(1), plain = cellColours(2);
  EXPECT_GT(echoed[1], cell * 6 / 10) << "green background";
  EXPECT_GT(echoed[2], 0) << "black ink";
  EXPECT_GT(received[0], cell * 6 / 10) << "red background";
  EXPECT_GT(received[2], 0) << "black ink";
  EXPECT_GT(plain[2], cell * 6 / 10) << "black background";
  EXPECT_GT(plain[0], 0) << "red ink";

  // Past the row's text the selection takes nothing, and shows nothing.
  Select(f, {2, 8}, {2, 30});
  f.PaintScreen();
  image = f.ClientArea->grab().toImage();
  EXPECT_GT(cellColours(9)[0], cell * 6 / 10) << "the a of beta";
  for (const int column : {10, 12, 20, 30})
    EXPECT_EQ(cellColours(column)[2], cell) << "blank column " << column;
}

}  // namespace

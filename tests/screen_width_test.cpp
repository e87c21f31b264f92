// The screens at widths other than 80: the text screen's wrap, tab stops,
// erase and scroll at the narrowest, the default, vttest's and the widest
// width; a resize between bytes of one block; rows kept at the width they
// were written with, read back, copied whole and searched beyond column 80;
// and the emulation told its new size.
#include "screen/TextScreen.h"
#include "screen/VtermScreen.h"
#include "support/form_fixture.h"
#include "support/recording_host.h"

#include <string>
#include <vector>

namespace {

constexpr int kWidths[] = {kMinColumns, kDefaultColumns, 132, kMaxColumns};

std::string Feed(TTerminalBackend& screen, const std::string& bytes) {
  screen.Feed(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), 1);
  return bytes;
}

TEST(TextScreenWidth, WrapTabsEraseAndScrollTakeTheWidth) {
  for (const int width : kWidths) {
    SCOPED_TRACE("width " + std::to_string(width));
    RecordingHost host;
    TTextScreen screen(host);
    screen.FAnsi = 1;
    screen.Resize(width, 3);
    ASSERT_EQ(screen.Columns(), width);
    ASSERT_EQ(screen.FCells.size(), std::size_t(4 * width));

    // A full row and one more character: the last wraps to the next row.
    const std::string full(width, 'a');
    Feed(screen, full + "b");
    EXPECT_EQ(RowText(screen, 0), full);
    EXPECT_EQ(RowText(screen, 1), "b");
    EXPECT_EQ(screen.Cursor().row, 1);
    EXPECT_EQ(screen.Cursor().column, 1);

    // Tabs stop every eighth column, the last column the farthest.
    Feed(screen, "\t");
    EXPECT_EQ(screen.Cursor().column, 8);
    Feed(screen, std::string(width / 8 + 2, '\t'));
    EXPECT_EQ(screen.Cursor().column, width - 1);
    EXPECT_EQ(screen.Cursor().row, 1);

    // Erase to the end of the line blanks up to the width, not beyond.
    Feed(screen, "\x1b[1;5H\x1b[K");
    EXPECT_EQ(RowText(screen, 0), "aaaa");
    EXPECT_EQ(RowText(screen, 1), "b");

    // Rows that scroll off keep the whole width.
    Feed(screen, "\x1b[3;1H" + std::string(width, 'c') + "\r\n" + "d");
    ASSERT_EQ(host.kept.size(), 1u);
    EXPECT_EQ(CellsText(host.kept[0].data(), int(host.kept[0].size())), "aaaa");
    EXPECT_EQ(host.kept[0].size(), std::size_t(width));
    EXPECT_EQ(RowText(screen, 1), std::string(width, 'c'));
    EXPECT_EQ(RowText(screen, 2), "d");
  }
}

// Text after a resize wraps at the new width; what was written before keeps
// what fits, and a cursor row that no longer fits sends rows off the top.
TEST(TextScreenWidth, AResizeBetweenTheBytesOfABlock) {
  const struct {
    int fromWidth, fromRows, toWidth, toRows;
    std::vector<std::string> rows;  // the screen's rows after "xyz" went on
    std::vector<std::string> kept;
  } cases[] = {
      {80,
       3,
       132,
       3,
       {"0123456789",
        "abcdefghij"
        "xyz"},
       {}},
      {80,
       3,
       20,
       3,
       {"0123456789",
        "abcdefghij"
        "xyz"},
       {}},
      {80,
       3,
       20,
       2,
       {"0123456789",
        "abcdefghij"
        "xyz"},
       {}},
      {80,
       3,
       80,
       1,
       {"abcdefghij"
        "xyz"},
       {"0123456789"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.toWidth) + " x " + std::to_string(c.toRows));
    RecordingHost host;
    TTextScreen screen(host);
    screen.Resize(c.fromWidth, c.fromRows);
    Feed(screen, "0123456789\r\nabcdefghij");
    screen.Resize(c.toWidth, c.toRows);
    Feed(screen, "xyz");
    for (int row = 0; row < c.toRows; ++row) {
      const std::string expected = row < int(c.rows.size()) ? c.rows[row] : "";
      EXPECT_EQ(RowText(screen, row), expected) << "row " << row;
    }
    ASSERT_EQ(host.kept.size(), c.kept.size());
    for (std::size_t i = 0; i < c.kept.size(); ++i)
      EXPECT_EQ(CellsText(host.kept[i].data(), int(host.kept[i].size())), c.kept[i]);
  }
  // A long line after narrowing wraps at the new width.
  RecordingHost host;
  TTextScreen screen(host);
  screen.Resize(kMinColumns, 3);
  Feed(screen, std::string(25, 'w'));
  EXPECT_EQ(RowText(screen, 0), std::string(kMinColumns, 'w'));
  EXPECT_EQ(RowText(screen, 1), std::string(25 - kMinColumns, 'w'));
}

// The program on the far end asks for the size: the window-size report and
// the cursor report after a move to the far corner both give the new one;
// growing taller brings kept rows back to the top.
TEST(VtermScreenSize, ReportsTheNewSizeAndTakesRowsBackWhenTaller) {
  RecordingHost host;
  TVtermScreen screen(host, 4);
  Feed(screen, "r1\r\nr2\r\nr3\r\nr4\r\nr5\r\nr6");
  ASSERT_EQ(host.kept.size(), 2u);
  screen.Resize(132, 6);
  EXPECT_EQ(screen.Columns(), 132);
  EXPECT_EQ(screen.Rows(), 6);
  EXPECT_TRUE(host.kept.empty()) << "both kept rows came back";
  for (int row = 0; row < 6; ++row)
    EXPECT_EQ(RowText(screen, row), "r" + std::to_string(row + 1)) << "row " << row;
  EXPECT_EQ(screen.Cursor().row, 5);

  host.replies.clear();
  Feed(screen, "\x1b[18t");
  Feed(screen, "\x1b[999;999H\x1b[6n");
  EXPECT_EQ(host.replies, "\x1b[8;6;132t\x1b[6;132R");

  // Narrower and shorter: the reports follow, and the cursor's row stays.
  screen.Resize(kMinColumns, 3);
  host.replies.clear();
  Feed(screen, "\x1b[18t\x1b[999;999H\x1b[6n");
  EXPECT_EQ(host.replies, "\x1b[8;3;20t\x1b[3;20R");
}

// The view over rows written at different widths.
class ViewWidthTest : public FormFixture {
 protected:
  TMainForm& CreateWide() {
    WriteSettings("[SETTINGS]\nLINES=3\nSCROLLBACK=20\nCTSCTRL=0\n");
    TMainForm& f = Create();
    f.Timer1.stop();
    f.FView.Resize(132, 3);
    return f;
  }
  void Receive(TMainForm& f, const std::string& bytes) {
    com2->Deliver(bytes);
    f.Timer1Timer(&f);
  }
};

TEST_F(ViewWidthTest, KeptRowsKeepTheirWidthAndCopyWhole) {
  TMainForm& f = CreateWide();
  ASSERT_EQ(f.FView.FColumns, 132);
  const std::string wide = std::string(100, '.') + "needle" + std::string(14, '-');  // 120
  Receive(f, wide + "\r\n\r\n\r\n");  // the wide row kept, at 132
  f.FView.Resize(40, 3);
  Receive(f, std::string(45, 'n') + "\r\n\r\n\r\n");  // both of its rows kept, at 40
  const TScrollback& kept = f.FView.FScrollback;
  const std::int64_t line = kept.Pushed() - kept.Count();  // the wide row
  const struct {
    std::int64_t line;
    int width;
    std::string text;
  } rows[] = {{line, 132, wide},
              {kept.Pushed() - 2, 40, std::string(40, 'n')},
              {kept.Pushed() - 1, 40, "nnnnn"}};
  for (const auto& r : rows) {
    int width = 0;
    const TCell* cells = kept.Line(r.line, &width);
    ASSERT_NE(cells, nullptr) << "line " << r.line;
    EXPECT_EQ(width, r.width) << "line " << r.line;
    EXPECT_EQ(CellsText(cells, width), r.text) << "line " << r.line;
  }

  // The view shows the wide row cut at the screen's edge.
  f.FView.ScrollViewTo(kept.Count());
  TCell live[kMaxColumns];
  int width = 0;
  const TCell* cells = f.FView.ViewRow(0, live, &width);
  EXPECT_EQ(CellsText(cells, f.FView.FColumns), std::string(40, '.'));

  // A selection to the screen's last column copies the whole wide row.
  f.FView.FSelAnchor = {line, 0};
  f.FView.FSelExtent = {line + 1, 39};
  f.FView.FSelection = true;
  EXPECT_EQ(f.FView.SelectedText().toStdString(), wide + "\n");

  // Search finds text beyond column 80 of the wide row.
  f.FView.ClearSelection();
  ASSERT_TRUE(f.FView.FindText(QStringLiteral("needle"), true, ffNewest));
  EXPECT_EQ(f.FView.FMatchLine, line);
  EXPECT_EQ(f.FView.FMatchColumn, 100);
  EXPECT_EQ(f.FView.SelectedText().toStdString(), "needle");
}

}  // namespace

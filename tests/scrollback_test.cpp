// Rows that scroll off the top are kept in a ring of fixed size; the view
// moves over them with the scroll keys and the wheel, stays on its rows while
// data arrives, gives up the caret and says so in the status bar while back,
// and returns to the live screen when a key is typed.
#include "support/form_fixture.h"

#include "win32/caret_state.h"

#include <QCoreApplication>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>

#include <string>
#include <vector>

namespace {

// The characters of a row, trailing blanks left out.
std::string Text(const TCell* row) {
  if (row == nullptr) return "<none>";
  std::string text;
  for (int k = 0; k < kDefaultColumns; ++k) text += static_cast<char>(CellChar(row[k]));
  return text.substr(0, text.find_last_not_of(' ') + 1);
}
std::string Text(const std::uint16_t* row) {
  if (row == nullptr) return "<none>";
  std::string text;
  for (int k = 0; k < kDefaultColumns; ++k) text += static_cast<char>(row[k] & 0xFF);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// A row whose cells all hold c.
std::vector<TCell> RowOf(char c) {
  return std::vector<TCell>(kDefaultColumns, TextCell(static_cast<std::uint16_t>(c)));
}

TEST(ScrollbackRing, KeepsTheNewestRowsOfItsSizeInOrder) {
  const struct {
    int capacity, pushes;
  } cases[] = {{0, 3}, {1, 3}, {3, 2}, {3, 3}, {3, 7}, {kMaxScrollbackRows + 5, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.capacity << " rows, " << c.pushes << " pushed");
    TScrollback ring;
    ring.SetCapacity(c.capacity);
    for (int i = 0; i < c.pushes; ++i)
      ring.Push(RowOf(static_cast<char>('a' + i)).data(), kDefaultColumns);
    const int capacity = std::min(c.capacity, kMaxScrollbackRows);
    const int kept = std::min(capacity, c.pushes);
    EXPECT_EQ(ring.Capacity(), capacity);
    EXPECT_EQ(ring.Count(), kept);
    EXPECT_EQ(ring.Pushed(), c.pushes);
    for (int age = 1; age <= kept; ++age) {
      const std::string expected(kDefaultColumns, static_cast<char>('a' + c.pushes - age));
      EXPECT_EQ(Text(ring.Row(age)), expected) << "age " << age;
      EXPECT_EQ(ring.Line(c.pushes - age), ring.Row(age));
    }
    EXPECT_EQ(ring.Row(0), nullptr);
    EXPECT_EQ(ring.Row(kept + 1), nullptr);
    EXPECT_EQ(ring.Line(ring.Pushed()), nullptr) << "the screen's top row is not kept";
    EXPECT_EQ(ring.Line(ring.Pushed() - kept - 1), nullptr) << "dropped";
  }
}

class ScrollbackTest : public FormFixture {
 protected:
  // A window of `lines` rows keeping `kept` rows, its timer stopped.
  TMainForm& CreateWith(int lines, int kept, const std::string& more = std::string()) {
    WriteSettings("[SETTINGS]\nLINES=" + std::to_string(lines) +
                  "\nSCROLLBACK=" + std::to_string(kept) + "\nCTSCTRL=0\n" + more);
    TMainForm& f = Create();
    f.Timer1.stop();
    return f;
  }

  TMainForm& CreateShown(int lines, int kept) {
    TMainForm& f = CreateWith(lines, kept);
    f.show();
    f.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&f));
    return f;
  }

  void Receive(TMainForm& f, const std::string& bytes) {
    com2->Deliver(bytes);
    f.Timer1Timer(&f);
  }

  // "r1\r\n" ... "rN\r\n": the rows first to last, each on a row of its own.
  static std::string Rows(int first, int last) {
    std::string bytes;
    for (int i = first; i <= last; ++i) bytes += "r" + std::to_string(i) + "\r\n";
    return bytes;
  }

  // The kept rows, oldest first.
  static std::vector<std::string> Kept(const TMainForm& f) {
    std::vector<std::string> rows;
    for (int age = f.FView.FScrollback.Count(); age >= 1; --age)
      rows.push_back(Text(f.FView.FScrollback.Row(age)));
    return rows;
  }

  static std::vector<std::string> View(const TMainForm& f) {
    std::vector<std::string> rows;
    TCell live[kMaxColumns];
    int width = 0;
    for (int r = 0; r < f.FLines; ++r) rows.push_back(Text(f.FView.ViewRow(r, live, &width)));
    return rows;
  }

  void Wheel(TMainForm& f, int delta) {
    const QPointF at = f.ClientArea->rect().center();
    QWheelEvent event(at, f.ClientArea->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(f.ClientArea, &event);
  }
};

// Every way the screen's top row leaves it keeps the row, marks included;
// the ways rows leave at the bottom or are erased keep nothing.
TEST_F(ScrollbackTest, RowsThatLeaveTheTopAreKeptWithTheirMarks) {
  const struct {
    const char* name;
    std::string bytes;
    std::vector<std::string> kept;
  } cases[] = {
      {"line feeds", "a\r\nb\r\nc\r\nd", {"a"}},
      {"a full last row wraps", "a\r\nb\r\n" + std::string(81, 'c'), {"a"}},
      {"ESC [ 2 T", "a\r\nb\r\nc\x1b[2T", {"a", "b"}},
      {"ESC E on the last row",
       "a\r\nb\r\nc\x1b"
       "E",
       {"a"}},
      {"ESC [ 2 S, ESC [ 2 J, ESC [ A on the top row", "a\r\nb\r\nc\x1b[2S\x1b[2J\x1b[A", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TMainForm& f = CreateWith(3, 5, "ANSI=1\n");
    Receive(f, c.bytes);
    EXPECT_EQ(Kept(f), c.kept);
    if (!c.kept.empty()) {
      EXPECT_EQ(f.FView.FScrollback.Row(c.kept.size())[0], TextCell(cfReceived | 'a'));
    }
    Discard();
  }
}

TEST_F(ScrollbackTest, TheSettingSizesTheRingOnce) {
  const struct {
    const char* line;
    int rows;
  } cases[] = {{"", kDefaultScrollbackRows},
               {"SCROLLBACK=0\n", 0},
               {"SCROLLBACK=250\n", 250},
               {"SCROLLBACK=-3\n", kDefaultScrollbackRows},
               {"SCROLLBACK=900000000\n", 100000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    WriteSettings(std::string("[SETTINGS]\n") + c.line);
    TMainForm& f = Recreate();
    EXPECT_EQ(f.FView.FScrollback.Capacity(), c.rows);
  }
}

// The keys move the view by a page, to the oldest row and back, the wheel by
// three rows a notch (parts of a notch add up), always within the kept rows;
// none of them reaches the port.
TEST_F(ScrollbackTest, KeysAndWheelMoveTheViewWithinTheKeptRows) {
  TMainForm& f = CreateShown(3, 10);
  Receive(f, Rows(1, 9));  // r1 .. r7 kept; r8, r9 and the cursor's row live
  ASSERT_EQ(f.FView.FScrollback.Count(), 7);
  QWindow* window = f.windowHandle();
  const struct {
    const char* step;
    int offset;
    const char* top;
  } steps[] = {
      {"shift+PageUp", 3, "r5"},   {"shift+PageUp", 6, "r2"}, {"shift+PageUp", 7, "r1"},
      {"shift+PageDown", 4, "r4"}, {"wheel -120", 1, "r7"},   {"wheel +60", 1, "r7"},
      {"wheel +60", 4, "r4"},      {"shift+End", 0, "r8"},    {"shift+Home", 7, "r1"},
      {"PageUp", 7, "r1"},         {"wheel -600", 0, "r8"},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.step);
    const std::string step = s.step;
    if (step == "shift+PageUp") QTest::keyClick(window, Qt::Key_PageUp, Qt::ShiftModifier);
    if (step == "shift+PageDown") QTest::keyClick(window, Qt::Key_PageDown, Qt::ShiftModifier);
    if (step == "shift+Home") QTest::keyClick(window, Qt::Key_Home, Qt::ShiftModifier);
    if (step == "shift+End") QTest::keyClick(window, Qt::Key_End, Qt::ShiftModifier);
    if (step == "PageUp") QTest::keyClick(window, Qt::Key_PageUp);
    if (step.rfind("wheel ", 0) == 0) Wheel(f, std::stoi(step.substr(6)));
    EXPECT_EQ(f.FView.FViewOffset, s.offset);
    EXPECT_EQ(View(f)[0], s.top);
  }
  EXPECT_TRUE(com2->written.empty());
}

// While the view is back, arriving rows change the live screen and the kept
// rows but the view stays on its rows, until they are dropped from a full
// ring; a typed key goes out and brings the live screen back.
TEST_F(ScrollbackTest, TheViewStaysOnItsRowsWhileDataArrives) {
  TMainForm& f = CreateShown(3, 6);
  Receive(f, Rows(1, 5));  // r1 .. r3 kept
  f.FView.ScrollView(2);
  const std::vector<std::string> back = {"r2", "r3", "r4"};
  ASSERT_EQ(View(f), back);

  Receive(f, Rows(6, 7));
  EXPECT_EQ(View(f), back);
  EXPECT_EQ(Text(f.FTextScreen.FCells.data()), "r6") << "the live screen goes on";
  Receive(f, Rows(8, 9));  // six rows kept: r2 is the oldest
  EXPECT_EQ(View(f), back);
  Receive(f, Rows(10, 10));  // r2 dropped: the view starts at the oldest
  EXPECT_EQ(View(f), (std::vector<std::string>{"r3", "r4", "r5"}));
  EXPECT_EQ(f.FView.FViewOffset, f.FView.FScrollback.Count());

  QTest::keyClick(f.windowHandle(), Qt::Key_X);
  EXPECT_EQ(std::string(com2->written.begin(), com2->written.end()), "x");
  EXPECT_EQ(f.FView.FViewOffset, 0);
  EXPECT_EQ(View(f), (std::vector<std::string>{"r9", "r10", ""}));
}

TEST_F(ScrollbackTest, WithoutKeptRowsTheViewStaysLive) {
  TMainForm& f = CreateShown(3, 0);
  Receive(f, Rows(1, 9));
  QTest::keyClick(f.windowHandle(), Qt::Key_PageUp, Qt::ShiftModifier);
  Wheel(f, 360);
  EXPECT_EQ(f.FView.FViewOffset, 0);
  EXPECT_EQ(View(f), (std::vector<std::string>{"r8", "r9", ""}));
  EXPECT_TRUE(com2->written.empty());
}

// While the view is back the caret is gone and panel 0 says "Scrolled back"
// beside the status text, which keeps its rules; back on the live screen the
// caret stands at the cursor again.
TEST_F(ScrollbackTest, CaretAndStatusBarWhileTheViewIsBack) {
  TMainForm& f = CreateShown(3, 10);
  Receive(f, Rows(1, 5) + "ab");
  ASSERT_TRUE(win32::QueryCaret().exists);
  const QString status = f.FStatusText;
  // Blue ink in panel 0, where only the scrolled-back text is blue.
  const auto blueInPanel0 = [&] {
    QCoreApplication::processEvents();
    const QImage image = f.StatusBar->grab().toImage();
    const qreal scale = image.devicePixelRatio();
    const QRect r = f.StatusBar->PanelRect(spStatusText);
    int blue = 0;
    for (int y = int(r.top() * scale); y <= int(r.bottom() * scale); ++y)
      for (int x = int(r.left() * scale); x <= int(r.right() * scale); ++x) {
        const QColor c = image.pixelColor(x, y);
        if (c.blue() > 150 && c.red() < 110 && c.green() < 110) ++blue;
      }
    return blue;
  };
  EXPECT_EQ(blueInPanel0(), 0);

  f.FView.ScrollView(1);
  EXPECT_FALSE(win32::QueryCaret().exists);
  EXPECT_GT(blueInPanel0(), 0);
  EXPECT_EQ(f.FStatusText, status);
  Receive(f, "cd");  // painting while back makes no caret
  EXPECT_FALSE(win32::QueryCaret().exists);

  f.FView.ScrollViewTo(0);
  const win32::CaretInfo caret = win32::QueryCaret();
  ASSERT_TRUE(caret.exists);
  EXPECT_TRUE(caret.visible);
  EXPECT_EQ(caret.x, f.FCellWidth * (f.FTextScreen.FCursor % kDefaultColumns + 1));
  EXPECT_EQ(caret.y, f.FCellHeight * (f.FTextScreen.FCursor / kDefaultColumns + 1));
  EXPECT_EQ(blueInPanel0(), 0);
}

}  // namespace

// The thread's caret: Windows' counting rules, the calls reported to the UI
// host, the inverted bar it draws, its blink and when the blink stops, and a
// window that goes away under it.
#include <windows.h>

#include "support/steady_caret.h"
#include "testing/recording_ui_host.h"
#include "testing/stepping_clock.h"
#include "win32/caret_state.h"
#include "win32/window_handle.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPalette>
#include <QPointer>
#include <QTest>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using win32::FromHwnd;
using win32::QueryCaret;
using win32::ToHwnd;

// A client area filled with one colour, so the inverted bar can be told from
// a plain white one.
const QColor kBackground(0, 128, 0);
// Each channel is 255 minus the background's: 0 becomes 255 and 128 becomes 127. Change the two
// colours together. Plain white differs from it only in green.
const QColor kInverted(255, 127, 255);

// The window comes back not yet shown, as some tests need the caret's state only; those that look
// at pixels or at the active window show it themselves.
std::unique_ptr<QWidget> MakeWindow(int width = 120, int height = 60) {
  auto w = std::make_unique<QWidget>();
  w->setAutoFillBackground(true);
  QPalette pal = w->palette();
  pal.setColor(QPalette::Window, kBackground);
  w->setPalette(pal);
  w->resize(width, height);
  return w;
}

class CaretTest : public ::testing::Test {
 protected:
  // The caret belongs to the thread and not to the test, so one left behind would reach the next
  // test. This runs before the fixture's windows are destroyed; with no caret the call just fails,
  // and its result is not needed.
  void TearDown() override { DestroyCaret(); }

  SteadyCaret steady;  // restores the flash time a test sets for itself
  testing_seams::RecordingUiHost ui;
  std::unique_ptr<QWidget> window = MakeWindow();
  std::unique_ptr<QWidget> other = MakeWindow();
};

// The values index kNames in the test below, so an operation added or moved here needs its name at
// the same place there.
enum class Op { Create, Destroy, Show, Hide, ShowNull, HideNull, ShowOther, HideOther, Move };

// results holds one value for each entry of ops, in the same order; the other fields describe the
// caret after the last one.
struct Sequence {
  const char* name;
  std::vector<Op> ops;
  std::vector<BOOL> results;
  bool exists, visible;
  int hideCount;
};

TEST_F(CaretTest, CallSequencesFollowTheCountingRules) {
  using O = Op;
  // Create starts the hide count at 1, a hide adds one and a show takes one off, but never below
  // 0; the caret is visible at 0. So "hides count" runs 1, 0, 1, 2, 3, 2, 1 and ends hidden, while
  // in the case before it the extra shows are not saved up: a single hide is enough to hide the
  // caret.
  const std::vector<Sequence> cases = {
      {"created hidden", {O::Create}, {TRUE}, true, false, 1},
      {"one show reveals it", {O::Create, O::Show}, {TRUE, TRUE}, true, true, 0},
      {"show on a visible caret does not count",
       {O::Create, O::Show, O::Show, O::Show, O::Hide},
       {TRUE, TRUE, TRUE, TRUE, TRUE},
       true,
       false,
       1},
      {"hides count",
       {O::Create, O::Show, O::Hide, O::Hide, O::Hide, O::Show, O::Show},
       {TRUE, TRUE, TRUE, TRUE, TRUE, TRUE, TRUE},
       true,
       false,
       1},
      {"as many shows as hides",
       {O::Create, O::Hide, O::Show, O::Show},
       {TRUE, TRUE, TRUE, TRUE},
       true,
       true,
       0},
      {"null window means the caret's window",
       {O::Create, O::ShowNull, O::HideNull, O::ShowNull},
       {TRUE, TRUE, TRUE, TRUE},
       true,
       true,
       0},
      {"another window is refused",
       {O::Create, O::ShowOther, O::Show, O::HideOther},
       {TRUE, FALSE, TRUE, FALSE},
       true,
       true,
       0},
      {"no caret: every call fails",
       {O::Show, O::Hide, O::ShowNull, O::Move, O::Destroy},
       {FALSE, FALSE, FALSE, FALSE, FALSE},
       false,
       false,
       0},
      {"destroyed: calls fail until the next create",
       {O::Create, O::Show, O::Destroy, O::Show, O::Hide, O::Move, O::Destroy},
       {TRUE, TRUE, TRUE, FALSE, FALSE, FALSE, FALSE},
       false,
       false,
       0},
      {"create replaces a visible caret with a hidden one",
       {O::Create, O::Show, O::Create},
       {TRUE, TRUE, TRUE},
       true,
       false,
       1},
      {"moving keeps the hide count",
       {O::Create, O::Hide, O::Move},
       {TRUE, TRUE, TRUE},
       true,
       false,
       2},
  };
  // In the order of Op. The variants with a null or another window are the same calls with another
  // argument, so ShowCaret and HideCaret each appear three times.
  static const char* const kNames[] = {"CreateCaret", "DestroyCaret", "ShowCaret",
                                       "HideCaret",   "ShowCaret",    "HideCaret",
                                       "ShowCaret",   "HideCaret",    "SetCaretPos"};
  for (const Sequence& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the caret of the previous case. It must come before Clear(), or this call would be
    // in the log and put every index below off by one.
    DestroyCaret();
    ui.Clear();
    std::vector<BOOL> results;
    for (Op op : c.ops) {
      switch (op) {
        case Op::Create:
          results.push_back(CreateCaret(ToHwnd(window.get()), nullptr, 2, 10));
          break;
        case Op::Destroy:
          results.push_back(DestroyCaret());
          break;
        case Op::Show:
          results.push_back(ShowCaret(ToHwnd(window.get())));
          break;
        case Op::Hide:
          results.push_back(HideCaret(ToHwnd(window.get())));
          break;
        case Op::ShowNull:
          results.push_back(ShowCaret(nullptr));
          break;
        case Op::HideNull:
          results.push_back(HideCaret(nullptr));
          break;
        case Op::ShowOther:
          results.push_back(ShowCaret(ToHwnd(other.get())));
          break;
        case Op::HideOther:
          results.push_back(HideCaret(ToHwnd(other.get())));
          break;
        case Op::Move:
          results.push_back(SetCaretPos(7, 9));
          break;
      }
    }
    EXPECT_EQ(results, c.results);
    const win32::CaretInfo info = QueryCaret();
    EXPECT_EQ(info.exists, c.exists);
    EXPECT_EQ(info.visible, c.visible);
    EXPECT_EQ(info.hideCount, c.hideCount);

    // Every call reaches the host, with its result.
    ASSERT_EQ(ui.caretCalls.size(), c.ops.size());
    // Refused calls are in the log too, with their FALSE, so the log and ops match entry by entry.
    for (std::size_t i = 0; i < c.ops.size(); ++i) {
      EXPECT_EQ(ui.caretCalls[i].call, kNames[static_cast<int>(c.ops[i])]);
      EXPECT_EQ(ui.caretCalls[i].result, c.results[i]);
    }
  }
}

// ShowCaret is not called here, so the size and position are kept for a caret that was never
// visible.
TEST_F(CaretTest, KeepsSizeWindowAndPositionAlsoWhileHidden) {
  ASSERT_TRUE(CreateCaret(ToHwnd(window.get()), nullptr, 2, 13));
  ASSERT_TRUE(SetCaretPos(30, 40));
  win32::CaretInfo info = QueryCaret();
  EXPECT_EQ(info.window, ToHwnd(window.get()));
  EXPECT_EQ(info.width, 2);
  EXPECT_EQ(info.height, 13);
  EXPECT_EQ(info.x, 30);
  EXPECT_EQ(info.y, 40);
  // For CreateCaret the log's a and b are the width and height, for SetCaretPos x and y.
  EXPECT_EQ(ui.caretCalls.front().a, 2);
  EXPECT_EQ(ui.caretCalls.front().b, 13);
  EXPECT_EQ(ui.caretCalls.back().a, 30);
  EXPECT_EQ(ui.caretCalls.back().b, 40);

  // A null window cannot have a caret.
  EXPECT_FALSE(CreateCaret(nullptr, nullptr, 2, 13));
  // The refused call still took away the caret made above; it does not leave the old one in place.
  EXPECT_FALSE(QueryCaret().exists);
}

TEST_F(CaretTest, DrawsAnInvertedBarOnlyWhileVisible) {
  window->show();
  ASSERT_TRUE(CreateCaret(ToHwnd(window.get()), nullptr, 2, 10));
  ASSERT_TRUE(SetCaretPos(20, 5));

  // grab() paints the window anew into an image, so each grab shows the caret as it is at that
  // moment.
  QImage hidden = window->grab().toImage();
  EXPECT_EQ(hidden.pixelColor(20, 5), kBackground) << "created hidden";

  ASSERT_TRUE(ShowCaret(ToHwnd(window.get())));
  QImage shown = window->grab().toImage();
  // The bar is 2 wide and 10 high with its top left corner at (20, 5), so it covers columns 20 and
  // 21 and rows 5 to 14.
  for (int y = 5; y < 15; ++y) {
    EXPECT_EQ(shown.pixelColor(20, y), kInverted) << y;
    EXPECT_EQ(shown.pixelColor(21, y), kInverted) << y;
  }
  // The four pixels just outside the bar, one at each edge, catch a bar that is one pixel too
  // wide, too high or displaced.
  EXPECT_EQ(shown.pixelColor(22, 5), kBackground);
  EXPECT_EQ(shown.pixelColor(19, 5), kBackground);
  EXPECT_EQ(shown.pixelColor(20, 15), kBackground);
  EXPECT_EQ(shown.pixelColor(20, 4), kBackground);

  // Moving while hidden, then showing, draws it at the new place only.
  ASSERT_TRUE(HideCaret(nullptr));
  ASSERT_TRUE(SetCaretPos(50, 30));
  // The new place must stay plain until the caret is shown, so that moving it does not reveal it.
  EXPECT_EQ(window->grab().toImage().pixelColor(50, 30), kBackground);
  ASSERT_TRUE(ShowCaret(nullptr));
  QImage moved = window->grab().toImage();
  EXPECT_EQ(moved.pixelColor(50, 30), kInverted);
  // The old place is plain again: the caret leaves no inverted pixels behind.
  EXPECT_EQ(moved.pixelColor(20, 5), kBackground);

  ASSERT_TRUE(DestroyCaret());
  EXPECT_EQ(window->grab().toImage().pixelColor(50, 30), kBackground);
}

TEST_F(CaretTest, BlinksAtTheFlashTimeWhileVisible) {
  QApplication::setCursorFlashTime(100);
  window->show();
  ASSERT_TRUE(CreateCaret(ToHwnd(window.get()), nullptr, 2, 10));
  ASSERT_TRUE(SetCaretPos(10, 10));
  ASSERT_TRUE(ShowCaret(nullptr));
  auto pixel = [&] { return window->grab().toImage().pixelColor(10, 10); };
  // Off is awaited first, since a caret that merely stood lit would pass a wait for on. The 10000
  // ms are only a limit; each wait ends as soon as its colour is seen.
  EXPECT_TRUE(QTest::qWaitFor([&] { return pixel() == kBackground; }, 10000)) << "blinks off";
  EXPECT_TRUE(QTest::qWaitFor([&] { return pixel() == kInverted; }, 10000)) << "blinks on again";
}

// Waits until the caret has shown both phases of its blink.
bool SeenBlinking() {
  // The unlit phase comes first because a caret that stands lit never shows it; waiting for lit
  // alone would prove nothing. Both waits run the event loop, which the blink needs.
  return QTest::qWaitFor([] { return !QueryCaret().drawn; }, 10000) &&
         QTest::qWaitFor([] { return QueryCaret().drawn; }, 10000);
}

// As the desktop's cursor does, the caret stops blinking, lit, 10 s after it
// was made, moved or restarted, and each of those makes it blink again.
TEST_F(CaretTest, StopsBlinkingLitTenSecondsAfterItWasMadeMovedOrRestarted) {
  testing_seams::SteppingClock clock;  // stands still but where the test moves it
  QApplication::setCursorFlashTime(40);
  window->show();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  // The order matters: the first entry makes the caret that the other two move and restart. Each
  // round leaves the caret lit and no longer blinking, so blinking in the next round can only come
  // from that round's own call.
  const struct {
    const char* name;
    std::function<BOOL()> restart;
  } restarts[] = {
      {"made", [&] { return CreateCaret(ToHwnd(window.get()), nullptr, 2, 10); }},
      {"moved", [] { return SetCaretPos(30, 10); }},
      {"restarted", [] { return RestartCaretBlink(); }},
  };
  for (const auto& r : restarts) {
    SCOPED_TRACE(r.name);
    ASSERT_TRUE(r.restart());
    // Only the caret just made is hidden and needs this. In the later rounds it is already
    // visible, and another show does not count.
    ShowCaret(nullptr);
    EXPECT_TRUE(QueryCaret().blinking);
    clock.now += 9999;
    EXPECT_TRUE(SeenBlinking()) << "still blinking a moment before the timeout";
    // 9999 + 1 reaches the 10 s exactly, so the two steps test the timeout from both sides.
    clock.now += 1;
    EXPECT_TRUE(QTest::qWaitFor([] { return !QueryCaret().blinking; }, 10000));
    EXPECT_TRUE(QTest::qWaitFor([] { return QueryCaret().drawn; }, 10000)) << "stays lit";
  }
  // Only the direct call in the table is reported under this name; making and moving the caret
  // restart the blink without such an entry.
  EXPECT_EQ(ui.Count("RestartCaretBlink"), 1);
  DestroyCaret();
  EXPECT_FALSE(RestartCaretBlink()) << "no caret";
}

// A caret whose window is not the active one stands lit; the window becoming
// active again blinks it afresh.
TEST_F(CaretTest, StandsLitWhileItsWindowIsInactive) {
  testing_seams::SteppingClock clock;
  QApplication::setCursorFlashTime(40);
  window->show();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  ASSERT_TRUE(CreateCaret(ToHwnd(window.get()), nullptr, 2, 10));
  ASSERT_TRUE(ShowCaret(nullptr));
  EXPECT_TRUE(SeenBlinking());

  other->show();
  other->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(other.get()));
  EXPECT_FALSE(QueryCaret().blinking);
  EXPECT_TRUE(QTest::qWaitFor([] { return QueryCaret().drawn; }, 10000)) << "lit";
  // The call succeeds because there is a caret, whether or not its window is active; the result
  // does not say that it blinks.
  EXPECT_TRUE(RestartCaretBlink());
  EXPECT_FALSE(QueryCaret().blinking) << "a restart does not blink it there";

  clock.now += 60000;  // long after the timeout: coming back is a restart
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  EXPECT_TRUE(QueryCaret().blinking);
  EXPECT_TRUE(SeenBlinking());
}

TEST_F(CaretTest, NoBlinkWithoutFlashTime) {
  QApplication::setCursorFlashTime(0);
  window->show();
  ASSERT_TRUE(CreateCaret(ToHwnd(window.get()), nullptr, 2, 10));
  ASSERT_TRUE(ShowCaret(nullptr));
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  // The caret was never moved, so its bar is looked for at the window's origin.
  EXPECT_EQ(window->grab().toImage().pixelColor(0, 0), kInverted);
}

// A window that hides and shows the caret around its own painting, as the
// terminal's screen does, must come to rest: no paint may cause another.
class HidingArea : public QWidget {
 public:
  // Compared before and after a stretch of event handling, to tell whether painting has come to
  // rest.
  int paints = 0;

 protected:
  void paintEvent(QPaintEvent*) override {
    ++paints;
    // Hide and show are a pair: on a visible caret the count goes from 0 to 1 and back to 0. If
    // either call asked for a repaint, that paint would make the same two calls again, without
    // end.
    HideCaret(win32::ToHwnd(this));
    ShowCaret(win32::ToHwnd(this));
  }
};

TEST_F(CaretTest, HidingAroundPaintingComesToRest) {
  HidingArea area;
  area.resize(100, 40);
  area.show();
  ASSERT_TRUE(CreateCaret(ToHwnd(&area), nullptr, 2, 10));
  ASSERT_TRUE(ShowCaret(nullptr));
  area.update();
  // These rounds let the paints caused by showing the window, the caret and update() run out
  // before the count is taken; the next 20 rounds must then add none.
  for (int i = 0; i < 10; ++i) QApplication::processEvents();
  const int settled = area.paints;
  for (int i = 0; i < 20; ++i) QApplication::processEvents();
  EXPECT_EQ(area.paints, settled);
  EXPECT_TRUE(QueryCaret().visible);
}

// The same window must still let the caret blink: each blink repaints the
// window under the bar, and that painting's hide and show must not relight it.
TEST_F(CaretTest, BlinksOverAWindowThatHidesItAroundPainting) {
  QApplication::setCursorFlashTime(100);
  HidingArea area;
  area.resize(100, 40);
  area.show();
  ASSERT_TRUE(CreateCaret(ToHwnd(&area), nullptr, 2, 10));
  ASSERT_TRUE(SetCaretPos(10, 10));
  ASSERT_TRUE(ShowCaret(nullptr));
  // Starting from lit, the caret has to go dark and come back. If the show in paintEvent relit the
  // bar, the second wait would run into its limit.
  EXPECT_TRUE(QTest::qWaitFor([] { return QueryCaret().drawn; }, 10000)) << "lit";
  EXPECT_TRUE(QTest::qWaitFor([] { return !QueryCaret().drawn; }, 10000)) << "blinks off";
  EXPECT_TRUE(QTest::qWaitFor([] { return QueryCaret().drawn; }, 10000)) << "blinks on again";
}

TEST_F(CaretTest, WindowDestroyedUnderTheCaret) {
  // A window of its own, so that the fixture's window is still there for the new caret at the end.
  auto doomed = MakeWindow();
  doomed->show();
  ASSERT_TRUE(CreateCaret(ToHwnd(doomed.get()), nullptr, 2, 10));
  ASSERT_TRUE(ShowCaret(nullptr));
  // The window goes without a DestroyCaret call, so the caret has to notice its window's end by
  // itself.
  doomed.reset();
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
  EXPECT_FALSE(QueryCaret().exists);
  EXPECT_FALSE(ShowCaret(nullptr));
  EXPECT_FALSE(SetCaretPos(1, 1));
  // Failing here shows that no caret is left to destroy, not merely one that is hidden or has lost
  // its window.
  EXPECT_FALSE(DestroyCaret());
  // A new caret on a living window works again.
  EXPECT_TRUE(CreateCaret(ToHwnd(window.get()), nullptr, 2, 10));
  EXPECT_TRUE(ShowCaret(nullptr));
}

}  // namespace

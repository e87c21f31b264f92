// The window's caret on a quiet line: it blinks for 10 s after the last key
// or received bytes and then stands lit, stops while the window is inactive,
// and each blink repaints only the caret's cell.
#include "support/form_fixture.h"
#include "support/paint_counter.h"
#include "support/steady_caret.h"
#include "testing/stepping_clock.h"
#include "win32/caret_state.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <functional>

namespace {

using win32::QueryCaret;

bool WaitFor(const std::function<bool()>& done) {
  return QTest::qWaitFor(done, 10000);
}

// Both phases of the blink were seen.
bool SeenBlinking() {
  return WaitFor([] { return !QueryCaret().drawn; }) && WaitFor([] { return QueryCaret().drawn; });
}

class CaretBlinkTest : public FormFixture {
 protected:
  // The window shown and active, its caret blinking fast, its tick stopped so
  // that only the test ticks.
  TMainForm& Active() {
    QApplication::setCursorFlashTime(40);
    TMainForm& f = Create();
    f.show();
    f.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&f));
    f.Timer1.stop();
    EXPECT_TRUE(WaitFor([] { return QueryCaret().exists && QueryCaret().visible; }));
    EXPECT_TRUE(QueryCaret().blinking);
    return f;
  }

  SteadyCaret steady;                  // gives the flash time back afterwards
  testing_seams::SteppingClock clock;  // stands still but where the test moves it
};

// A key typed or bytes received keep it blinking, also when the caret stays
// where it was (no echo; a carriage return in the first column).
TEST_F(CaretBlinkTest, BlinksTenSecondsAfterTheLastKeyOrReceivedBytes) {
  TMainForm& f = Active();
  const win32::CaretInfo start = QueryCaret();
  clock.now += 10000;
  ASSERT_TRUE(WaitFor([] { return !QueryCaret().blinking; })) << "quiet for 10 s";
  EXPECT_TRUE(WaitFor([] { return QueryCaret().drawn; })) << "and lit";

  const struct {
    const char* name;
    std::function<void()> act;
  } restarts[] = {
      {"a key", [&] { QTest::keyClick(&f, Qt::Key_A); }},
      {"received bytes",
       [&] {
         com2->Deliver("\r");
         f.Timer1Timer(&f);
       }},
  };
  for (const auto& r : restarts) {
    SCOPED_TRACE(r.name);
    r.act();
    EXPECT_EQ(QueryCaret().x, start.x);
    EXPECT_EQ(QueryCaret().y, start.y);
    EXPECT_TRUE(QueryCaret().blinking);
    clock.now += 9999;
    EXPECT_TRUE(SeenBlinking());
    clock.now += 1;
    EXPECT_TRUE(WaitFor([] { return !QueryCaret().blinking; }));
    EXPECT_TRUE(WaitFor([] { return QueryCaret().drawn; }));
  }
  EXPECT_EQ(std::string(com2->written.begin(), com2->written.end()), "a");
  EXPECT_TRUE(com2->input.empty());
}

// Another window in front: the window gives up its caret, so nothing blinks;
// back in front, it blinks again.
TEST_F(CaretBlinkTest, NoBlinkWhileTheWindowIsInactive) {
  TMainForm& f = Active();
  QWidget other;
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  EXPECT_FALSE(QueryCaret().blinking);

  f.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
  EXPECT_TRUE(QueryCaret().blinking);
  EXPECT_TRUE(SeenBlinking());
}

// A blink repaints the caret's cell and nothing else of the screen.
TEST_F(CaretBlinkTest, ABlinkRepaintsOnlyTheCaretsCell) {
  TMainForm& f = Active();
  com2->Deliver("some text\r\nand the caret here");
  f.Timer1Timer(&f);
  ASSERT_TRUE(WaitFor([] { return QueryCaret().drawn; }));
  PaintCounter paints(f.ClientArea);
  ASSERT_TRUE(WaitFor([] { return !QueryCaret().drawn; }));
  ASSERT_TRUE(WaitFor([] { return QueryCaret().drawn; }));
  const win32::CaretInfo caret = QueryCaret();
  const QRect cell(caret.x, caret.y, f.FCellWidth, f.FCellHeight);
  EXPECT_GE(paints.count, 2);
  EXPECT_FALSE(paints.region.isEmpty());
  EXPECT_TRUE((paints.region - cell).isEmpty())
      << paints.region.boundingRect().x() << "," << paints.region.boundingRect().y() << " "
      << paints.region.boundingRect().width() << "x" << paints.region.boundingRect().height();
}

}  // namespace

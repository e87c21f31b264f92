// The end of a session (SIGTERM, SIGHUP, SIGINT) reaches the window as one
// call from the outermost event loop, after any modal box has been closed.
#include "vcl/session_end.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QTimer>

#include <csignal>
#include <functional>
#include <string>

namespace {

bool WaitFor(const std::function<bool()>& done) {
  QDeadlineTimer deadline(10000);
  while (!done() && !deadline.hasExpired())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

class SessionEndTest : public ::testing::TestWithParam<int> {};

TEST_P(SessionEndTest, EachSignalEndsTheSessionOnceFromTheEventLoop) {
  int ends = 0;
  TSessionEnd session([&] { ++ends; });
  ASSERT_TRUE(session.Installed());
  std::raise(GetParam());
  std::raise(GetParam());  // a second signal while the first is handled
  EXPECT_EQ(ends, 0) << "called from the signal handler";
  ASSERT_TRUE(WaitFor([&] { return ends > 0; }));
  QCoreApplication::processEvents();
  EXPECT_EQ(ends, 1);
}

INSTANTIATE_TEST_SUITE_P(Signals, SessionEndTest, ::testing::Values(SIGTERM, SIGHUP, SIGINT));

TEST(SessionEnd, AModalDialogClosesFirstAndTheEndComesAfterItsLoopReturned) {
  std::string order;
  TSessionEnd session([&] { order += "end;"; });
  QDialog dialog;
  QTimer::singleShot(0, [] { std::raise(SIGTERM); });
  dialog.exec();  // the signal arrives while this loop runs
  order += "dialog returned;";
  ASSERT_TRUE(WaitFor([&] { return order.find("end;") != std::string::npos; }));
  EXPECT_EQ(order, "dialog returned;end;");
}

TEST(SessionEnd, TheSignalsGoBackToWhatTheyWereWhenTheObjectGoes) {
  struct sigaction before {};
  ASSERT_EQ(sigaction(SIGHUP, nullptr, &before), 0);
  {
    TSessionEnd session([] {});
    struct sigaction during {};
    ASSERT_EQ(sigaction(SIGHUP, nullptr, &during), 0);
    EXPECT_NE(during.sa_handler, before.sa_handler);
  }
  struct sigaction after {};
  ASSERT_EQ(sigaction(SIGHUP, nullptr, &after), 0);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
}

}  // namespace

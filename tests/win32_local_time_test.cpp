// GetLocalTime: the real-time clock in the local zone, and the seam tests use.
#include "win32/local_time.h"

#include <gtest/gtest.h>

#include <QDateTime>

namespace {

QDateTime FromSystemTime(const SYSTEMTIME& t) {
  return QDateTime(QDate(t.wYear, t.wMonth, t.wDay),
                   QTime(t.wHour, t.wMinute, t.wSecond, t.wMilliseconds));
}

TEST(LocalTimeTest, ReadsTheLocalClockAndTakesASource) {
  const QDateTime before = QDateTime::currentDateTime();
  SYSTEMTIME now{};
  GetLocalTime(&now);
  const QDateTime after = QDateTime::currentDateTime();
  const QDateTime read = FromSystemTime(now);
  ASSERT_TRUE(read.isValid());
  // Milliseconds are cut, not rounded, by both clocks.
  EXPECT_GE(read, before.addMSecs(-1));
  EXPECT_LE(read, after);
  EXPECT_EQ(now.wDayOfWeek, read.date().dayOfWeek() % 7);

  win32::SetLocalTimeSource([] { return SYSTEMTIME{2026, 12, 3, 16, 17, 18, 8, 123}; });
  GetLocalTime(&now);
  EXPECT_EQ(FromSystemTime(now), QDateTime(QDate(2026, 12, 16), QTime(17, 18, 8, 123)));
  win32::SetLocalTimeSource(nullptr);
  GetLocalTime(&now);
  EXPECT_GE(FromSystemTime(now), after.addMSecs(-1));
}

}  // namespace

// GetLocalTime on the real-time clock.
#include "win32/local_time.h"

#include <ctime>
#include <utility>

namespace win32 {
namespace {

std::function<SYSTEMTIME()> localTimeSource;

}  // namespace

void SetLocalTimeSource(std::function<SYSTEMTIME()> source) {
  localTimeSource = std::move(source);
}

}  // namespace win32

void GetLocalTime(LPSYSTEMTIME time) {
  if (time == nullptr) return;
  if (win32::localTimeSource) {
    *time = win32::localTimeSource();
    return;
  }
  *time = SYSTEMTIME{};
  timespec now{};
  std::tm local{};
  // Neither call fails for the real-time clock and a time_t it gave; should
  // one fail all the same, the time reads as zero rather than as garbage.
  if (::clock_gettime(CLOCK_REALTIME, &now) != 0 || ::localtime_r(&now.tv_sec, &local) == nullptr)
    return;
  time->wYear = static_cast<WORD>(local.tm_year + 1900);
  time->wMonth = static_cast<WORD>(local.tm_mon + 1);
  time->wDayOfWeek = static_cast<WORD>(local.tm_wday);
  time->wDay = static_cast<WORD>(local.tm_mday);
  time->wHour = static_cast<WORD>(local.tm_hour);
  time->wMinute = static_cast<WORD>(local.tm_min);
  // A leap second (60) reads as the last second of its minute.
  time->wSecond = static_cast<WORD>(local.tm_sec > 59 ? 59 : local.tm_sec);
  time->wMilliseconds = static_cast<WORD>(now.tv_nsec / 1000000);
}

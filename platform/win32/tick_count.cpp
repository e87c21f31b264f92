// GetTickCount on the monotonic clock.
#include "win32/tick_count.h"

#include <chrono>
#include <utility>

namespace win32 {
namespace {

std::function<DWORD()> tickSource;

}  // namespace

void SetTickSource(std::function<DWORD()> source) {
  tickSource = std::move(source);
}

}  // namespace win32

DWORD GetTickCount() {
  if (win32::tickSource) return win32::tickSource();
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  // Cut to 32 bits, the counter wraps as the system's does.
  return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

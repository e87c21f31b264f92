// The service host switch, the host without a desktop, and the calls that
// go through it: MessageBeep, MessageBoxA and Sleep.
#include "win32/service_host.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace win32 {
namespace {

class HeadlessHost final : public ServiceHost {
 public:
  void Beep(UINT) override {}

  int ShowMessage(HWND, const std::string& text, const std::string& caption, UINT) override {
    std::string lines = text;
    // Each pass drops the \r behind a \n and searches again from the start, so "a\n\r\rb" shrinks
    // in two passes to "a\nb"; a \r\n pair is left as it is.
    for (std::size_t at; (at = lines.find("\n\r")) != std::string::npos;) lines.erase(at + 1, 1);
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), lines.c_str());
    return IDOK;
  }

  void Sleep(DWORD milliseconds) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  }
};

// Null selects the headless host. A host set here must outlive its use, so it is replaced or reset
// before it is destroyed.
ServiceHost* current = nullptr;

}  // namespace

void SetServiceHost(ServiceHost* host) {
  current = host;
}

ServiceHost& CurrentServiceHost() {
  // Built on the first call and kept until the program exits, so the returned reference stays
  // valid.
  static HeadlessHost headless;
  return current != nullptr ? *current : headless;
}

}  // namespace win32

BOOL MessageBeep(UINT type) {
  win32::CurrentServiceHost().Beep(type);
  return TRUE;
}

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT flags) {
  // A null pointer becomes "" here because a std::string must not be built from null.
  return win32::CurrentServiceHost().ShowMessage(owner, text ? text : "", caption ? caption : "",
                                                 flags);
}

void Sleep(DWORD milliseconds) {
  win32::CurrentServiceHost().Sleep(milliseconds);
}

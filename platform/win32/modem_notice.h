// The hook of CommDevice::NotifyModemChange and what it is called for, shared
// by the devices that can tell of modem-line changes.
//
// It compares two readings of DSR, CTS and DCD: the one ModemStatus last
// reported to the caller and the one the device last saw (a watch thread, a
// notification from a server, a test script). The hook is called once, when
// they differ, and then forgotten; arming it while they differ already calls
// it at once. A device that is gone reads as kLinesUnreadable, so its going
// and its return call the hook too. A device that finds out it cannot watch
// the lines calls the hook once more, so that the caller arms it again and
// learns from the refusal that it has to read the lines itself.
//
// Any thread may call any member; the hook runs under the notice's lock on
// the thread whose call found the difference, so a caller that replaced the
// hook knows the old one is not running.
#pragma once

#include <windows.h>

#include <functional>
#include <mutex>

namespace win32 {

// The lines that the notice compares.
constexpr DWORD kWatchedLines = MS_CTS_ON | MS_DSR_ON | MS_RLSD_ON;
// The reading of a device that is gone or whose lines cannot be read.
constexpr DWORD kLinesUnreadable = 0x80000000u;

class ModemNotice {
 public:
  // Keeps hook (a null one forgets the last); false, keeping nothing, while
  // the device cannot tell of changes.
  bool Arm(std::function<void()> hook) {
    std::lock_guard<std::mutex> guard(lock_);
    hook_ = nullptr;
    if (!canTell_) return false;
    hook_ = std::move(hook);
    CallIfChanged();
    return true;
  }

  // What ModemStatus gave the caller (kLinesUnreadable when it failed).
  void Reported(DWORD lines) {
    std::lock_guard<std::mutex> guard(lock_);
    reported_ = Watched(lines);
  }

  // What the device now reads.
  void Seen(DWORD lines) {
    std::lock_guard<std::mutex> guard(lock_);
    seen_ = Watched(lines);
    CallIfChanged();
  }

  // The device cannot tell of changes (from now on, or again: a device that
  // took a vanished one's place may).
  void SetCanTell(bool canTell) {
    std::lock_guard<std::mutex> guard(lock_);
    const bool lost = canTell_ && !canTell;
    canTell_ = canTell;
    if (lost) Call();
  }

  bool CanTell() const {
    std::lock_guard<std::mutex> guard(lock_);
    return canTell_;
  }

 private:
  static DWORD Watched(DWORD lines) {
    return lines == kLinesUnreadable ? lines : lines & kWatchedLines;
  }

  void CallIfChanged() {
    if (seen_ != reported_) Call();
  }

  void Call() {
    if (!hook_) return;
    const std::function<void()> hook = std::move(hook_);
    hook_ = nullptr;
    hook();
  }

  mutable std::mutex lock_;
  std::function<void()> hook_;
  bool canTell_ = true;
  DWORD reported_ = 0;  // nothing reported yet reads as all lines off
  DWORD seen_ = 0;
};

}  // namespace win32

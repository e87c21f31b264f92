// Lets a permission test refuse for root as for anyone: for its lifetime the
// calling thread loses the power to pass over file permissions
// (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH). Capabilities belong to each thread
// on Linux, so other threads keep theirs; the permitted set is left alone, and
// the effective set comes back from it at the end. Without root there is
// nothing to drop.
#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

class WithoutDacOverride {
 public:
  WithoutDacOverride() {
    if (::geteuid() != 0) {
      ok_ = true;
      return;
    }
    if (!Get(saved_)) return;
    __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
    constexpr unsigned kDac = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
    lowered[0].effective &= ~kDac;
    ok_ = Set(lowered);
    dropped_ = ok_;
  }
  ~WithoutDacOverride() {
    if (dropped_) Set(saved_);
  }
  WithoutDacOverride(const WithoutDacOverride&) = delete;
  WithoutDacOverride& operator=(const WithoutDacOverride&) = delete;

  // False when the capabilities could not be dropped: the test cannot refuse.
  bool ok() const { return ok_; }

 private:
  static bool Get(__user_cap_data_struct (&data)[2]) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(SYS_capget, &header, data) == 0;
  }
  static bool Set(__user_cap_data_struct (&data)[2]) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(SYS_capset, &header, data) == 0;
  }

  __user_cap_data_struct saved_[2] = {};
  bool ok_ = false;
  bool dropped_ = false;
};

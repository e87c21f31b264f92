// A host name looked up (getaddrinfo) on a thread of its own, so that whoever
// waits for it can stop waiting at any moment: getaddrinfo cannot be
// interrupted, and a port closed while its name is looked up must not wait
// for the resolver's time-outs. The thread is detached and shares only this
// object with the waiter; whichever of the two lets go last frees it, the
// addresses and its eventfd with it.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include <netdb.h>

namespace win32 {

class NameLookup {
 public:
  // Starts looking up host and port for a stream socket of any family.
  // nullptr, with errno set, when no eventfd or thread could be had.
  static std::shared_ptr<NameLookup> Start(const std::string& host, const std::string& port);
  ~NameLookup();
  NameLookup(const NameLookup&) = delete;
  NameLookup& operator=(const NameLookup&) = delete;

  // Readable (poll POLLIN) once the lookup has ended.
  int Fd() const { return fd_; }
  bool Done() const { return done_.load(std::memory_order_acquire); }
  // Once Done: getaddrinfo's result (with EAI_SYSTEM, the errno it left in
  // SystemError), and the addresses it found (owned by this object; nullptr
  // unless the result is 0).
  int Result() const { return result_; }
  int SystemError() const { return systemError_; }
  const addrinfo* Addresses() const { return found_; }

 private:
  explicit NameLookup(int fd) : fd_(fd) {}
  void Run(const std::string& host, const std::string& port);

  const int fd_;
  // Written by the lookup's thread before done_, read once it is set.
  int result_ = EAI_SYSTEM;
  int systemError_ = 0;
  addrinfo* found_ = nullptr;
  std::atomic<bool> done_{false};
};

// Test seam: what the lookups call in place of getaddrinfo (an empty function
// restores it). It runs on the lookup's thread; what it returns in *found is
// freed with freeaddrinfo.
using NameResolver =
    std::function<int(const char* host, const char* port, const addrinfo* hints, addrinfo** found)>;
void SetNameResolver(NameResolver resolver);

}  // namespace win32

// Name lookups on detached threads. See name_lookup.h.
#include "win32/name_lookup.h"
#include "win32/posix_io.h"

#include <cerrno>
#include <cstdint>
#include <mutex>
#include <system_error>
#include <thread>

#include <sys/eventfd.h>
#include <unistd.h>

namespace win32 {
namespace {

// Start hands a new eventfd to a shared object and runs the blocking lookup on a detached thread.
// Run stores the result, then sets done_, then writes the eventfd, so a waiter woken by poll
// already finds Done true.
std::mutex resolverLock;
NameResolver resolver;  // under resolverLock

}  // namespace

void SetNameResolver(NameResolver replacement) {
  std::lock_guard<std::mutex> guard(resolverLock);
  resolver = std::move(replacement);
}

std::shared_ptr<NameLookup> NameLookup::Start(const std::string& host, const std::string& port) {
  const int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (fd < 0) return nullptr;
  std::shared_ptr<NameLookup> lookup(new NameLookup(fd));
  try {
    // The captured pointer keeps the object and its descriptor alive until Run returns, even if
    // the caller has dropped its own.
    std::thread([lookup, host, port] { lookup->Run(host, port); }).detach();
  } catch (const std::system_error&) {
    errno = EAGAIN;
    return nullptr;
  }
  return lookup;
}

NameLookup::~NameLookup() {
  if (found_ != nullptr) ::freeaddrinfo(found_);
  ::close(fd_);
}

void NameLookup::Run(const std::string& host, const std::string& port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  NameResolver replacement;
  {
    // Copied out so that a slow lookup doesn't hold the lock and block SetNameResolver.
    std::lock_guard<std::mutex> guard(resolverLock);
    replacement = resolver;
  }
  result_ = replacement ? replacement(host.c_str(), port.c_str(), &hints, &found_)
                        : ::getaddrinfo(host.c_str(), port.c_str(), &hints, &found_);
  systemError_ = errno;
  // The destructor frees any non-null found_, so a failed lookup must leave none.
  if (result_ != 0) found_ = nullptr;
  done_.store(true, std::memory_order_release);
  const std::uint64_t one = 1;
  (void)RetryOnEintr([&] { return ::write(fd_, &one, sizeof one); });
}

}  // namespace win32

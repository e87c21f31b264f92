// The open that never waits. See posix_io.h.
#include "win32/posix_io.h"

#include <fcntl.h>
#include <unistd.h>

namespace win32 {
namespace {

bool Accepts(FileKinds kinds, mode_t mode) {
  switch (kinds) {
    case FileKinds::kRegular:
      return S_ISREG(mode);
    case FileKinds::kNotDirOrFifo:
      return !S_ISDIR(mode) && !S_ISFIFO(mode);
    case FileKinds::kCharacterDevice:
      return S_ISCHR(mode);
  }
  // Reached only by a value outside the enumerators, which is thus refused.
  return false;
}

}  // namespace

int OpenWithoutWaiting(const char* path, int flags, mode_t mode, FileKinds accepts,
                       struct stat* info) {
  const int fd =
      RetryOnEintr([&] { return ::open(path, flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, mode); });
  if (fd < 0) return -1;
  // Closes the descriptor and returns result with the failing call's errno.
  auto fail = [fd](int result) {
    // close() may overwrite errno, from which callers derive their error code.
    const int err = errno;
    ::close(fd);
    errno = err;
    return result;
  };
  if (::fstat(fd, info) < 0) return fail(-1);
  // Judged on the open descriptor, so a path replaced meanwhile cannot change the answer. A
  // refusal sets no errno, so callers test for kRefusedKind before the general fd < 0.
  if (!Accepts(accepts, info->st_mode)) return fail(kRefusedKind);
  if ((flags & O_NONBLOCK) == 0) {
    const int status = ::fcntl(fd, F_GETFL);
    // F_SETFL replaces the whole set of status flags, so the current ones are read first and only
    // O_NONBLOCK is dropped.
    if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) < 0) return fail(-1);
  }
  return fd;
}

}  // namespace win32

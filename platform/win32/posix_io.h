// The POSIX calls the platform makes the same way everywhere: retried while a
// signal interrupts them, and opens that never wait and never hand the
// process a controlling terminal.
#pragma once

#include <cerrno>
#include <sys/stat.h>
#include <sys/types.h>

namespace win32 {

// Calls call() again while it fails with EINTR and returns its last result,
// for the calls that report failure as -1 with errno set. close() is never
// passed here: Linux releases the descriptor even when it reports EINTR.
template <typename Call>
auto RetryOnEintr(Call call) -> decltype(call()) {
  decltype(call()) rc;
  do {
    rc = call();
  } while (rc == -1 && errno == EINTR);
  return rc;
}

// The kinds of file OpenWithoutWaiting accepts.
enum class FileKinds {
  kRegular,          // a regular file only
  kNotDirOrFifo,     // a regular file or a device, no directory or FIFO
  kCharacterDevice,  // a character device only
};

// What OpenWithoutWaiting returns when path leads to a kind of file it does
// not accept.
constexpr int kRefusedKind = -2;

// open(path, flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, mode), retried on
// EINTR, then fstat into *info: a FIFO cannot make the open wait for its other
// end, and a terminal never becomes the process's controlling terminal. When
// the kind is accepted and flags do not ask for O_NONBLOCK, the descriptor is
// made blocking again. Returns the descriptor; -1 with errno set when open,
// fstat or fcntl failed; kRefusedKind for a kind not accepted. Nothing stays
// open after a failure.
int OpenWithoutWaiting(const char* path, int flags, mode_t mode, FileKinds accepts,
                       struct stat* info);

}  // namespace win32

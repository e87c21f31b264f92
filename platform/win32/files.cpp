// Files behind CreateFileA, ReadFile, WriteFile, SetFilePointer, GetFileSize,
// GetFileAttributesA, MoveFileA, DeleteFileA and CloseHandle: a descriptor, an
// advisory lock that stands for the share mode, and every system call checked.
#include "win32/errors.h"
#include "win32/handle_table.h"
#include "win32/posix_io.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace win32 {
namespace {

class FileObject : public KernelObject {
 public:
  FileObject(int fd, bool canRead, bool canWrite)
      : fd_(fd), canRead_(canRead), canWrite_(canWrite) {}
  ~FileObject() override {
    if (fd_ >= 0) ::close(fd_);
  }

  bool Read(void* buffer, DWORD n, DWORD* read, DWORD* error) override {
    *read = 0;
    if (!canRead_) {
      *error = ERROR_ACCESS_DENIED;
      return false;
    }
    auto* bytes = static_cast<char*>(buffer);
    while (*read < n) {
      const ssize_t got = RetryOnEintr([&] { return ::read(fd_, bytes + *read, n - *read); });
      if (got < 0) {
        *error = ErrorFromErrno(errno, ErrnoSource::kFile);
        return false;
      }
      if (got == 0) break;  // end of file: success with what was read
      const bool shortRead = static_cast<DWORD>(got) < n - *read;
      *read += static_cast<DWORD>(got);
      // A short read is the end of a regular file, or all a device has now;
      // asking again would wait for more.
      if (shortRead) break;
    }
    return true;
  }

  bool Write(const void* buffer, DWORD n, DWORD* written, DWORD* error) override {
    *written = 0;
    if (!canWrite_) {
      *error = ERROR_ACCESS_DENIED;
      return false;
    }
    const auto* bytes = static_cast<const char*>(buffer);
    while (*written < n) {
      const ssize_t put =
          RetryOnEintr([&] { return ::write(fd_, bytes + *written, n - *written); });
      if (put < 0) {
        *error = ErrorFromErrno(errno, ErrnoSource::kFile);
        return false;
      }
      if (put == 0) {  // nothing accepted and no reason given: the medium is full
        *error = ERROR_DISK_FULL;
        return false;
      }
      *written += static_cast<DWORD>(put);
    }
    return true;
  }

  bool Close(DWORD* error) override {
    if (fd_ < 0) return true;
    // close() releases the descriptor even when it reports an error, so it is
    // never retried; the error is still reported, as data may not have reached
    // the file. A second CloseHandle then releases the handle.
    const int rc = ::close(fd_);
    fd_ = -1;
    if (rc < 0 && errno != EINTR) {
      *error = ErrorFromErrno(errno, ErrnoSource::kFile);
      return false;
    }
    return true;
  }

  int Descriptor() const { return fd_; }

 private:
  int fd_;
  bool canRead_;
  bool canWrite_;
};

FileObject* LookupFile(HANDLE handle) {
  return dynamic_cast<FileObject*>(LookupHandle(handle));
}

}  // namespace

std::unique_ptr<KernelObject> OpenFileObject(const char* path, DWORD access, DWORD share,
                                             DWORD disposition, DWORD* error) {
  (void)share;  // the advisory lock below stands for the share mode
  const bool wantRead = (access & GENERIC_READ) != 0;
  const bool wantWrite = (access & GENERIC_WRITE) != 0;

  int flags = wantWrite ? (wantRead ? O_RDWR : O_WRONLY) : O_RDONLY;
  switch (disposition) {
    case CREATE_NEW:
      flags |= O_CREAT | O_EXCL;
      break;
    case CREATE_ALWAYS:  // emptied below, once the lock is held
    case OPEN_ALWAYS:
      flags |= O_CREAT;
      break;
    case OPEN_EXISTING:
      break;
    default:
      *error = ERROR_INVALID_PARAMETER;
      return nullptr;
  }

  // A directory opens read-only on Linux and a FIFO would pass data of another
  // program's making; neither is a file here.
  struct stat st {};
  const int fd = OpenWithoutWaiting(path, flags, 0666, FileKinds::kNotDirOrFifo, &st);
  if (fd == kRefusedKind) {
    *error = ERROR_ACCESS_DENIED;
    return nullptr;
  }
  if (fd < 0) {
    *error = ErrorFromErrno(errno, ErrnoSource::kFile);
    return nullptr;
  }
  auto object = std::make_unique<FileObject>(fd, wantRead, wantWrite);

  // Locks only on regular files: devices such as /dev/null or /dev/full are
  // shared by every program and must stay openable by all of them.
  if (S_ISREG(st.st_mode) && (wantRead || wantWrite)) {
    const int operation = (wantWrite ? LOCK_EX : LOCK_SH) | LOCK_NB;
    if (RetryOnEintr([&] { return ::flock(fd, operation); }) < 0) {
      *error = ErrorFromErrno(errno, ErrnoSource::kFile);  // EWOULDBLOCK: held by another program
      return nullptr;
    }
    if (disposition == CREATE_ALWAYS) {
      if (RetryOnEintr([&] { return ::ftruncate(fd, 0); }) < 0) {
        *error = ErrorFromErrno(errno, ErrnoSource::kFile);
        return nullptr;
      }
    }
  }
  return object;
}

}  // namespace win32

DWORD GetFileSize(HANDLE handle, LPDWORD high) {
  win32::FileObject* file = win32::LookupFile(handle);
  if (file == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return INVALID_FILE_SIZE;
  }
  struct stat st {};
  if (::fstat(file->Descriptor(), &st) < 0) {
    SetLastError(win32::ErrorFromErrno(errno, win32::ErrnoSource::kFile));
    return INVALID_FILE_SIZE;
  }
  const auto size = static_cast<std::uint64_t>(st.st_size);
  if (high != nullptr) *high = static_cast<DWORD>(size >> 32);
  // A size whose low part is 0xFFFFFFFF is told from a failure by the code.
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(size);
}

DWORD SetFilePointer(HANDLE handle, LONG distance, PLONG distanceHigh, DWORD method) {
  win32::FileObject* file = win32::LookupFile(handle);
  if (file == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return INVALID_SET_FILE_POINTER;
  }
  const int fd = file->Descriptor();

  // Without a high part the distance is a signed 32-bit number; with one, the
  // two make a signed 64-bit number.
  std::int64_t move = distance;
  if (distanceHigh != nullptr) {
    move = static_cast<std::int64_t>(
        (static_cast<std::uint64_t>(static_cast<std::uint32_t>(*distanceHigh)) << 32) |
        static_cast<std::uint32_t>(distance));
  }

  std::int64_t base = 0;
  switch (method) {
    case FILE_BEGIN:
      break;
    case FILE_CURRENT: {
      const off_t here = ::lseek(fd, 0, SEEK_CUR);
      if (here < 0) {
        SetLastError(win32::ErrorFromErrno(errno, win32::ErrnoSource::kFile));
        return INVALID_SET_FILE_POINTER;
      }
      base = here;
      break;
    }
    case FILE_END: {
      struct stat st {};
      if (::fstat(fd, &st) < 0) {
        SetLastError(win32::ErrorFromErrno(errno, win32::ErrnoSource::kFile));
        return INVALID_SET_FILE_POINTER;
      }
      base = st.st_size;
      break;
    }
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return INVALID_SET_FILE_POINTER;
  }

  const std::int64_t target = base + move;
  if (target < 0) {
    SetLastError(ERROR_NEGATIVE_SEEK);
    return INVALID_SET_FILE_POINTER;
  }
  // Without a high part the caller cannot learn a position past 4 GiB - 2, so
  // the pointer does not move there.
  if (distanceHigh == nullptr && target >= static_cast<std::int64_t>(INVALID_SET_FILE_POINTER)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  const off_t now = ::lseek(fd, static_cast<off_t>(target), SEEK_SET);
  if (now < 0) {
    SetLastError(win32::ErrorFromErrno(errno, win32::ErrnoSource::kFile));
    return INVALID_SET_FILE_POINTER;
  }
  const auto position = static_cast<std::uint64_t>(now);
  if (distanceHigh != nullptr) *distanceHigh = static_cast<LONG>(position >> 32);
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(position);
}

DWORD GetFileAttributesA(LPCSTR path) {
  if (path == nullptr || path[0] == '\0') {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_FILE_ATTRIBUTES;
  }
  struct stat st {};
  if (::stat(path, &st) < 0) {
    SetLastError(win32::ErrorFromErrno(errno, win32::ErrnoSource::kFile));
    return INVALID_FILE_ATTRIBUTES;
  }
  if (S_ISDIR(st.st_mode)) return FILE_ATTRIBUTE_DIRECTORY;
  if (::access(path, W_OK) < 0) return FILE_ATTRIBUTE_READONLY;
  return FILE_ATTRIBUTE_NORMAL;
}

BOOL MoveFileA(LPCSTR existingName, LPCSTR newName) {
  if (existingName == nullptr || newName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  int rc = ::renameat2(AT_FDCWD, existingName, AT_FDCWD, newName, RENAME_NOREPLACE);
  if (rc < 0 && (errno == EINVAL || errno == ENOSYS)) {
    // The file system cannot rename without replacing; a hard link can, and
    // it fails the same way on a name already taken.
    rc = ::link(existingName, newName);
    if (rc == 0 && ::unlink(existingName) < 0) {
      const int err = errno;
      ::unlink(newName);  // keep the one old name, as a failed rename does
      errno = err;
      rc = -1;
    }
  }
  if (rc < 0) {
    SetLastError(win32::ErrorFromErrno(errno, win32::ErrnoSource::kRename));
    return FALSE;
  }
  return TRUE;
}

BOOL DeleteFileA(LPCSTR name) {
  if (name == nullptr || name[0] == '\0') {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  if (::unlink(name) < 0) {
    // unlink reports a directory as EISDIR (or EPERM elsewhere): both refused.
    SetLastError(win32::ErrorFromErrno(errno, win32::ErrnoSource::kFile));
    return FALSE;
  }
  return TRUE;
}

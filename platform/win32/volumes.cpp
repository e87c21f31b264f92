// What a folder's file system takes: its free room and its longest name.
#include <windows.h>

#include "win32/errors.h"
#include "win32/posix_io.h"

#include <cerrno>

#include <sys/statvfs.h>
#include <unistd.h>

using win32::ErrnoSource;
using win32::ErrorFromErrno;

BOOL GetDiskFreeSpaceExA(LPCSTR directory, PULARGE_INTEGER freeBytesAvailable,
                         PULARGE_INTEGER totalBytes, PULARGE_INTEGER totalFreeBytes) {
  struct statvfs info {};
  if (directory == nullptr ||
      win32::RetryOnEintr([&] { return ::statvfs(directory, &info); }) != 0) {
    // The null case is told apart here because statvfs was not called for it, which leaves errno
    // meaningless. Otherwise errno is read before SetLastError runs.
    SetLastError(directory == nullptr ? ERROR_INVALID_PARAMETER
                                      : ErrorFromErrno(errno, ErrnoSource::kFile));
    return FALSE;
  }
  // Block counts are in units of f_frsize, with f_bsize standing in where that is 0. The unit is
  // 64 bits wide so that the products are too: 4096 times 2,000,000 blocks is 8,192,000,000 bytes.
  const std::uint64_t unit = info.f_frsize != 0 ? info.f_frsize : info.f_bsize;
  // f_bavail leaves out blocks reserved for privileged processes, which f_bfree counts, so this
  // figure can be the smaller one.
  if (freeBytesAvailable != nullptr) freeBytesAvailable->QuadPart = unit * info.f_bavail;
  if (totalBytes != nullptr) totalBytes->QuadPart = unit * info.f_blocks;
  if (totalFreeBytes != nullptr) totalFreeBytes->QuadPart = unit * info.f_bfree;
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL GetVolumeInformationA(LPCSTR rootPath, LPSTR volumeName, DWORD volumeNameSize,
                           LPDWORD serialNumber, LPDWORD maximumComponentLength,
                           LPDWORD fileSystemFlags, LPSTR fileSystemName,
                           DWORD fileSystemNameSize) {
  if (rootPath == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // pathconf leaves errno alone for a limit it does not know: none then.
  errno = 0;
  const long longest = ::pathconf(rootPath, _PC_NAME_MAX);
  if (longest < 0 && errno != 0) {
    SetLastError(ErrorFromErrno(errno, ErrnoSource::kFile));
    return FALSE;
  }
  // Names, serial number and flags are not looked up; callers get empty strings and zeros along
  // with success.
  if (volumeName != nullptr && volumeNameSize > 0) volumeName[0] = '\0';
  if (fileSystemName != nullptr && fileSystemNameSize > 0) fileSystemName[0] = '\0';
  if (serialNumber != nullptr) *serialNumber = 0;
  if (fileSystemFlags != nullptr) *fileSystemFlags = 0;
  // A negative result that passed the errno test means no limit, given as MAXDWORD.
  if (maximumComponentLength != nullptr)
    *maximumComponentLength = longest < 0 ? MAXDWORD : static_cast<DWORD>(longest);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

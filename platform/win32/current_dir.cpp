// GetCurrentDirectoryA on getcwd.
#include "win32/errors.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <unistd.h>

DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer) {
  // getcwd needs room for the whole path; grow until it fits.
  std::string path(256, '\0');
  while (::getcwd(path.data(), path.size()) == nullptr) {
    if (errno != ERANGE) {
      SetLastError(win32::ErrorFromErrno(errno, win32::ErrnoSource::kFile));
      return 0;
    }
    path.resize(path.size() * 2);
  }
  path.resize(std::strlen(path.c_str()));

  const auto length = static_cast<DWORD>(path.size());
  if (buffer == nullptr || size <= length) return length + 1;  // the size needed, NUL included
  std::memcpy(buffer, path.c_str(), length + 1);
  return length;
}

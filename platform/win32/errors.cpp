// The thread's last-error code, the one table from errno to Windows codes and
// what the thread's last port open was refused for. See errors.h.
#include "win32/errors.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <grp.h>
#include <netdb.h>
#include <sys/stat.h>

namespace {

thread_local DWORD lastError = ERROR_SUCCESS;

// Why the last port open of this thread failed, for GetCommPermissionGroupA.
struct PermissionDenial {
  bool denied = false;  // the device refused permission (EACCES, EPERM)
  std::string group;    // the group whose members may open it, or ""
};
thread_local PermissionDenial lastDenial;

// The group that owns the device at path when that group may read and write
// it, so that joining it is the remedy; "" otherwise.
std::string AccessGroup(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::string();
  if ((info.st_mode & (S_IRGRP | S_IWGRP)) != (S_IRGRP | S_IWGRP)) return std::string();
  std::vector<char> buffer(1024);
  struct group entry {};
  struct group* found = nullptr;
  int rc;
  while ((rc = ::getgrgid_r(info.st_gid, &entry, buffer.data(), buffer.size(), &found)) == ERANGE) {
    buffer.resize(buffer.size() * 2);
  }
  return rc == 0 && found != nullptr ? std::string(found->gr_name) : std::string();
}

}  // namespace

DWORD GetLastError() {
  return lastError;
}
void SetLastError(DWORD code) {
  lastError = code;
}

BOOL GetCommPermissionGroupA(LPSTR group, DWORD size) {
  if (group != nullptr && size > 0) {
    const std::size_t n = std::min<std::size_t>(lastDenial.group.size(), size - 1);
    std::memcpy(group, lastDenial.group.data(), n);
    group[n] = '\0';
  }
  return lastDenial.denied ? TRUE : FALSE;
}

namespace win32 {

DWORD ErrorFromErrno(int err, ErrnoSource source) {
  if (source == ErrnoSource::kConnect) {
    switch (err) {
      case ECONNREFUSED:
        return WSAECONNREFUSED;
      case ENETUNREACH:
      case EHOSTUNREACH:
      case ENETDOWN:
      case EADDRNOTAVAIL:
        return WSAENETUNREACH;
      case ETIMEDOUT:
        return WSAETIMEDOUT;
      case ECONNRESET:
      case ECONNABORTED:
      case EPIPE:
        return WSAECONNRESET;
      default:
        source = ErrnoSource::kPort;
        break;
    }
  }
  const bool port = source == ErrnoSource::kPort;
  switch (err) {
    case 0:
      return ERROR_SUCCESS;
    case ENOENT:
    case ENXIO:
    case ENODEV:
      return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EBUSY:
    case EWOULDBLOCK:
      return ERROR_ACCESS_DENIED;
    case EBADF:
      return ERROR_INVALID_HANDLE;
    case ENOTTY:
      return ERROR_INVALID_FUNCTION;
    case EISDIR:
      return port ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED;
    case ENOTDIR:
      return port ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return port ? ERROR_GEN_FAILURE : ERROR_DISK_FULL;
    case EEXIST:
      if (source == ErrnoSource::kRename) return ERROR_ALREADY_EXISTS;
      return port ? ERROR_GEN_FAILURE : ERROR_FILE_EXISTS;
    default:
      return ERROR_GEN_FAILURE;
  }
}

DWORD ResolveError(int gaiResult) {
  if (gaiResult == EAI_SYSTEM) return ErrorFromErrno(errno, ErrnoSource::kConnect);
  if (gaiResult == EAI_MEMORY) return ERROR_NOT_ENOUGH_MEMORY;
  return WSAHOST_NOT_FOUND;
}

DWORD PortOpenError(int err, const std::string& path) {
  // Windows' code for a refused permission is the one of a port held by
  // another program; remember which it was, so the user hears of the remedy.
  lastDenial = err == EACCES || err == EPERM ? PermissionDenial{true, AccessGroup(path)}
                                             : PermissionDenial{};
  return ErrorFromErrno(err, ErrnoSource::kPort);
}

void ClearPortOpenError() {
  lastDenial = PermissionDenial{};
}

}  // namespace win32

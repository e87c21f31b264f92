// errno becomes a Windows error code here and nowhere else. The code depends
// a little on what the failed call was working on:
//
//   errno                    file, profile        port
//   0                        ERROR_SUCCESS        ERROR_SUCCESS
//   ENOENT, ENXIO, ENODEV    ERROR_FILE_NOT_FOUND ERROR_FILE_NOT_FOUND
//   EACCES, EPERM            ERROR_ACCESS_DENIED  ERROR_ACCESS_DENIED (a refused permission)
//   EBUSY, EWOULDBLOCK       ERROR_ACCESS_DENIED  ERROR_ACCESS_DENIED (held by another)
//   EBADF                    ERROR_INVALID_HANDLE ERROR_INVALID_HANDLE
//   ENOTTY                   ERROR_INVALID_FUNCTION ERROR_INVALID_FUNCTION
//   EISDIR                   ERROR_ACCESS_DENIED  ERROR_FILE_NOT_FOUND
//   ENOTDIR                  ERROR_PATH_NOT_FOUND ERROR_FILE_NOT_FOUND
//   ENOSPC, EDQUOT, EFBIG    ERROR_DISK_FULL      ERROR_GEN_FAILURE
//   EEXIST                   ERROR_FILE_EXISTS    ERROR_GEN_FAILURE
//                            (a rename: ERROR_ALREADY_EXISTS)
//   anything else            ERROR_GEN_FAILURE    ERROR_GEN_FAILURE
//
// A network port's connect (ErrnoSource::kConnect) has codes of its own:
//   ECONNREFUSED             WSAECONNREFUSED
//   ENETUNREACH, EHOSTUNREACH, ENETDOWN, EADDRNOTAVAIL  WSAENETUNREACH
//   ETIMEDOUT                WSAETIMEDOUT
//   ECONNRESET, EPIPE, ECONNABORTED  WSAECONNRESET
//   anything else            as for a port
// and a name that does not resolve is WSAHOST_NOT_FOUND (ResolveError).
//
// A port name resolves to a device or to nothing: a directory, or a path
// through a file, is a port that does not exist. A settings file is a file
// written whole, so its calls give what the file calls give. A rename gives
// what the file calls give, except that a name already taken is
// ERROR_ALREADY_EXISTS, as MoveFileA reports it.
#pragma once

#include <windows.h>

#include <string>

namespace win32 {

// What the failed system call was working on.
enum class ErrnoSource { kFile, kPort, kProfile, kRename, kConnect };

// The code for errno err from a call on that kind of object.
DWORD ErrorFromErrno(int err, ErrnoSource source);

// The code for a getaddrinfo() result other than 0: WSAHOST_NOT_FOUND for a
// name that does not resolve (or whose lookup failed), EAI_SYSTEM through
// ErrorFromErrno(errno, kConnect).
DWORD ResolveError(int gaiResult);

// The code for a failed open of a serial device at path: ErrorFromErrno(err,
// kPort), and the thread's answer to GetCommPermissionGroupA is set anew: a
// device that refused permission (EACCES, EPERM) with the group that may open
// it, anything else (EBUSY, EWOULDBLOCK: held by another program) as no
// refused permission.
DWORD PortOpenError(int err, const std::string& path);

// Forgets why the thread's last port open failed: a new one is under way.
void ClearPortOpenError();

}  // namespace win32

// The Windows calls the terminal makes, with their Windows names and meanings,
// implemented on Linux. The system code includes this header as <windows.h>;
// nothing outside platform/ sees termios, file descriptors or Qt's caret and
// message-box plumbing.
//
// Summary
//   Errors      GetLastError, SetLastError: one thread-local code. errno becomes a
//               code in exactly one place (ErrorFromErrno, win32/errors.h, with the
//               table of which errno gives which code for files, ports and profiles).
//   Time        GetTickCount, GetLocalTime.
//   Handles     CloseHandle on every handle kind (serial device, file).
//   Comm        CreateFileA on "COM1".."COM9" (or a name mapped by SetCommPortMapA or
//               SetCommPortPathA), GetCommPortPathA, GetCommPermissionGroupA, SetupComm,
//               SetCommTimeouts, BuildCommDCBA, SetCommState, GetCommState,
//               EscapeCommFunction, GetCommModemStatus, ClearCommError, ReadFile, WriteFile.
//   Files       CreateFileA on any other path, GetFileSize, SetFilePointer, ReadFile,
//               WriteFile, GetFileAttributesA, MoveFileA, DeleteFileA,
//               GetDiskFreeSpaceExA, GetVolumeInformationA.
//   Profiles    GetPrivateProfileStringA, GetPrivateProfileIntA,
//               GetPrivateProfileSectionA, WritePrivateProfileStringA,
//               WritePrivateProfileSectionA, GetCurrentDirectoryA.
//   User        CreateCaret, DestroyCaret, SetCaretPos, ShowCaret, HideCaret,
//               RestartCaretBlink, MessageBeep, MessageBoxA, Sleep, GetTextMetricsA.
//
// Contracts are stated at each declaration. A call that fails sets the thread's
// last-error code and leaves its out-parameters as documented; no call throws.
#pragma once

#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------- basic types
typedef std::uint32_t DWORD;
typedef std::uint16_t WORD;
typedef std::uint8_t BYTE;
typedef int BOOL;
typedef unsigned int UINT;
typedef std::int32_t LONG;
typedef LONG* PLONG;
typedef DWORD* LPDWORD;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef void* HANDLE;
typedef struct HWND__* HWND;
typedef struct HDC__* HDC;
typedef struct HBITMAP__* HBITMAP;
typedef struct OVERLAPPED* LPOVERLAPPED;
typedef struct SECURITY_ATTRIBUTES* LPSECURITY_ATTRIBUTES;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
#define WINAPI

#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1)))
#define MAXDWORD 0xFFFFFFFFu
#define MAX_PATH 260

// ---------------------------------------------------------------- error codes
#define ERROR_SUCCESS 0
#define ERROR_INVALID_FUNCTION 1
#define ERROR_FILE_NOT_FOUND 2
#define ERROR_PATH_NOT_FOUND 3
#define ERROR_TOO_MANY_OPEN_FILES 4
#define ERROR_ACCESS_DENIED 5
#define ERROR_INVALID_HANDLE 6
#define ERROR_NOT_ENOUGH_MEMORY 8
#define ERROR_WRITE_FAULT 29
#define ERROR_READ_FAULT 30
#define ERROR_GEN_FAILURE 31
#define ERROR_HANDLE_EOF 38
#define ERROR_HANDLE_DISK_FULL 39
#define ERROR_FILE_EXISTS 80
#define ERROR_INVALID_PARAMETER 87
#define ERROR_DISK_FULL 112
#define ERROR_INSUFFICIENT_BUFFER 122
#define ERROR_NEGATIVE_SEEK 131
#define ERROR_ALREADY_EXISTS 183
#define ERROR_DEVICE_NOT_CONNECTED 1167
// A network port's server does not offer serial-port control (it refused the
// telnet COM-PORT-OPTION).
#define ERROR_NOT_SUPPORTED 50
// A network port's server answered the telnet negotiation with a
// subnegotiation that is not well formed.
#define ERROR_BAD_NET_RESP 58
// Connecting a network port: the socket errors' codes.
#define WSAENETUNREACH 10051     // no route to the network or host
#define WSAECONNRESET 10054      // the server closed the connection
#define WSAETIMEDOUT 10060       // no answer within the connect time
#define WSAECONNREFUSED 10061    // nothing listens on that port
#define WSAHOST_NOT_FOUND 11001  // the name does not resolve

DWORD GetLastError();
void SetLastError(DWORD code);

// Milliseconds on a clock that never goes back, from an arbitrary start; it
// wraps after 49.7 days, so only differences mean anything. Tests replace the
// clock through win32/tick_count.h.
DWORD GetTickCount();

struct SYSTEMTIME {
  WORD wYear;
  WORD wMonth;      // 1..12
  WORD wDayOfWeek;  // 0 Sunday .. 6 Saturday
  WORD wDay;
  WORD wHour;
  WORD wMinute;
  WORD wSecond;
  WORD wMilliseconds;
};
typedef SYSTEMTIME* LPSYSTEMTIME;

// The local date and time, to the millisecond: the real-time clock in the
// time zone of the process (localtime_r). It may jump when the clock is set;
// GetTickCount measures spans. Tests replace it through win32/local_time.h.
void GetLocalTime(LPSYSTEMTIME time);

// ---------------------------------------------------------------- files and devices
#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define FILE_SHARE_READ 0x00000001u
#define FILE_SHARE_WRITE 0x00000002u
#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define FILE_ATTRIBUTE_READONLY 0x00000001u
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010u
#define FILE_ATTRIBUTE_NORMAL 0x00000080u
#define INVALID_FILE_ATTRIBUTES 0xFFFFFFFFu
#define INVALID_FILE_SIZE 0xFFFFFFFFu
#define INVALID_SET_FILE_POINTER 0xFFFFFFFFu
#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2

// Opens a serial port or a file.
//
// Serial ports: a name "COM1".."COM9" resolves to /dev/ttyS0../dev/ttyS8 unless
// SetCommPortMapA mapped it to another device path. In the device namespace,
// "\\.\" followed by a port name, only those names resolve: anything else
// there ("\\.\COM10", "\\.\data", "\\.\../x") fails with
// ERROR_FILE_NOT_FOUND. A plain name that the map does not hold is not a port
// (see files below), except that a name of the form "COM" + digits that is
// neither "COM1".."COM9" nor mapped fails with ERROR_FILE_NOT_FOUND: a port name
// never opens an arbitrary file. Share mode 0 is exclusive:
// open(O_RDWR|O_NOCTTY|O_NONBLOCK), flock(LOCK_EX|LOCK_NB), TIOCEXCL. A port held
// by another program fails with ERROR_ACCESS_DENIED, and so does a device that
// refuses the user permission (EACCES, EPERM); GetCommPermissionGroupA tells
// the two apart. While the handle is open, a reader thread moves what the
// device delivers into the handle's input queue (1 MiB), so nothing waits on
// the caller's poll.
//
// A device that goes away (a hang-up or I/O error: a USB adapter unplugged, a
// pseudo-terminal's master closed) leaves the handle open but detached: see
// ClearCommError. The reader thread looks at the same path every 250 ms and
// attaches what it finds there only when it is a terminal device of the same
// driver (major number) that the first open would accept and that takes the
// last line settings; a pseudo-terminal is never attached again, since its
// number goes to the next session that asks for one: that handle stays
// detached until it is closed, and a new CreateFileA opens whatever the path
// then leads to.
//
// Files: open/creat on the path. A handle with GENERIC_WRITE takes
// flock(LOCK_EX|LOCK_NB), a read-only one flock(LOCK_SH|LOCK_NB), so a file
// being written cannot be opened by another program that keeps these locks, and
// the reverse; a conflict fails with ERROR_ACCESS_DENIED. CREATE_ALWAYS empties
// the file only after its lock is held. Devices (/dev/null, /dev/full) open
// without a lock; a directory or a FIFO fails with ERROR_ACCESS_DENIED at once.
//
// At most 4096 handles are open at once; one more fails with
// ERROR_TOO_MANY_OPEN_FILES. Returns INVALID_HANDLE_VALUE on failure with the
// last-error code set.
HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                   DWORD disposition, DWORD flags, HANDLE templateFile);

// Closes any handle. Ports: the reader thread stops, the device gets back the
// termios it had before CreateFileA opened it (or, for a device that took a
// vanished one's place, before it was attached), the exclusive flag and the
// lock are dropped and the descriptor closed; this always succeeds unless a
// test device scripted a failure, which keeps the handle open and usable.
// Files: when close() reports an error (data may not have reached the file)
// the result is FALSE with the mapped errno and the handle stays in the table
// with its descriptor released; a second CloseHandle then succeeds. FALSE with
// ERROR_INVALID_HANDLE for an unknown handle.
BOOL CloseHandle(HANDLE handle);

// Serial: takes up to n bytes from the input queue and never waits
// (ReadIntervalTimeout MAXDWORD); *read may be 0. Files: read(); 0 bytes at the
// end of the file is success with *read 0.
BOOL ReadFile(HANDLE handle, LPVOID buffer, DWORD n, LPDWORD read, LPOVERLAPPED overlapped);

// Serial: writes within Multiplier x n + Constant ms (poll on the non-blocking
// descriptor) and reports what was written; a short count is success. A
// detached port fails with ERROR_DEVICE_NOT_CONNECTED and *written 0. Files:
// write() until done; a full file system fails (ERROR_DISK_FULL) with *written
// holding what did reach the file.
BOOL WriteFile(HANDLE handle, LPCVOID buffer, DWORD n, LPDWORD written, LPOVERLAPPED overlapped);

// Low 32 bits of the size; the high part into *high when given.
// INVALID_FILE_SIZE with the last-error code set on failure.
DWORD GetFileSize(HANDLE handle, LPDWORD high);

// Moves the pointer by distance (a signed 64-bit move when distanceHigh is
// given, its high part in *distanceHigh) from FILE_BEGIN, FILE_CURRENT or
// FILE_END; returns the low 32 bits of the new position and puts the high part
// into *distanceHigh. On failure INVALID_SET_FILE_POINTER, the pointer
// unmoved: a position before the start fails with ERROR_NEGATIVE_SEEK;
// without distanceHigh a position of 0xFFFFFFFF or more fails with
// ERROR_INVALID_PARAMETER (its low part could not be told from the failure
// value); an unknown method with ERROR_INVALID_PARAMETER. The last-error code is
// ERROR_SUCCESS after a success, so a position whose low part is 0xFFFFFFFF is
// told apart by it.
DWORD SetFilePointer(HANDLE handle, LONG distance, PLONG distanceHigh, DWORD method);

// INVALID_FILE_ATTRIBUTES when nothing exists at the path.
DWORD GetFileAttributesA(LPCSTR path);

// Gives a file (or a directory) a new name, in the same file system; never
// replaces what is there: a new name already taken, by anything (a file, a
// directory, a symbolic link, a dangling one too), fails with
// ERROR_ALREADY_EXISTS and both names stay as they were. renameat2 with
// RENAME_NOREPLACE; on a file system without it, link() then unlink() of the
// old name, which refuses a taken name the same way (a directory cannot be
// renamed there: ERROR_ACCESS_DENIED). Other failures: the mapped errno (a
// missing old name ERROR_FILE_NOT_FOUND, a missing folder
// ERROR_PATH_NOT_FOUND or ERROR_FILE_NOT_FOUND, another file system
// ERROR_GEN_FAILURE).
BOOL MoveFileA(LPCSTR existingName, LPCSTR newName);
#define MoveFile MoveFileA

// Removes a file's name (unlink). A directory is refused with
// ERROR_ACCESS_DENIED, nothing at the path is ERROR_FILE_NOT_FOUND; a symbolic
// link is removed itself, never what it leads to.
BOOL DeleteFileA(LPCSTR name);
#define DeleteFile DeleteFileA

// The room in a folder's file system (statvfs): *freeBytesAvailable what this
// user may still write (f_bavail blocks), *totalBytes and *totalFreeBytes
// (f_blocks, f_bfree) when given. Any folder will do, not only a volume's
// root. The mapped errno on failure (nothing there: ERROR_FILE_NOT_FOUND).
union ULARGE_INTEGER {
  struct {
    DWORD LowPart;
    DWORD HighPart;
  } u;
  std::uint64_t QuadPart;
};
typedef ULARGE_INTEGER* PULARGE_INTEGER;
BOOL GetDiskFreeSpaceExA(LPCSTR directory, PULARGE_INTEGER freeBytesAvailable,
                         PULARGE_INTEGER totalBytes, PULARGE_INTEGER totalFreeBytes);

// What the file system of a folder takes. Only *maximumComponentLength is
// filled in, with the longest name a file in that folder may have, in bytes
// (pathconf _PC_NAME_MAX, 255 on most Linux file systems); the volume's name
// and file system's name come back empty, serial number and flags 0. Any
// folder will do, not only a volume's root. The mapped errno on failure.
BOOL GetVolumeInformationA(LPCSTR rootPath, LPSTR volumeName, DWORD volumeNameSize,
                           LPDWORD serialNumber, LPDWORD maximumComponentLength,
                           LPDWORD fileSystemFlags, LPSTR fileSystemName, DWORD fileSystemNameSize);

// ---------------------------------------------------------------- communications
#define NOPARITY 0
#define ODDPARITY 1
#define EVENPARITY 2
#define MARKPARITY 3
#define SPACEPARITY 4
#define ONESTOPBIT 0
#define ONE5STOPBITS 1
#define TWOSTOPBITS 2
#define DTR_CONTROL_DISABLE 0
#define DTR_CONTROL_ENABLE 1
#define DTR_CONTROL_HANDSHAKE 2
#define RTS_CONTROL_DISABLE 0
#define RTS_CONTROL_ENABLE 1
#define RTS_CONTROL_HANDSHAKE 2
#define RTS_CONTROL_TOGGLE 3

#define SETXOFF 1
#define SETXON 2
#define SETRTS 3
#define CLRRTS 4
#define SETDTR 5
#define CLRDTR 6
#define SETBREAK 8
#define CLRBREAK 9

#define MS_CTS_ON 0x0010u
#define MS_DSR_ON 0x0020u
#define MS_RING_ON 0x0040u
#define MS_RLSD_ON 0x0080u

#define CE_IOE 0x0400u  // ClearCommError: the device behind the port is gone

struct DCB {
  DWORD DCBlength;
  DWORD BaudRate;
  DWORD fBinary : 1;
  DWORD fParity : 1;
  DWORD fOutxCtsFlow : 1;
  DWORD fOutxDsrFlow : 1;
  DWORD fDtrControl : 2;
  DWORD fDsrSensitivity : 1;
  DWORD fTXContinueOnXoff : 1;
  DWORD fOutX : 1;
  DWORD fInX : 1;
  DWORD fErrorChar : 1;
  DWORD fNull : 1;
  DWORD fRtsControl : 2;
  DWORD fAbortOnError : 1;
  DWORD fDummy2 : 17;
  WORD wReserved;
  WORD XonLim;
  WORD XoffLim;
  BYTE ByteSize;
  BYTE Parity;
  BYTE StopBits;
  char XonChar;
  char XoffChar;
  char ErrorChar;
  char EofChar;
  char EvtChar;
  WORD wReserved1;
};
typedef DCB* LPDCB;

struct COMMTIMEOUTS {
  DWORD ReadIntervalTimeout;
  DWORD ReadTotalTimeoutMultiplier;
  DWORD ReadTotalTimeoutConstant;
  DWORD WriteTotalTimeoutMultiplier;
  DWORD WriteTotalTimeoutConstant;
};
typedef COMMTIMEOUTS* LPCOMMTIMEOUTS;

struct COMSTAT {
  DWORD fCtsHold : 1;
  DWORD fDsrHold : 1;
  DWORD fRlsdHold : 1;
  DWORD fXoffHold : 1;
  DWORD fXoffSent : 1;
  DWORD fEof : 1;
  DWORD fTxim : 1;
  DWORD fReserved : 25;
  DWORD cbInQue;
  DWORD cbOutQue;
};
typedef COMSTAT* LPCOMSTAT;

// Hands the "PORTS" section of the settings file to the platform: the
// key=value strings as GetPrivateProfileSectionA returns them, each ended by a
// NUL, the list ended by a second NUL (nullptr or "" clears the map). Keys are
// port names compared without case, values device paths. Replaces the whole map.
// Linux only; the Windows build has no such call and needs none.
void SetCommPortMapA(LPCSTR pairs);

// Maps one port name (compared without case) to a device path in the map of
// SetCommPortMapA, replacing what the name led to, until the next
// SetCommPortMapA. The path is opened only as a port, like every mapped path.
// Blanks around name and path are dropped, as the "PORTS" section reads them.
// FALSE with ERROR_INVALID_PARAMETER, and the map unchanged, for a missing or
// empty name or path, a name with '=' or either with a line break: the map
// holds only what the "PORTS" section could hold. Linux only, like
// SetCommPortMapA.
BOOL SetCommPortPathA(LPCSTR name, LPCSTR path);

// The device path CreateFileA would open for a port name (mapped, or
// /dev/ttyS0../dev/ttyS8 for "COM1".."COM9"), cut to size - 1 characters plus
// NUL. Returns the characters copied; 0 with ERROR_FILE_NOT_FOUND, and ""
// written, for a name that leads to no device. Linux only, like
// SetCommPortMapA.
DWORD GetCommPortPathA(LPCSTR name, LPSTR path, DWORD size);

// Why the calling thread's last CreateFileA on a port name failed with
// ERROR_ACCESS_DENIED, which stands both for a port held by another program
// and for a device the user may not open. TRUE when the device refused
// permission (EACCES, EPERM); group then receives the name of the group that
// owns the device when its members may read and write it (typically
// "dialout"), else "". FALSE, group "", when that open succeeded or failed for
// any other reason, a port held by another program included. The group is cut
// to size - 1 characters plus NUL; nothing is written when size is 0. Every
// CreateFileA on a port name sets the answer anew; files leave it alone.
// Linux only, like SetCommPortMapA.
BOOL GetCommPermissionGroupA(LPSTR group, DWORD size);

// The input queue keeps at least inQueue bytes (the platform keeps 1 MiB).
BOOL SetupComm(HANDLE handle, DWORD inQueue, DWORD outQueue);
BOOL SetCommTimeouts(HANDLE handle, LPCOMMTIMEOUTS timeouts);
BOOL GetCommTimeouts(HANDLE handle, LPCOMMTIMEOUTS timeouts);

// Parses "COM2:96,N,8,1": an optional port prefix ending in ':', then rate,
// parity (N, O, E, M, S, any case), data bits (5..8), stop bits (1, 1.5, 2);
// blanks around the fields are ignored and the fields after the rate may be
// left off at the end. Two-digit rates 11, 15,
// 30, 60, 12, 24, 48, 96, 19 stand for 110..19200; a longer number for itself.
// Fills BaudRate, fBinary (1), fParity, ByteSize, Parity, StopBits and leaves
// the other members as they were. FALSE with ERROR_INVALID_PARAMETER when the
// text does not parse (the DCB then holds what was parsed so far).
BOOL BuildCommDCBA(LPCSTR mode, LPDCB dcb);
#define BuildCommDCB BuildCommDCBA

// Applies the DCB: raw mode, ByteSize data bits (5..8), parity (MARKPARITY and
// SPACEPARITY through CMSPAR) and stop bits as given, CREAD, CLOCAL, the exact
// BaudRate through termios2 (the classic speed code for a standard rate,
// BOTHER for any other); fOutxCtsFlow 1 -> CRTSCTS; fOutX 1 -> IXON (an XOFF
// received holds the output until XON), fInX 1 -> IXOFF (XOFF and XON sent as
// the input fills and drains), with the standard XON 0x11 and XOFF 0x13. The
// DCB is kept as given for GetCommState. BaudRate 0, ByteSize outside 5..8,
// Parity above 4, StopBits above TWOSTOPBITS and ONE5STOPBITS with other than
// 5 data bits fail with ERROR_INVALID_PARAMETER and leave the line as it was.
// So does a setting the device does not take, as read back from the kernel
// after the change: other data bits, parity or stop bits (a USB adapter
// without 5 data bits or mark parity), or a rate more than 2 % from BaudRate
// (one the driver replaced by another); the line is then put back as it ran
// before the call, and GetCommState still gives the DCB of the last success. A
// pseudo-terminal takes every setting (it always runs 8 data bits without
// parity, whatever its termios are given: those two are not compared there).
// A detached port fails with ERROR_DEVICE_NOT_CONNECTED and keeps the settings
// it had for the device that takes its place, XON/XOFF included.
BOOL SetCommState(HANDLE handle, LPDCB dcb);
BOOL GetCommState(HANDLE handle, LPDCB dcb);

// SETDTR/CLRDTR/SETRTS/CLRRTS via TIOCMBIS/TIOCMBIC. A device without modem
// lines (a pseudo-terminal) refuses: FALSE with ERROR_INVALID_FUNCTION.
// SETXOFF/SETXON hold and release the output as a received XOFF/XON would
// (TCXONC). SETBREAK holds the line in break (TIOCSBRK) until CLRBREAK
// (TIOCCBRK); the call returns at once, so whoever sets a break times its end,
// and CloseHandle ends a break still held. A pseudo-terminal takes both and
// nothing reaches its other end (it has no line to hold in break); a USB
// adapter whose driver cannot send a break refuses (ENOTTY:
// ERROR_INVALID_FUNCTION). An
// unknown function fails with ERROR_INVALID_PARAMETER. A detached port fails
// with ERROR_DEVICE_NOT_CONNECTED.
BOOL EscapeCommFunction(HANDLE handle, DWORD function);

// TIOCMGET: CTS -> MS_CTS_ON, DSR -> MS_DSR_ON, RI -> MS_RING_ON, CD -> MS_RLSD_ON.
// *status is 0 after any failure. A pseudo-terminal reads all lines off: FALSE
// with ERROR_INVALID_FUNCTION; a device that refused TIOCMGET so is not asked
// again (until another device takes a vanished one's place). A detached port:
// FALSE with ERROR_DEVICE_NOT_CONNECTED. Instead of calling this at every
// poll, a caller can have the port tell it of changes of DSR, CTS and DCD
// (NotifyCommModemChange, win32/comm_device.h): a device with modem lines waits
// for them on a thread of its own (TIOCMIWAIT); a pseudo-terminal, whose lines
// never change, takes the hook and never calls it; one that cannot tell (an
// adapter whose driver lacks the request) says so there.
BOOL GetCommModemStatus(HANDLE handle, LPDWORD status);

// cbInQue from the platform's input queue, cbOutQue from TIOCOUTQ (0 while
// detached; once TIOCOUTQ gave 0, 0 without asking until the next write).
// *errors (when given) is CE_IOE while the port is detached (its device went
// away and nothing has taken its place), else 0: line errors are not tracked.
// The call succeeds while detached, so what was queued before the device went
// away stays readable with ReadFile.
BOOL ClearCommError(HANDLE handle, LPDWORD errors, LPCOMSTAT stat);

// What kind of line a port is and how its connection stands. A device path
// ("COM3=/dev/ttyUSB0") is COMMLINK_LOCAL and always COMMLINK_OPEN (a device
// that went away shows in ClearCommError). A [PORTS] value
// "rfc2217://HOST:PORT" or "tcp://HOST:PORT" opens a network port: CreateFileA
// returns at once and the port connects on a thread of its own, so the state
// starts COMMLINK_CONNECTING and becomes COMMLINK_OPEN, or COMMLINK_FAILED
// with Error saying why (WSAECONNREFUSED, WSAHOST_NOT_FOUND, WSAENETUNREACH,
// WSAETIMEDOUT after 10 s, WSAECONNRESET for a server that closed at once,
// ERROR_NOT_SUPPORTED for one without serial-port control); a failed port
// stays failed until closed. A connection lost after it was open is
// COMMLINK_DISCONNECTED (ClearCommError then reports CE_IOE) and is tried
// again every 2 s, to the same host and port, with the last line settings,
// DTR and RTS sent again; a connect that fails then (also with the errors
// above) keeps it COMMLINK_DISCONNECTED and tried again. ERROR_BAD_NET_RESP:
// the server's negotiation was not well formed. Linux only, like
// SetCommPortMapA.
//
// SetCommState on an open rfc2217 port sends the change and returns without
// waiting for the server; Unconfirmed counts the changes whose answers are
// still to come, Refusals the changes the server refused since the port
// opened (a count that only rises: a caller that polls sees each refusal
// once). GetCommConfirm tells what the far port runs and what was refused.
// Both are 0 for other ports.
#define COMMLINK_LOCAL 0
#define COMMLINK_TCP 1
#define COMMLINK_RFC2217 2
#define COMMLINK_OPEN 0
#define COMMLINK_CONNECTING 1
#define COMMLINK_FAILED 2
#define COMMLINK_DISCONNECTED 3
struct COMMLINK {
  DWORD Kind;
  DWORD State;
  DWORD Error;  // ERROR_SUCCESS unless State is COMMLINK_FAILED
  DWORD Unconfirmed;
  DWORD Refusals;
};
BOOL GetCommLink(HANDLE handle, COMMLINK* link);

// The line settings a port runs, as far as its far end confirmed them. A
// local port runs what SetCommState took (the call fails when the device does
// not take it): Known, Confirmed its DCB. An rfc2217 port runs what its
// server last confirmed (Known FALSE until it has, after each connect);
// a refused change is counted in Refusals, with the DCB asked for in Refused
// and the COMMFIELD_ bits of what the server refused (or did not answer) in
// RefusedFields; the server's port is then sent back to Confirmed. A tcp port
// confirms nothing: Known FALSE.
#define COMMFIELD_RATE 0x01
#define COMMFIELD_DATABITS 0x02
#define COMMFIELD_PARITY 0x04
#define COMMFIELD_STOPBITS 0x08
#define COMMFIELD_FLOW 0x10
struct COMMCONFIRM {
  BOOL Known;
  DCB Confirmed;
  DWORD Refusals;
  DWORD RefusedFields;
  DCB Refused;
};
BOOL GetCommConfirm(HANDLE handle, COMMCONFIRM* confirm);

// ---------------------------------------------------------------- profiles
// Windows' rules: section and key names compared without case, blanks around
// keys and values ignored, the first match wins, a missing file, section or key
// gives the default, the result cut to size - 1 characters plus NUL. Returns the
// number of characters copied (without the NUL). Quotes around a value are
// removed when they enclose it. A null section lists the section names, a null
// key the keys of the section, each NUL-ended and the list ended by a second NUL
// (a list cut to the buffer returns size - 2).
DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR out,
                               DWORD size, LPCSTR file);

// An optional sign and decimal digits after leading blanks; no digits reads 0.
// A missing file, section or key, or an empty value, gives the default. Digits past the 32-bit
// range wrap like the Windows call.
UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, int defaultValue, LPCSTR file);

// The section's lines "key=value" (blanks around key and value removed), each
// ended by NUL, the list by a second NUL. Comment lines (;) are skipped. Unlike
// GetPrivateProfileStringA it keeps quotes: each value reads exactly as written
// after "=", so a value that is itself quoted text (F2="ver\r") stays whole.
// A list cut to the buffer returns size - 2, as the key list does.
DWORD GetPrivateProfileSectionA(LPCSTR section, LPSTR out, DWORD size, LPCSTR file);

// Changes only its own line, or adds the key (after the last key of its
// section), the section (at the end of the file) or the file. Every other line
// is kept byte for byte. Writes a temporary file beside it and renames it over
// the old one (a symbolic link is followed and kept). A null value deletes the
// key; a null key deletes the section. A section, key or value with a line
// break, a section with ']' or a key with '=' is refused with
// ERROR_INVALID_PARAMETER and nothing is written.
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file);

// Replaces the lines of a section (its entries and comments, not the blank
// lines that end it) with entries: "key=value" strings, each NUL-ended, the
// list ended by a second NUL ("" leaves the section empty). A missing section
// is added at the end of the file, a missing file created. Every other line is
// kept byte for byte, and the file is replaced as WritePrivateProfileStringA
// does. A section with a line break or ']', or an entry that is blank, has a
// line break or starts with '[' or ';', is refused with
// ERROR_INVALID_PARAMETER and nothing is written.
BOOL WritePrivateProfileSectionA(LPCSTR section, LPCSTR entries, LPCSTR file);

// getcwd; returns the length without the NUL, or the size needed (with the NUL)
// when the buffer is too small, or 0 on failure.
DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer);

// ---------------------------------------------------------------- user interface
#define MB_OK 0x00000000u
#define MB_ICONHAND 0x00000010u
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONEXCLAMATION 0x00000030u
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONINFORMATION 0x00000040u
#define MB_TASKMODAL 0x00002000u
#define IDOK 1

// One caret for the thread. Created hidden; HideCaret counts, ShowCaret undoes
// one hide and does nothing on a visible caret; every call without a caret (or
// for another window) does nothing and returns FALSE. It blinks at the
// desktop's cursor flash time (a flash time of 0: no blinking) and is drawn as
// an inverted bar over the window. Like the text metrics below, the calls go
// through the UI host (win32/ui_host.h); the beep, the box and Sleep go
// through the service host (win32/service_host.h), which needs no desktop:
// without one, a beep is dropped and a box's text goes to standard error.
//
// The blink stops, the caret lit, 10 s after the caret was created, moved to
// another place or restarted by RestartCaretBlink (the desktop's cursor-blink
// timeout), and while its window is not the active one; the window becoming
// active again restarts it.
BOOL CreateCaret(HWND window, HBITMAP bitmap, int width, int height);
BOOL DestroyCaret();
BOOL SetCaretPos(int x, int y);
BOOL ShowCaret(HWND window);
BOOL HideCaret(HWND window);
// Input or output just happened at the caret: it blinks again from its lit
// phase, for another 10 s.
BOOL RestartCaretBlink();

// Plays the desktop bell and returns at once.
BOOL MessageBeep(UINT type);

// A modal box with the flag's icon and one OK button; "\n\r" shows as one line
// break. The text is shown as given. Returns IDOK.
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT flags);
#define MessageBox MessageBoxA

// Suspends the calling thread.
void Sleep(DWORD milliseconds);

struct TEXTMETRICA {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
};
typedef TEXTMETRICA TEXTMETRIC;
typedef TEXTMETRICA* LPTEXTMETRICA;

// Metrics of the font selected into the device context (see platform/vcl's
// canvas): height, ascent, descent, leading and average character width from
// QFontMetrics. FALSE for a null context (ERROR_INVALID_PARAMETER) or a font
// the UI host cannot measure (ERROR_GEN_FAILURE).
BOOL GetTextMetricsA(HDC dc, LPTEXTMETRICA metrics);
#define GetTextMetrics GetTextMetricsA

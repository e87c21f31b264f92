// The serial device on a Linux terminal device (a serial port or a
// pseudo-terminal slave), behind the CommDevice interface.
//
// While open, a reader thread moves what the device delivers into the input
// queue of QueuedDevice (queued_device.h), which this device shares with the
// network devices. It sleeps in poll() on the descriptor and a wake-up eventfd, and reads as
// much as the kernel holds and the queue has room for, straight into the
// queue. When the queue is full it stops reading, so the kernel's buffer fills
// and, with CRTSCTS, the kernel drops RTS: nothing is dropped. It is woken
// again once 64 KiB are free, not for every byte taken. On a hang-up or I/O
// error it closes the descriptor and the device is detached: Status reports
// CE_IOE, writes, line settings and modem calls fail with
// ERROR_DEVICE_NOT_CONNECTED, and what was queued stays readable. Every 250 ms
// it then looks at the same path and takes what is there in the vanished
// device's place only as ReopenInPlaceOf allows: a pseudo-terminal is never
// replaced, so it stays detached until the handle is closed.
//
// Threads. The caller's calls come from one thread at a time (the window's).
// The queue is a single-producer, single-consumer ring (input_ring.h): the
// reader thread publishes what it read, the caller's Read takes it, and
// neither waits for the other. A ReadFile of one byte takes it in line from a
// span of bytes known to be queued, a copy and a comparison, with no lock, no
// atomic operation and no system call; the reader learns what was taken at
// the end of the span (64 KiB at most) and at every Status. Only Setup, which
// may move the queue into a larger ring, shares a mutex with the reader's
// reads. A reader that stopped on a full queue is woken by the caller's Read
// or Status once 64 KiB are free. The descriptor is replaced only by the
// reader thread, under a second mutex that the caller's device calls hold
// while they use it. The hook of NotifyArrival runs on the reader thread when
// it puts bytes into the empty queue, under a third mutex that NotifyArrival
// holds too, so a hook replaced is never running; a detach calls it as well.
//
// Modem lines. A device with modem lines (TIOCMGET works) has a second
// thread while it is attached, a ModemWatch (modem_watch.h) that waits in
// TIOCMIWAIT and hands each reading to the ModemNotice (modem_notice.h) behind
// NotifyModemChange; it is stopped before the descriptor is closed, at a
// detach and at Close. A pseudo-terminal has no modem lines and never will:
// NotifyModemChange keeps its hook, which no change ever calls. Another device
// without modem lines, or one whose driver refuses TIOCMIWAIT (some USB
// adapters), cannot tell of changes: NotifyModemChange then returns false.
#pragma once

#include "win32/comm_device.h"

#include <memory>
#include <string>

namespace win32 {

// Opens path through OpenPortDescriptor, keeps the line's termios as it was
// (SaveLine), puts the line in raw mode (keeping its rate) and starts the
// reader thread. nullptr with *error set on failure. Close gives the device its
// kept termios back before it lets go of it (RestoreLine); a device that takes
// a vanished one's place is given back what it had when it was attached.
std::unique_ptr<CommDevice> OpenTermiosDevice(const std::string& path, DWORD* error);

// Line settings in the terms the kernel takes them (termios2_lines.cpp, kept
// apart because <asm/termbits.h> clashes with <termios.h>).
struct LineSettings {
  DWORD baudRate = 0;     // 0 keeps the current rate
  int byteSize = 8;       // 5..8
  int parity = NOPARITY;  // NOPARITY, ODDPARITY, EVENPARITY, MARKPARITY, SPACEPARITY
  bool twoStopBits = false;
  bool ctsFlow = false;    // CRTSCTS
  bool xonOutput = false;  // IXON: an XOFF received holds the output until XON
  bool xonInput = false;   // IXOFF: the kernel sends XOFF and XON as its input fills and drains
};

// What ApplyLineSettings returns when the device did not take the settings.
constexpr int kLineRefused = -1;

// TCGETS2, then raw mode (no echo, no canonical input, no signals, no CR/LF
// translation, no output processing, VMIN 0, VTIME 0), CREAD, CLOCAL, the data
// bits, parity (mark and space through CMSPAR) and stop bits, CRTSCTS, IXON and
// IXOFF as asked with VSTART 0x11 and VSTOP 0x13, and the exact rate through
// BOTHER in c_ispeed and c_ospeed; TCSETS2, and TCGETS2 again to see what the
// device took (LineTaken, line_check.h). A device that refused the request
// (EINVAL) or took other data bits, parity, stop bits or a rate more than 2 %
// off is put back as it was: kLineRefused. fixedFraming: the device always runs
// 8 data bits without parity whatever it is given (a pseudo-terminal), so those
// are not compared. Returns 0, kLineRefused or the errno.
int ApplyLineSettings(int fd, const LineSettings& settings, bool fixedFraming);

// A line's termios, whole, as TCGETS2 read it (kept as bytes: the kernel's
// struct termios2 cannot share a file with <termios.h>).
struct SavedLine {
  alignas(8) unsigned char termios[64] = {};
};

// TCGETS2 into *saved. Returns 0 or the errno.
int SaveLine(int fd, SavedLine* saved);
// TCSETS2 of what SaveLine kept: at once, bytes still in the output queue go
// out under the restored settings. Returns 0 or the errno.
int RestoreLine(int fd, const SavedLine& saved);

// ioctl(fd, request, argument), repeated while interrupted (EINTR). Returns
// 0 or the errno.
int IoctlRetrying(int fd, unsigned long request, void* argument);

// Suspends (true) or resumes (false) output like an XOFF/XON received
// (TCXONC). Returns 0 or the errno.
int SuspendOutput(int fd, bool suspend);

// What a device path leads to, as far as taking a vanished device's place
// goes (device_kind.cpp).
struct DeviceKind {
  bool characterDevice = false;
  unsigned major = 0;           // the driver's major number
  bool pseudoTerminal = false;  // on devpts, or a pseudo-terminal major
};

// stat() of the path, links followed; a path that leads nowhere is no
// character device.
DeviceKind DeviceKindAt(const std::string& path);
// fstat() of an open descriptor.
DeviceKind DeviceKindOf(int fd);

// Whether a device found at the path of a vanished one may take its place: a
// character device of the same driver, neither of them a pseudo-terminal (the
// number of a vanished one goes to the next session that opens one, whose
// typing would then reach this port).
bool MayReplace(const DeviceKind& vanished, const DeviceKind& found);

// Opens what the path leads to now in place of a vanished device: nothing is
// opened unless MayReplace allows the path; it is opened by OpenPortDescriptor
// (so whatever the first open refuses is refused), checked again on the
// descriptor (the path may change in between) and given the settings. A
// device that refuses them is closed again: a replacement that cannot run with
// the port's settings replaces nothing. Returns the descriptor, or -1; *original
// then holds the device's termios from before the settings, to give back at
// close.
int ReopenInPlaceOf(const std::string& path, const DeviceKind& vanished,
                    const LineSettings& settings, SavedLine* original);

}  // namespace win32

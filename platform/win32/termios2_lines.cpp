// termios2 requests: the exact rate through BOTHER needs the kernel's own
// <asm/termbits.h>, which cannot share a file with <termios.h>.
#include "win32/line_check.h"
#include "win32/posix_io.h"
#include "win32/termios_device.h"

#include <asm/termbits.h>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <sys/ioctl.h>

namespace win32 {

// Turns port settings into termios2 requests on an open descriptor and checks what the driver made
// of them. ApplyLineSettings reads the current termios, edits a copy, writes it and reads it back;
// LineTaken compares the two, and a mismatch puts the first reading back. SaveLine and RestoreLine
// carry the whole struct as plain bytes around that. Failures come back as an errno value, with 0
// for success, so callers need not look at errno themselves.
int IoctlRetrying(int fd, unsigned long request, void* argument) {
  return RetryOnEintr([&] { return ::ioctl(fd, request, argument); }) < 0 ? errno : 0;
}

namespace {

tcflag_t SizeFlag(int byteSize) {
  switch (byteSize) {
    case 5:
      return CS5;
    case 6:
      return CS6;
    case 7:
      return CS7;
    default:
      return CS8;
  }
}

tcflag_t ParityFlags(int parity) {
  switch (parity) {
    case ODDPARITY:
      return PARENB | PARODD;
    case EVENPARITY:
      return PARENB;
    case MARKPARITY:  // the parity bit always 1
      return PARENB | CMSPAR | PARODD;
    case SPACEPARITY:  // the parity bit always 0
      return PARENB | CMSPAR;
    default:
      return 0;
  }
}

// The kernel's code for a standard rate, or BOTHER for any other. A standard
// code keeps the rate readable by programs that only know the classic speed
// codes (stty, older C libraries); BOTHER carries every other rate exactly.
tcflag_t SpeedCode(DWORD rate) {
  static const struct {
    DWORD rate;
    tcflag_t code;
  } kCodes[] = {
      {50, B50},           {75, B75},           {110, B110},         {134, B134},
      {150, B150},         {200, B200},         {300, B300},         {600, B600},
      {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
      {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
      {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
      {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
      {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
      {3500000, B3500000}, {4000000, B4000000},
  };
  for (const auto& entry : kCodes) {
    if (entry.rate == rate) return entry.code;
  }
  // No entry matched, for example 250000: the rate then travels only in c_ispeed and c_ospeed.
  return BOTHER;
}

}  // namespace

// SaveLine and RestoreLine copy sizeof(termios2) bytes, so a larger struct would run past the
// array.
static_assert(sizeof(struct termios2) <= sizeof(SavedLine::termios), "SavedLine holds a termios2");

int SaveLine(int fd, SavedLine* saved) {
  struct termios2 tio {};
  if (int err = IoctlRetrying(fd, TCGETS2, &tio)) return err;
  std::memcpy(saved->termios, &tio, sizeof tio);
  return 0;
}

int RestoreLine(int fd, const SavedLine& saved) {
  struct termios2 tio {};
  std::memcpy(&tio, saved.termios, sizeof tio);
  return IoctlRetrying(fd, TCSETS2, &tio);
}

// The rate may be off by 2 %: for 115200 asked, 113000 passes (2200 * 50 = 110000) and 112000 does
// not (3200 * 50 = 160000). The product is taken in 64 bits because a large difference times 50
// would wrap in 32.
bool LineTaken(const struct termios2& asked, const struct termios2& got, bool fixedFraming) {
  const auto sameRate = [](speed_t want, speed_t have) {
    const speed_t off = want > have ? want - have : have - want;
    return std::uint64_t{off} * 50 <= want;
  };
  // An input speed of 0 means the input runs at the output speed, so that one is compared instead.
  const speed_t askedIn = asked.c_ispeed != 0 ? asked.c_ispeed : asked.c_ospeed;
  const speed_t gotIn = got.c_ispeed != 0 ? got.c_ispeed : got.c_ospeed;
  if (!sameRate(asked.c_ospeed, got.c_ospeed) || !sameRate(askedIn, gotIn)) return false;
  tcflag_t framing = CSTOPB;
  if (!fixedFraming) framing |= CSIZE | PARENB | PARODD | CMSPAR;
  return (asked.c_cflag & framing) == (got.c_cflag & framing);
}

int ApplyLineSettings(int fd, const LineSettings& settings, bool fixedFraming) {
  struct termios2 before {};
  if (int err = IoctlRetrying(fd, TCGETS2, &before)) return err;

  // Starting from the current termios keeps whatever is not set below, including the rate when
  // baudRate is 0.
  struct termios2 tio = before;
  tio.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                        IXON | IXOFF | IXANY | INPCK | IUCLC | IMAXBEL);
  tio.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  tio.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL | ICANON | ISIG | IEXTEN);
  // CSIZE is a field of several bits, so it must be cleared first: CS5 is 0, and ORed onto CS8 it
  // would leave 8 data bits.
  tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  tio.c_cflag |= CREAD | CLOCAL | SizeFlag(settings.byteSize) | ParityFlags(settings.parity);
  if (settings.twoStopBits) tio.c_cflag |= CSTOPB;
  if (settings.ctsFlow) tio.c_cflag |= CRTSCTS;
  if (settings.xonOutput) tio.c_iflag |= IXON;
  if (settings.xonInput) tio.c_iflag |= IXOFF;
  tio.c_cc[VSTART] = 0x11;  // DC1
  tio.c_cc[VSTOP] = 0x13;   // DC3
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;

  if (settings.baudRate != 0) {
    tio.c_cflag &= ~static_cast<tcflag_t>(CBAUD | (CBAUD << IBSHIFT));
    const tcflag_t code = SpeedCode(settings.baudRate);
    // The output code sits in CBAUD and the input code IBSHIFT bits higher; both are set so that
    // the two directions run at the same rate.
    tio.c_cflag |= code | (code << IBSHIFT);
    tio.c_ispeed = settings.baudRate;
    tio.c_ospeed = settings.baudRate;
  }
  // EINVAL becomes kLineRefused, which LineError reports as ERROR_INVALID_PARAMETER; other errno
  // values pass through.
  if (int err = IoctlRetrying(fd, TCSETS2, &tio)) return err == EINVAL ? kLineRefused : err;

  // TCSETS2 can succeed although the driver took only part of the request, so only a fresh reading
  // shows the real settings.
  struct termios2 taken {};
  if (int err = IoctlRetrying(fd, TCGETS2, &taken)) return err;
  if (LineTaken(tio, taken, fixedFraming)) return 0;
  // A replace that fails replaces nothing: the device keeps what it ran with.
  (void)IoctlRetrying(fd, TCSETS2, &before);
  return kLineRefused;
}

int SuspendOutput(int fd, bool suspend) {
  const int action = suspend ? TCOOFF : TCOON;
  // TCXONC takes the action by value, not through a pointer, so IoctlRetrying does not fit here.
  return RetryOnEintr([&] { return ::ioctl(fd, TCXONC, action); }) < 0 ? errno : 0;
}

}  // namespace win32

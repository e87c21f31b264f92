// termios2 requests: the exact rate through BOTHER needs the kernel's own
// <asm/termbits.h>, which cannot share a file with <termios.h>.
#include "win32/termios_device.h"

#include <asm/termbits.h>
#include <cerrno>
#include <sys/ioctl.h>

namespace win32 {
namespace {

int IoctlRetrying(int fd, unsigned long request, void* argument) {
  int rc;
  do {
    rc = ::ioctl(fd, request, argument);
  } while (rc < 0 && errno == EINTR);
  return rc < 0 ? errno : 0;
}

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
    case 3:  // mark: the parity bit always 1
      return PARENB | CMSPAR | PARODD;
    case 4:  // space: the parity bit always 0
      return PARENB | CMSPAR;
    default:
      return 0;
  }
}

}  // namespace

int ApplyLineSettings(int fd, const LineSettings& settings) {
  struct termios2 tio {};
  if (int err = IoctlRetrying(fd, TCGETS2, &tio)) return err;

  tio.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                        IXON | IXOFF | IXANY | INPCK | IUCLC | IMAXBEL);
  tio.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  tio.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL | ICANON | ISIG | IEXTEN);
  tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  tio.c_cflag |= CREAD | CLOCAL | SizeFlag(settings.byteSize) | ParityFlags(settings.parity);
  if (settings.twoStopBits) tio.c_cflag |= CSTOPB;
  if (settings.ctsFlow) tio.c_cflag |= CRTSCTS;
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;

  if (settings.baudRate != 0) {
    tio.c_cflag &= ~static_cast<tcflag_t>(CBAUD | (CBAUD << IBSHIFT));
    tio.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    tio.c_ispeed = settings.baudRate;
    tio.c_ospeed = settings.baudRate;
  }
  return IoctlRetrying(fd, TCSETS2, &tio);
}

int SuspendOutput(int fd, bool suspend) {
  int rc;
  do {
    rc = ::ioctl(fd, TCXONC, suspend ? TCOOFF : TCOON);
  } while (rc < 0 && errno == EINTR);
  return rc < 0 ? errno : 0;
}

}  // namespace win32

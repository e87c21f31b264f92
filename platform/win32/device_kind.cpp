// Which device may take the place of one that vanished, and the re-open that
// applies the answer. See termios_device.h.
#include "win32/comm_device.h"
#include "win32/termios_device.h"

#include <linux/magic.h>
#include <linux/major.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>

namespace win32 {
namespace {

bool IsPseudoTerminalMajor(unsigned major) {
  return major == PTY_MASTER_MAJOR || major == PTY_SLAVE_MAJOR ||
         (major >= UNIX98_PTY_MASTER_MAJOR &&
          major < UNIX98_PTY_SLAVE_MAJOR + UNIX98_PTY_MAJOR_COUNT);
}

DeviceKind KindFrom(const struct stat& info, const struct statfs& fs) {
  DeviceKind kind;
  kind.characterDevice = S_ISCHR(info.st_mode);
  if (!kind.characterDevice) return kind;
  kind.major = major(info.st_rdev);
  kind.pseudoTerminal = fs.f_type == DEVPTS_SUPER_MAGIC || IsPseudoTerminalMajor(kind.major);
  return kind;
}

}  // namespace

DeviceKind DeviceKindAt(const std::string& path) {
  struct stat info {};
  struct statfs fs {};
  if (::stat(path.c_str(), &info) != 0 || ::statfs(path.c_str(), &fs) != 0) return {};
  return KindFrom(info, fs);
}

DeviceKind DeviceKindOf(int fd) {
  struct stat info {};
  struct statfs fs {};
  if (::fstat(fd, &info) != 0 || ::fstatfs(fd, &fs) != 0) return {};
  return KindFrom(info, fs);
}

bool MayReplace(const DeviceKind& vanished, const DeviceKind& found) {
  return vanished.characterDevice && found.characterDevice && !vanished.pseudoTerminal &&
         !found.pseudoTerminal && vanished.major == found.major;
}

int ReopenInPlaceOf(const std::string& path, const DeviceKind& vanished,
                    const LineSettings& settings, SavedLine* original) {
  // Looked at before the open: opening alone can disturb a device that is
  // not ours (another session's terminal takes the exclusive flag).
  if (!MayReplace(vanished, DeviceKindAt(path))) return -1;
  DWORD error = ERROR_SUCCESS;
  const int fd = OpenPortDescriptor(path, &error);
  if (fd < 0) return -1;
  if (!MayReplace(vanished, DeviceKindOf(fd)) || SaveLine(fd, original) != 0 ||
      ApplyLineSettings(fd, settings, /*fixedFraming=*/false) != 0) {
    ClosePortDescriptor(fd);
    return -1;
  }
  return fd;
}

}  // namespace win32

// What may take the place of a serial device that went away: the kind of
// device a path leads to, the rule that compares kinds, and the re-open that
// applies it, on real device nodes and pseudo-terminals.
#include <windows.h>

#include "support/pty.h"
#include "win32/termios_device.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <asm/termbits.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <string>

namespace {

using win32::DeviceKind;

TEST(Reattach, OnlyTheSameDriverMayReplaceAVanishedDevice) {
  const DeviceKind usbSerial{true, 188, false};
  const DeviceKind pseudoTerminal{true, 136, true};
  struct Row {
    const char* what;
    DeviceKind vanished, found;
    bool allowed;
  } rows[] = {
      {"adapter plugged in again", usbSerial, {true, 188, false}, true},
      {"another driver", usbSerial, {true, 166, false}, false},
      {"a memory device", usbSerial, {true, 1, false}, false},
      {"nothing at the path", usbSerial, {}, false},
      {"a pseudo-terminal of the same number", pseudoTerminal, pseudoTerminal, false},
      {"a pseudo-terminal with the major of the vanished device",
       usbSerial,
       {true, 188, true},
       false},
      {"the vanished one was no device", {}, {}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(win32::MayReplace(row.vanished, row.found), row.allowed);
  }
}

TEST(Reattach, KindsOfRealPaths) {
  PtyPair pty;
  ASSERT_FALSE(pty.slavePath.empty());
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string link = dir.filePath("ttyLink").toStdString();
  ASSERT_EQ(::symlink(pty.slavePath.c_str(), link.c_str()), 0);
  const std::string plain = dir.filePath("plain").toStdString();
  ::close(::open(plain.c_str(), O_CREAT | O_WRONLY, 0600));

  struct Row {
    std::string path;
    bool characterDevice;
    bool pseudoTerminal;
  } rows[] = {
      {"/dev/zero", true, false},
      {pty.slavePath, true, true},
      {link, true, true},
      {plain, false, false},
      {dir.filePath("missing").toStdString(), false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    const DeviceKind kind = win32::DeviceKindAt(row.path);
    EXPECT_EQ(kind.characterDevice, row.characterDevice);
    EXPECT_EQ(kind.pseudoTerminal, row.pseudoTerminal);
  }
  EXPECT_EQ(win32::DeviceKindAt("/dev/zero").major, 1u);

  const int fd = ::open(pty.slavePath.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(fd, 0);
  const DeviceKind open = win32::DeviceKindOf(fd);
  EXPECT_TRUE(open.pseudoTerminal);
  EXPECT_EQ(open.major, win32::DeviceKindAt(link).major);
  ::close(fd);
}

// A pseudo-terminal another session now holds is not even opened: its line
// stays as that session set it.
TEST(Reattach, AnotherSessionsTerminalIsLeftAlone) {
  PtyPair pty;
  ASSERT_GE(pty.master, 0);
  termios2 before{};
  ASSERT_EQ(::ioctl(pty.master, TCGETS2, &before), 0);
  ASSERT_NE(before.c_lflag & (ECHO | ICANON), 0u);

  const DeviceKind kind = win32::DeviceKindAt(pty.slavePath);
  win32::SavedLine original;
  EXPECT_EQ(win32::ReopenInPlaceOf(pty.slavePath, kind, win32::LineSettings{}, &original), -1);

  termios2 after{};
  ASSERT_EQ(::ioctl(pty.master, TCGETS2, &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
}

// A device of the right driver that will not take the line settings (here
// /dev/zero standing in for the vanished device's driver) is closed again and
// its lock released.
TEST(Reattach, ADeviceThatRefusesTheSettingsIsNotKept) {
  const DeviceKind kind = win32::DeviceKindAt("/dev/zero");
  ASSERT_TRUE(kind.characterDevice);
  win32::SavedLine original;
  EXPECT_EQ(win32::ReopenInPlaceOf("/dev/zero", kind, win32::LineSettings{}, &original), -1);

  const int fd = ::open("/dev/zero", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0) << "the refused device is still locked";
  ::close(fd);
}

}  // namespace

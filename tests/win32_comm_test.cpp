// The communications calls on real pseudo-terminal pairs: the test holds the
// master side, the slave is mapped to a port name and opened with CreateFileA.
#include <windows.h>

#include <gtest/gtest.h>

#include "win32/comm_device.h"
#include "win32/line_check.h"
#include "win32/termios_device.h"

#include "support/vanished_calls.h"
#include "support/without_dac_override.h"

#include <asm/termbits.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::seconds kDeadline{10};

// Polls cond until it holds or the deadline passes.
bool WaitFor(const std::function<bool()>& cond) {
  const auto end = Clock::now() + kDeadline;
  while (Clock::now() < end) {
    if (cond()) return true;
    pollfd none{-1, 0, 0};
    ::poll(&none, 0, 5);  // yields between checks; the deadline decides
  }
  return cond();
}

struct Pty {
  int master = -1;
  std::string slave;

  Pty() {
    master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return;
    char name[128] = {};
    if (::ptsname_r(master, name, sizeof name) == 0) slave = name;
  }
  ~Pty() { CloseMaster(); }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  void CloseMaster() {
    if (master >= 0) ::close(master);
    master = -1;
  }

  // The slave's settings: on a pseudo-terminal the master's TCGETS2 reads the
  // slave's termios, and it works whether or not TIOCEXCL keeps others out.
  termios2 Settings() const {
    termios2 tio{};
    EXPECT_EQ(::ioctl(master, TCGETS2, &tio), 0) << errno;
    return tio;
  }

  void Send(const std::vector<std::uint8_t>& bytes) {
    std::size_t done = 0;
    ASSERT_TRUE(WaitFor([&] {
      const ssize_t n = ::write(master, bytes.data() + done, bytes.size() - done);
      if (n > 0) done += static_cast<std::size_t>(n);
      return done == bytes.size();
    }));
  }

  std::vector<std::uint8_t> Receive(std::size_t count) {
    std::vector<std::uint8_t> got;
    std::uint8_t buffer[4096];
    WaitFor([&] {
      const ssize_t n = ::read(master, buffer, sizeof buffer);
      if (n > 0) got.insert(got.end(), buffer, buffer + n);
      return got.size() >= count;
    });
    return got;
  }
};

std::string PortMap(const std::string& name, const std::string& path) {
  return name + "=" + path + std::string(1, '\0');  // the list's second NUL comes from c_str()
}

DWORD InQueue(HANDLE h) {
  COMSTAT stat{};
  DWORD errors = 0;
  return ClearCommError(h, &errors, &stat) ? stat.cbInQue : 0;
}

std::vector<std::uint8_t> AllByteValues() {
  std::vector<std::uint8_t> bytes(256);
  for (int i = 0; i < 256; ++i) bytes[i] = static_cast<std::uint8_t>(i);
  return bytes;
}

class CommPty : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GE(pty.master, 0);
    ASSERT_FALSE(pty.slave.empty());
    const std::string map = PortMap("COM3", pty.slave);
    SetCommPortMapA(map.c_str());
  }
  void TearDown() override {
    if (port != INVALID_HANDLE_VALUE) CloseHandle(port);
    SetCommPortMapA(nullptr);
  }

  HANDLE Open(const char* name = "COM3") {
    return CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  }

  void OpenConfigured(DWORD baud = 9600, bool cts = false) {
    port = Open();
    ASSERT_NE(port, INVALID_HANDLE_VALUE) << GetLastError();
    ASSERT_TRUE(SetupComm(port, 32000, 4096));
    COMMTIMEOUTS timeouts{MAXDWORD, 0, 0, 10, 5};
    ASSERT_TRUE(SetCommTimeouts(port, &timeouts));
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    ASSERT_TRUE(BuildCommDCBA("COM3:96,N,8,1", &dcb));
    dcb.BaudRate = baud;
    dcb.fOutxCtsFlow = cts ? 1 : 0;
    dcb.fRtsControl = RTS_CONTROL_HANDSHAKE;
    ASSERT_TRUE(SetCommState(port, &dcb)) << GetLastError();
  }

  Pty pty;
  HANDLE port = INVALID_HANDLE_VALUE;
};

TEST_F(CommPty, LineSettingsReachTheKernel) {
  // A pseudo-terminal forces CS8 and clears PARENB whatever it is given, so
  // data bits and parity cannot be read back here (the odd and mark bits can);
  // rate, stop bits, flow control and raw mode can.
  struct Row {
    DWORD baud;
    BYTE byteSize, parity, stopBits;
    bool cts, xonOut, xonIn;
    tcflag_t code;  // standard rates keep their classic code, so stty reads them
    tcflag_t parityBits;
  };
  const Row rows[] = {
      {56001, 8, NOPARITY, ONESTOPBIT, true, false, false, BOTHER, 0},
      {115200, 8, NOPARITY, ONESTOPBIT, false, true, true, B115200, 0},
      {14400, 8, NOPARITY, TWOSTOPBITS, true, false, false, BOTHER, 0},
      {9600, 7, EVENPARITY, ONESTOPBIT, false, true, false, B9600, 0},
      {19200, 5, MARKPARITY, ONESTOPBIT, false, false, true, B19200, PARODD | CMSPAR},
      {4800, 8, SPACEPARITY, TWOSTOPBITS, false, false, false, B4800, CMSPAR},
      {2400, 8, ODDPARITY, TWOSTOPBITS, false, false, false, B2400, PARODD},
  };
  port = Open();
  ASSERT_NE(port, INVALID_HANDLE_VALUE) << GetLastError();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.baud);
    DCB dcb{};
    dcb.BaudRate = row.baud;
    dcb.ByteSize = row.byteSize;
    dcb.Parity = row.parity;
    dcb.StopBits = row.stopBits;
    dcb.fOutxCtsFlow = row.cts;
    dcb.fOutX = row.xonOut;
    dcb.fInX = row.xonIn;
    dcb.XonLim = 320;
    ASSERT_TRUE(SetCommState(port, &dcb)) << GetLastError();

    const termios2 tio = pty.Settings();
    EXPECT_EQ(tio.c_cflag & CBAUD, row.code);
    EXPECT_EQ(tio.c_ospeed, row.baud);
    EXPECT_EQ(tio.c_ispeed, row.baud);
    EXPECT_EQ(tio.c_cflag & (PARODD | CMSPAR), row.parityBits);
    EXPECT_EQ((tio.c_cflag & CSTOPB) != 0, row.stopBits != ONESTOPBIT);
    EXPECT_EQ((tio.c_cflag & CRTSCTS) != 0, row.cts);
    EXPECT_EQ((tio.c_iflag & IXON) != 0, row.xonOut);
    EXPECT_EQ((tio.c_iflag & IXOFF) != 0, row.xonIn);
    EXPECT_EQ(tio.c_cc[VSTART], 0x11);
    EXPECT_EQ(tio.c_cc[VSTOP], 0x13);
    EXPECT_EQ(tio.c_cflag & (CREAD | CLOCAL), static_cast<tcflag_t>(CREAD | CLOCAL));
    EXPECT_EQ(tio.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
    EXPECT_EQ(tio.c_iflag & (ICRNL | INLCR | IGNCR | IXANY | ISTRIP), 0u);
    EXPECT_EQ(tio.c_oflag & OPOST, 0u);
    EXPECT_EQ(tio.c_cc[VMIN], 0);
    EXPECT_EQ(tio.c_cc[VTIME], 0);

    DCB back{};
    ASSERT_TRUE(GetCommState(port, &back));
    EXPECT_EQ(back.BaudRate, row.baud);
    EXPECT_EQ(back.ByteSize, row.byteSize);
    EXPECT_EQ(back.Parity, row.parity);
    EXPECT_EQ(back.XonLim, 320);
  }
}

TEST_F(CommPty, RefusedSettingsLeaveTheLineAsItWas) {
  OpenConfigured(56001);
  struct Row {
    BYTE byteSize, stopBits;
    DWORD baud;
  } rows[] = {
      {8, ONESTOPBIT, 0}, {4, ONESTOPBIT, 9600}, {9, ONESTOPBIT, 9600}, {8, ONE5STOPBITS, 9600}};
  for (const Row& row : rows) {
    DCB dcb{};
    dcb.BaudRate = row.baud;
    dcb.ByteSize = row.byteSize;
    dcb.StopBits = row.stopBits;
    SetLastError(0);
    EXPECT_FALSE(SetCommState(port, &dcb));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
  EXPECT_EQ(pty.Settings().c_ospeed, 56001u);
  DCB kept{};
  ASSERT_TRUE(GetCommState(port, &kept));
  EXPECT_EQ(kept.BaudRate, 56001u);
}

// A device that does not take what it was given gets back what it ran with:
// a pseudo-terminal taken for a device of its own framing "refuses" 7E1,
// since it keeps 8 bits without parity.
TEST_F(CommPty, SettingsTheDeviceDoesNotTakeAreUndone) {
  const int fd = ::open(pty.slave.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(fd, 0) << errno;
  win32::LineSettings taken;
  taken.baudRate = 56001;
  taken.twoStopBits = true;
  ASSERT_EQ(win32::ApplyLineSettings(fd, taken, /*fixedFraming=*/false), 0);
  const termios2 before = pty.Settings();

  win32::LineSettings sevenE1;
  sevenE1.baudRate = 9600;
  sevenE1.byteSize = 7;
  sevenE1.parity = EVENPARITY;
  sevenE1.xonOutput = true;
  EXPECT_EQ(win32::ApplyLineSettings(fd, sevenE1, /*fixedFraming=*/false), win32::kLineRefused);
  const termios2 after = pty.Settings();
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_ospeed, 56001u);

  // As what it is, it takes them.
  EXPECT_EQ(win32::ApplyLineSettings(fd, sevenE1, /*fixedFraming=*/true), 0);
  EXPECT_EQ(pty.Settings().c_ospeed, 9600u);
  ::close(fd);
}

// Which changes a driver makes to the settings it was given count as a
// refusal: another framing, or a rate more than 2 % away.
TEST(LineCheck, WhatADriverChangedIsARefusalButSmallRounding) {
  struct Row {
    const char* what;
    speed_t askedRate, gotRate, gotInRate;  // an input rate of 0 reads as the output rate
    tcflag_t askedFlags, gotFlags;
    bool fixedFraming, taken;
  };
  const tcflag_t k8N1 = CS8;
  const tcflag_t k7E1 = CS7 | PARENB;
  const tcflag_t kMark = CS8 | PARENB | PARODD | CMSPAR;
  const Row rows[] = {
      {"as asked", 115200, 115200, 115200, k8N1, k8N1, false, true},
      {"input rate as the output's", 115200, 115200, 0, k8N1, k8N1, false, true},
      {"divisor 1.5 % above", 115200, 116928, 116928, k8N1, k8N1, false, true},
      {"divisor 2 % below", 250000, 245000, 245000, k8N1, k8N1, false, true},
      {"56000 replaced by 57600", 56000, 57600, 57600, k8N1, k8N1, false, false},
      {"an unknown rate replaced by 9600", 1500000, 9600, 9600, k8N1, k8N1, false, false},
      {"input rate replaced", 115200, 115200, 9600, k8N1, k8N1, false, false},
      {"7E1 run as 8N1", 9600, 9600, 9600, k7E1, k8N1, false, false},
      {"7E1 on a pseudo-terminal", 9600, 9600, 9600, k7E1, k8N1, true, true},
      {"5 data bits refused", 9600, 9600, 9600, CS5, CS8, false, false},
      {"mark parity run as odd", 9600, 9600, 9600, kMark, kMark & ~CMSPAR, false, false},
      {"two stop bits refused", 9600, 9600, 9600, CS8 | CSTOPB, CS8, false, false},
      {"two stop bits on a pseudo-terminal", 9600, 9600, 9600, CS8 | CSTOPB, CS8, true, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    termios2 asked{};
    asked.c_cflag = row.askedFlags | CREAD | CLOCAL;
    asked.c_ispeed = asked.c_ospeed = row.askedRate;
    termios2 got = asked;
    got.c_cflag = row.gotFlags | CREAD | CLOCAL;
    got.c_ospeed = row.gotRate;
    got.c_ispeed = row.gotInRate;
    EXPECT_EQ(win32::LineTaken(asked, got, row.fixedFraming), row.taken);
  }
}

// A pseudo-terminal takes a break and its end, and nothing of it reaches the
// other side: only the bytes written.
TEST_F(CommPty, APseudoTerminalTakesABreakSilently) {
  OpenConfigured();
  DWORD written = 0;
  EXPECT_TRUE(EscapeCommFunction(port, SETBREAK)) << GetLastError();
  EXPECT_TRUE(WriteFile(port, "a", 1, &written, nullptr));
  EXPECT_TRUE(EscapeCommFunction(port, CLRBREAK)) << GetLastError();
  EXPECT_TRUE(EscapeCommFunction(port, SETBREAK)) << GetLastError();
  EXPECT_TRUE(WriteFile(port, "b", 1, &written, nullptr));
  const std::vector<std::uint8_t> ab{'a', 'b'};
  EXPECT_EQ(pty.Receive(2), ab);
  EXPECT_TRUE(CloseHandle(port)) << "closed while in break";
  port = INVALID_HANDLE_VALUE;
}

TEST_F(CommPty, EveryByteValueTravelsBothWaysUnchanged) {
  OpenConfigured();
  const std::vector<std::uint8_t> bytes = AllByteValues();

  DWORD written = 0;
  ASSERT_TRUE(WriteFile(port, bytes.data(), 256, &written, nullptr));
  EXPECT_EQ(written, 256u);
  EXPECT_EQ(pty.Receive(256), bytes);

  // Nothing queued yet: ReadFile returns at once with nothing.
  std::uint8_t byte = 0xAA;
  DWORD read = 99;
  ASSERT_TRUE(ReadFile(port, &byte, 1, &read, nullptr));
  EXPECT_EQ(read, 0u);

  pty.Send(bytes);
  ASSERT_TRUE(WaitFor([&] { return InQueue(port) == 256; })) << InQueue(port);
  std::vector<std::uint8_t> got(300);
  ASSERT_TRUE(ReadFile(port, got.data(), 300, &read, nullptr));
  ASSERT_EQ(read, 256u);
  got.resize(read);
  EXPECT_EQ(got, bytes);
  EXPECT_EQ(InQueue(port), 0u);
}

TEST_F(CommPty, FullQueueStopsReadingAndLosesNothing) {
  OpenConfigured(115200, true);
  constexpr std::size_t kQueue = 1u << 20;
  constexpr std::size_t kTotal = kQueue + 300 * 1024;
  std::vector<std::uint8_t> stream(kTotal);
  for (std::size_t i = 0; i < kTotal; ++i) stream[i] = static_cast<std::uint8_t>(i * 7 + i / 251);

  std::size_t sent = 0;
  auto feed = [&] {
    while (sent < kTotal) {
      const ssize_t n =
          ::write(pty.master, stream.data() + sent, std::min<std::size_t>(kTotal - sent, 65536));
      if (n <= 0) break;
      sent += static_cast<std::size_t>(n);
    }
  };
  // Fill until the queue holds its full MiB; it never takes more.
  ASSERT_TRUE(WaitFor([&] {
    feed();
    return InQueue(port) >= kQueue;
  })) << InQueue(port);
  EXPECT_EQ(InQueue(port), kQueue);
  EXPECT_LT(sent, kTotal);  // the kernel's buffer filled behind the queue

  // Taken in turns one byte per call, as the poll tick does, and in large
  // calls, so that both kinds cross the ring's end.
  std::vector<std::uint8_t> got;
  std::vector<std::uint8_t> chunk(100000);
  bool byByte = true;
  ASSERT_TRUE(WaitFor([&] {
    feed();
    DWORD read = 0;
    if (byByte) {
      std::uint8_t byte = 0;
      for (int i = 0; i < 70000; ++i) {
        EXPECT_TRUE(ReadFile(port, &byte, 1, &read, nullptr));
        if (read == 0) break;
        got.push_back(byte);
      }
    } else {
      EXPECT_TRUE(ReadFile(port, chunk.data(), static_cast<DWORD>(chunk.size()), &read, nullptr));
      got.insert(got.end(), chunk.begin(), chunk.begin() + read);
    }
    byByte = !byByte;
    return got.size() >= kTotal;
  })) << got.size();
  EXPECT_TRUE(got == stream);
}

// SetupComm asking for more than the platform keeps moves what is queued into
// a larger queue, in order, and the queue then holds what was asked for.
TEST_F(CommPty, LargerQueueKeepsWhatWasQueued) {
  OpenConfigured(115200, true);
  std::vector<std::uint8_t> stream(3u << 19);
  for (std::size_t i = 0; i < stream.size(); ++i)
    stream[i] = static_cast<std::uint8_t>(i * 13 + i / 509);
  const std::vector<std::uint8_t> head(stream.begin(), stream.begin() + 3000);
  pty.Send(head);
  ASSERT_TRUE(WaitFor([&] { return InQueue(port) == head.size(); })) << InQueue(port);

  ASSERT_TRUE(SetupComm(port, 3u << 19, 4096));
  EXPECT_EQ(InQueue(port), head.size());

  std::size_t sent = head.size();
  ASSERT_TRUE(WaitFor([&] {
    const ssize_t n = ::write(pty.master, stream.data() + sent,
                              std::min<std::size_t>(stream.size() - sent, 65536));
    if (n > 0) sent += static_cast<std::size_t>(n);
    return InQueue(port) == stream.size();
  })) << InQueue(port);

  std::vector<std::uint8_t> got(stream.size() + 1);
  DWORD read = 0;
  ASSERT_TRUE(ReadFile(port, got.data(), static_cast<DWORD>(got.size()), &read, nullptr));
  got.resize(read);
  EXPECT_TRUE(got == stream);
}

TEST_F(CommPty, SecondOpenIsRefusedUntilTheFirstCloses) {
  OpenConfigured();
  SetLastError(0);
  EXPECT_EQ(Open(), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));

  // The exclusive flag goes with the handle: on a pseudo-terminal whose master
  // stays open it would otherwise refuse every later open but root's.
  auto exclusive = [&] {
    const int fd = ::open(pty.slave.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == EBUSY) return 1;  // kept out, as anyone but root is
    int flag = -1;
    EXPECT_EQ(::ioctl(fd, TIOCGEXCL, &flag), 0) << errno;
    ::close(fd);
    return flag;
  };
  EXPECT_NE(exclusive(), 0);
  ASSERT_TRUE(CloseHandle(port));
  EXPECT_EQ(exclusive(), 0);
  port = Open();
  EXPECT_NE(port, INVALID_HANDLE_VALUE) << GetLastError();
}

// Closing the port, whatever it set meanwhile, gives the device back the
// settings it had before the open: here a cooked line at 4800 with XON/XOFF
// and two stop bits, as another program may have left it.
TEST_F(CommPty, CloseGivesTheDeviceItsOwnSettingsBack) {
  termios2 own = pty.Settings();
  own.c_cflag &= ~static_cast<tcflag_t>(CBAUD | (CBAUD << IBSHIFT));
  own.c_cflag |= B4800 | (B4800 << IBSHIFT) | CSTOPB;
  own.c_ispeed = own.c_ospeed = 4800;
  own.c_iflag |= IXON | IXOFF | ICRNL;
  own.c_lflag |= ICANON | ECHO;
  own.c_cc[VMIN] = 1;
  own.c_cc[VTIME] = 5;
  ASSERT_EQ(::ioctl(pty.master, TCSETS2, &own), 0) << errno;
  const termios2 before = pty.Settings();

  for (int open = 0; open < 2; ++open) {  // the next open finds them as well
    SCOPED_TRACE(open);
    OpenConfigured(56001, true);
    ASSERT_EQ(pty.Settings().c_ospeed, 56001u);
    ASSERT_TRUE(CloseHandle(port));
    port = INVALID_HANDLE_VALUE;
    const termios2 after = pty.Settings();
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    EXPECT_EQ(after.c_cflag, before.c_cflag);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_ispeed, 4800u);
    EXPECT_EQ(after.c_ospeed, 4800u);
    EXPECT_EQ(std::memcmp(after.c_cc, before.c_cc, sizeof before.c_cc), 0);
  }
}

// A held port and a device that refuses the user give the same code, as on
// Windows; the thread can ask which it was, and which group may open it.
TEST_F(CommPty, RefusedPermissionIsToldApartFromAPortHeldElsewhere) {
  struct stat info {};
  ASSERT_EQ(::stat(pty.slave.c_str(), &info), 0);
  const group* owner = ::getgrgid(info.st_gid);
  const std::string ownerName = owner != nullptr ? owner->gr_name : "";
  char group[64];
  {
    WithoutDacOverride noOverride;
    if (!noOverride.ok()) GTEST_SKIP() << "cannot drop root's permission override";
    // The owner (this user) may not; the group may read and write, or not.
    for (const auto& [mode, expected] : {std::pair<mode_t, std::string>{0060, ownerName},
                                         std::pair<mode_t, std::string>{0020, ""}}) {
      SCOPED_TRACE(mode);
      ASSERT_EQ(::chmod(pty.slave.c_str(), mode), 0) << errno;
      SetLastError(0);
      EXPECT_EQ(Open(), INVALID_HANDLE_VALUE);
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
      std::strcpy(group, "stale");
      EXPECT_TRUE(GetCommPermissionGroupA(group, sizeof group));
      EXPECT_EQ(group, expected);
    }
    ASSERT_EQ(::chmod(pty.slave.c_str(), 0060), 0);
    EXPECT_EQ(Open(), INVALID_HANDLE_VALUE);
    EXPECT_TRUE(GetCommPermissionGroupA(group, 2));  // cut to the buffer
    EXPECT_EQ(std::string(group), ownerName.substr(0, 1));
  }
  ASSERT_EQ(::chmod(pty.slave.c_str(), info.st_mode & 07777), 0);

  // Held by another handle: the same code, but not for permission.
  OpenConfigured();
  EXPECT_EQ(Open(), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  std::strcpy(group, "stale");
  EXPECT_FALSE(GetCommPermissionGroupA(group, sizeof group));
  EXPECT_STREQ(group, "");
}

TEST_F(CommPty, ModemLineCallsAreRefusedGracefully) {
  OpenConfigured();
  for (DWORD function : {SETDTR, CLRDTR, SETRTS, CLRRTS}) {
    SetLastError(0);
    EXPECT_FALSE(EscapeCommFunction(port, function)) << function;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FUNCTION));
  }
  // Asked again and again (every poll does), the answer stays the same.
  for (int ask = 0; ask < 3; ++ask) {
    DWORD status = 0xFFFF;
    SetLastError(0);
    EXPECT_FALSE(GetCommModemStatus(port, &status)) << ask;
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FUNCTION)) << ask;
  }
  SetLastError(0);
  EXPECT_FALSE(EscapeCommFunction(port, 77));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // The port still moves bytes afterwards.
  DWORD written = 0;
  EXPECT_TRUE(WriteFile(port, "ok", 2, &written, nullptr));
  EXPECT_EQ(written, 2u);
}

TEST_F(CommPty, WriteIntoAFullLineReturnsAShortCount) {
  OpenConfigured();
  COMMTIMEOUTS timeouts{MAXDWORD, 0, 0, 0, 100};
  ASSERT_TRUE(SetCommTimeouts(port, &timeouts));
  COMMTIMEOUTS back{};
  ASSERT_TRUE(GetCommTimeouts(port, &back));
  EXPECT_EQ(back.WriteTotalTimeoutConstant, 100u);

  // Nobody reads the master, so the line fills long before 4 MiB.
  std::vector<std::uint8_t> big(4u << 20, 'x');
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(port, big.data(), static_cast<DWORD>(big.size()), &written, nullptr));
  EXPECT_GT(written, 0u);
  EXPECT_LT(written, big.size());

  COMSTAT stat{};
  ASSERT_TRUE(ClearCommError(port, nullptr, &stat));
  EXPECT_EQ(pty.Receive(written).size(), written);
}

// The arrival hook runs once for bytes that come into the empty queue (on the
// reader thread), at once for bytes already queued, and never after it was
// taken back.
TEST_F(CommPty, ArrivalHookRunsOnceForBytesInTheEmptyQueue) {
  OpenConfigured();
  std::atomic<int> calls{0};
  const auto hook = [&] { ++calls; };

  ASSERT_TRUE(win32::NotifyCommArrival(port, hook));
  EXPECT_EQ(calls, 0) << "nothing queued yet";
  pty.Send({'a', 'b'});
  ASSERT_TRUE(WaitFor([&] { return calls == 1; }));
  pty.Send({'c'});
  ASSERT_TRUE(WaitFor([&] { return InQueue(port) == 3; }));
  EXPECT_EQ(calls, 1) << "once per hook";

  ASSERT_TRUE(win32::NotifyCommArrival(port, hook));
  EXPECT_EQ(calls, 2) << "bytes were queued already";

  char got[8];
  DWORD read = 0;
  ASSERT_TRUE(ReadFile(port, got, sizeof got, &read, nullptr));
  ASSERT_TRUE(win32::NotifyCommArrival(port, hook));
  ASSERT_TRUE(win32::NotifyCommArrival(port, nullptr));
  pty.Send({'d'});
  ASSERT_TRUE(WaitFor([&] { return InQueue(port) == 1; }));
  EXPECT_EQ(calls, 2) << "taken back";

  EXPECT_FALSE(win32::NotifyCommArrival(nullptr, hook));
}

// The CE_ flags ClearCommError reports, or ~0 when the call fails.
DWORD CommErrors(HANDLE h) {
  COMSTAT stat{};
  DWORD errors = 0;
  return ClearCommError(h, &errors, &stat) ? errors : ~DWORD{0};
}

// A device that goes away calls the arrival hook too, so that whoever waits
// for bytes hears at once that it is gone (a pseudo-terminal has no modem
// lines to tell it by).
TEST_F(CommPty, ArrivalHookRunsWhenTheDeviceGoesAway) {
  OpenConfigured();
  std::atomic<int> calls{0};
  ASSERT_TRUE(win32::NotifyCommArrival(port, [&] { ++calls; }));
  pty.CloseMaster();
  ASSERT_TRUE(WaitFor([&] { return calls == 1; }));
  EXPECT_EQ(CommErrors(port), CE_IOE);
  EXPECT_EQ(InQueue(port), 0u);
}

TEST_F(CommPty, AVanishedDeviceIsReportedAndKeepsWhatWasQueued) {
  OpenConfigured(56001);
  pty.Send({'a', 'b', 'c'});
  ASSERT_TRUE(WaitFor([&] { return InQueue(port) == 3; }));
  EXPECT_EQ(CommErrors(port), 0u);
  DWORD lines = 0;
  EXPECT_FALSE(GetCommModemStatus(port, &lines)) << "a pseudo-terminal has no modem lines";

  pty.CloseMaster();
  ASSERT_TRUE(WaitFor([&] { return CommErrors(port) == CE_IOE; })) << CommErrors(port);

  DCB dcb{};
  dcb.BaudRate = 9600;
  dcb.ByteSize = 8;
  ExpectDeviceCallsRefusedWhileGone(port, dcb);
  DCB kept{};
  ASSERT_TRUE(GetCommState(port, &kept));
  EXPECT_EQ(kept.BaudRate, 56001u);

  char got[8] = {};
  DWORD read = 0;
  ASSERT_TRUE(ReadFile(port, got, sizeof got, &read, nullptr));
  EXPECT_EQ(std::string(got, read), "abc");
  EXPECT_EQ(CommErrors(port), CE_IOE);
  EXPECT_TRUE(CloseHandle(port));
  port = INVALID_HANDLE_VALUE;
}

// What appears at the path of a vanished pseudo-terminal is another session's
// terminal (pseudo-terminal numbers are handed out again) or something else
// altogether; the port stays detached whatever it is.
TEST_F(CommPty, NothingTakesThePlaceOfAVanishedPseudoTerminal) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string link = dir.filePath("ttyDevice").toStdString();
  auto pointTo = [&](const std::string& target) {
    const std::string fresh = link + ".new";
    ::unlink(fresh.c_str());
    ASSERT_EQ(::symlink(target.c_str(), fresh.c_str()), 0);
    ASSERT_EQ(::rename(fresh.c_str(), link.c_str()), 0);
  };
  pointTo(pty.slave);
  const std::string map = PortMap("COM3", link);
  SetCommPortMapA(map.c_str());
  OpenConfigured(56001);

  pty.CloseMaster();
  ASSERT_TRUE(WaitFor([&] { return CommErrors(port) == CE_IOE; }));

  Pty other;
  ASSERT_GE(other.master, 0);
  const termios2 before = other.Settings();
  for (const std::string& target : {other.slave, std::string("/dev/zero")}) {
    SCOPED_TRACE(target);
    pointTo(target);
    // There is no event that says an attach will never come: watch the port
    // over several of the reader's 250 ms looks at the path.
    const auto end = Clock::now() + std::chrono::milliseconds(1200);
    DWORD written = 0;
    while (Clock::now() < end) {
      ASSERT_EQ(CommErrors(port), CE_IOE);
      ASSERT_EQ(InQueue(port), 0u);
      ASSERT_FALSE(WriteFile(port, "k", 1, &written, nullptr));
      pollfd none{-1, 0, 0};
      ::poll(&none, 0, 20);
    }
  }
  // The other session's terminal was not touched: still cooked, with echo.
  const termios2 after = other.Settings();
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_NE(after.c_lflag & ICANON, 0u);
  EXPECT_EQ(after.c_ospeed, before.c_ospeed);
  std::uint8_t byte = 0;
  EXPECT_EQ(::read(other.master, &byte, 1), -1) << "the port wrote into the other session";
}

TEST_F(CommPty, CommCallsRejectHandlesThatAreNotPorts) {
  QTemporaryDir dir;
  const std::string path = dir.filePath("plain.bin").toStdString();
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DCB dcb{};
  dcb.BaudRate = 9600;
  dcb.ByteSize = 8;
  COMSTAT stat{};
  SetLastError(0);
  EXPECT_FALSE(SetCommState(file, &dcb));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(ClearCommError(file, nullptr, &stat));
  EXPECT_FALSE(EscapeCommFunction(INVALID_HANDLE_VALUE, SETDTR));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_TRUE(CloseHandle(file));
}

}  // namespace

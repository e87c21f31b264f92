// TComPort over a real pseudo-terminal pair: the port name is mapped to the
// slave side, the test plays the device on the master side.
#include "port/ComPort.h"
#include "testing/recording_ui_host.h"

#include <gtest/gtest.h>

#include <asm/termbits.h>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <string>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kDeadline = std::chrono::seconds(10);

class ComPortPtyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0) << errno;
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const char* slave = ptsname(master);
    ASSERT_NE(slave, nullptr);
    const std::string map = std::string("COM5=") + slave + '\0';
    SetCommPortMapA(map.c_str());
    port.SetPortName("COM5");
    port.SetBaudName("115200");
  }

  void TearDown() override {
    port.Close();
    SetCommPortMapA(nullptr);
    if (master >= 0) close(master);
  }

  void MasterWrite(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = write(master, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      ASSERT_GT(n, 0) << errno;
      done += static_cast<std::size_t>(n);
    }
  }

  // What the master receives, until `count` bytes came or the deadline passed.
  std::string MasterRead(std::size_t count) {
    std::string got;
    const auto end = Clock::now() + kDeadline;
    while (got.size() < count && Clock::now() < end) {
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char buf[256];
      const ssize_t n = read(master, buf, sizeof buf);
      if (n > 0) got.append(buf, static_cast<std::size_t>(n));
    }
    return got;
  }

  // Polls InQueue, as the window's timer does, until it reports `count` bytes.
  bool WaitForInQueue(TComPort& p, DWORD count) {
    const auto end = Clock::now() + kDeadline;
    while (Clock::now() < end) {
      if (p.InQueue() >= count) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }

  testing_seams::RecordingUiHost ui;
  int master = -1;
  TComPort port;
};

TEST_F(ComPortPtyTest, BytesBothWays) {
  ASSERT_GE(port.Open(), 0) << port.LastError();
  EXPECT_EQ(port.InQueue(), 0u);
  EXPECT_EQ(port.ReadByte(), 0) << "nothing waiting: 0 at once";

  // Every byte value, CR and LF untranslated.
  std::string sent;
  for (int i = 0; i < 256; ++i) sent += static_cast<char>(i);
  MasterWrite(sent);
  ASSERT_TRUE(WaitForInQueue(port, 256)) << "only " << port.InQueue() << " arrived";
  std::string received;
  while (port.InQueue() > 0) received += static_cast<char>(port.ReadByte());
  EXPECT_EQ(received, sent);

  EXPECT_EQ(port.WriteByte('\r'), 1);
  EXPECT_EQ(port.Write(5, "hi\n\0!"), 5u);
  EXPECT_EQ(MasterRead(6), std::string("\rhi\n\0!", 6));
  EXPECT_EQ(port.OutQueueFree(), 4096u);
}

TEST_F(ComPortPtyTest, OpenAndSetBaudReachTheKernel) {
  ASSERT_GE(port.Open(), 0) << port.LastError();
  struct Row {
    int cts;
    const char* baud;
    unsigned rate;
    tcflag_t code;  // standard rates keep their classic code, others BOTHER
  };
  const Row rows[] = {
      {1, "115200", 115200, B115200},
      {0, "115201", 115201, BOTHER},
      {1, "110", 110, B110},
      {0, "1500000", 1500000, B1500000},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.baud);
    port.SetCtsFlow(row.cts);
    ASSERT_GE(port.SetBaud(row.baud), 0) << port.LastError();
    // The master's TCGETS2 reads the slave's settings.
    struct termios2 tio {};
    ASSERT_EQ(ioctl(master, TCGETS2, &tio), 0) << errno;
    EXPECT_EQ(tio.c_ospeed, row.rate);
    EXPECT_EQ(tio.c_ispeed, row.rate);
    EXPECT_EQ(tio.c_cflag & CBAUD, row.code);
    EXPECT_EQ((tio.c_cflag & CRTSCTS) != 0, row.cts != 0);
    EXPECT_EQ(tio.c_cflag & (CSIZE | PARENB | CSTOPB), static_cast<tcflag_t>(CS8));
    EXPECT_EQ(tio.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
    EXPECT_EQ(tio.c_iflag & (ICRNL | INLCR | IGNCR | IXON | ISTRIP), 0u);
    EXPECT_EQ(tio.c_oflag & OPOST, 0u);
  }
}

// Each framing reaches the device's termios, on open and in place while
// bytes flow, with none of them lost. A pseudo-terminal keeps 8 data bits
// without parity whatever it is given (its driver forces CS8 and clears
// PARENB), so of the framing it shows the stop bits and the parity kind
// (PARODD, CMSPAR); the data bits and parity are seen in the DCB read back.
TEST_F(ComPortPtyTest, LineSettingsReachTheKernel) {
  struct Row {
    const char* name;
    TLineSettings line;
    tcflag_t cflags;  // of PARODD, CMSPAR, CSTOPB, CRTSCTS
    bool xon;
  };
  const Row rows[] = {
      {"defaults", {}, CRTSCTS, false},
      {"7E1", {7, 'E', 1, false, true}, CRTSCTS, false},
      {"8O2", {8, 'O', 2, false, false}, PARODD | CSTOPB, false},
      {"5N1 XON/XOFF", {5, 'N', 1, true, false}, 0, true},
      {"8M1", {8, 'M', 1, false, true}, PARODD | CMSPAR | CRTSCTS, false},
      {"8S1", {8, 'S', 1, false, false}, CMSPAR, false},
  };
  for (bool inPlace : {false, true}) {
    if (inPlace) ASSERT_GE(port.Open(), 0) << port.LastError();
    std::string sent, received;
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(row.name) + (inPlace ? " in place" : " on open"));
      if (inPlace) {
        const std::string before = std::string(row.name) + " before|";
        MasterWrite(before);
        sent += before;
        ASSERT_EQ(port.SetLine(row.line), 0) << port.LastError();
        const std::string after = std::string(row.name) + " after|";
        MasterWrite(after);
        sent += after;
      } else {
        port.SetLine(row.line);
        ASSERT_GE(port.Open(), 0) << port.LastError();
      }
      struct termios2 tio {};
      ASSERT_EQ(ioctl(master, TCGETS2, &tio), 0) << errno;
      EXPECT_EQ(tio.c_cflag & (PARODD | CMSPAR | CSTOPB | CRTSCTS), row.cflags);
      EXPECT_EQ((tio.c_iflag & IXON) != 0, row.xon);
      EXPECT_EQ((tio.c_iflag & IXOFF) != 0, row.xon);
      EXPECT_EQ(tio.c_ospeed, 115200u);
      DCB dcb{};
      ASSERT_TRUE(GetCommState(port.FHandle, &dcb));
      EXPECT_EQ(dcb.ByteSize, row.line.DataBits);
      EXPECT_EQ(dcb.Parity, ParityCode(row.line.Parity));
      if (!inPlace) port.Close();
    }
    if (inPlace) {
      ASSERT_TRUE(WaitForInQueue(port, static_cast<DWORD>(sent.size())));
      while (port.InQueue() > 0) received += static_cast<char>(port.ReadByte());
      EXPECT_EQ(received, sent);
      port.Close();
    }
  }
}

TEST_F(ComPortPtyTest, ExclusiveOpenAndReopen) {
  const std::int32_t first = port.Open();
  ASSERT_GE(first, 0) << port.LastError();

  TComPort second;
  second.SetPortName("COM5");
  second.SetBaudName("9600");
  EXPECT_EQ(second.Open(), -1);
  EXPECT_EQ(second.LastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(second.IsOpen(), 0);

  // A rate change keeps the open device.
  EXPECT_EQ(port.SetBaud("56000"), first);
  EXPECT_EQ(port.SetBaud("14400"), first);

  EXPECT_EQ(port.Close(), 1);
  EXPECT_GE(second.Open(), 0) << second.LastError();
  EXPECT_EQ(second.Close(), 1);
  EXPECT_GE(port.Open(), 0) << port.LastError();
  EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(ComPortPtyTest, ModemLinesRefusedGracefully) {
  ASSERT_GE(port.Open(), 0) << port.LastError();
  // A pseudo-terminal has no modem lines: the raises of Open were refused.
  EXPECT_EQ(port.DTR(), 0);
  EXPECT_EQ(port.RTS(), 0);
  EXPECT_EQ(port.SetDTR(), 0);
  EXPECT_EQ(port.SetRTS(), 0);
  EXPECT_EQ(port.ClearDTR(), 0);
  EXPECT_EQ(port.DTR(), 1);
  EXPECT_EQ(port.GetCTS(), 0);
  EXPECT_EQ(port.GetDSR(), 0);
  EXPECT_EQ(port.GetDCD(), 0);
  // Bytes still move.
  MasterWrite("ok");
  ASSERT_TRUE(WaitForInQueue(port, 2));
  EXPECT_EQ(port.ReadByte(), 'o');
  EXPECT_EQ(port.ReadByte(), 'k');
  EXPECT_EQ(port.Close(), 1);
  EXPECT_EQ(port.IsOpen(), 0);
}

// The far end closes: the port stays open but detached, keeps what arrived
// before, and takes no bytes.
TEST_F(ComPortPtyTest, AVanishedDeviceLeavesThePortDetached) {
  ASSERT_GE(port.Open(), 0) << port.LastError();
  MasterWrite("up");
  ASSERT_TRUE(WaitForInQueue(port, 2));
  EXPECT_EQ(port.Detached(), 0);

  close(master);
  master = -1;
  const auto end = Clock::now() + kDeadline;
  while (port.Detached() == 0 && Clock::now() < end) {
    port.InQueue();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(port.Detached(), 1);
  EXPECT_EQ(port.IsOpen(), 1);
  EXPECT_EQ(port.WriteByte('x'), 0);
  EXPECT_EQ(port.GetCTS(), 0);
  EXPECT_EQ(port.InQueue(), 2u);
  EXPECT_EQ(port.ReadByte(), 'u');
  EXPECT_EQ(port.ReadByte(), 'p');

  EXPECT_EQ(port.Close(), 1);
  EXPECT_EQ(port.Detached(), 0);
  EXPECT_TRUE(ui.boxes.empty());
}

}  // namespace

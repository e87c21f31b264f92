// Sending a file end to end through a real pseudo-terminal: the port is the
// slave side, mapped by the settings file; the test reads the master side as
// the device would, slower than the terminal writes, so the device's buffer
// fills, writes come back short and the rest is offered again.
#include "support/form_fixture.h"

#include <QFile>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kDeadline = std::chrono::seconds(120);

class SendPtyTest : public FormFixture {
 protected:
  void SetUp() override {
    FormFixture::SetUp();
    master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    // A pseudo-terminal has no CTS line: flow control off, or nothing is sent.
    WriteSettings(std::string("[SETTINGS]\nCOM=COM5\nCTSCTRL=0\n[PORTS]\nCOM5=") + ptsname(master) +
                  "\n");
  }
  void TearDown() override {
    FormFixture::TearDown();
    if (master >= 0) ::close(master);
  }

  // Reads at most limit bytes that the terminal wrote.
  std::size_t ReadDevice(std::size_t limit) {
    std::size_t total = 0;
    char chunk[4096];
    while (total < limit) {
      const ssize_t got = ::read(master, chunk, std::min(sizeof chunk, limit - total));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      received.append(chunk, static_cast<std::size_t>(got));
      total += static_cast<std::size_t>(got);
    }
    return total;
  }

  // Sends path; the device reads readPerTick bytes between ticks, stalls
  // (reads nothing) until a tick moved less than a block (a short write),
  // for `stalls` times in all. Returns the short writes seen.
  int SendThrough(TMainForm& f, const std::string& path, std::size_t expected,
                  std::size_t readPerTick, int stalls) {
    dialogs.Confirm(path);
    f.SendaFileClick(f.SendaFile);
    EXPECT_NE(f.FSendFile, INVALID_HANDLE_VALUE);
    int shortWrites = 0;
    int tick = 0;
    bool stalled = false;
    const auto deadline = Clock::now() + kDeadline;
    while (Clock::now() < deadline &&
           (f.FSendFile != INVALID_HANDLE_VALUE || received.size() < expected)) {
      const DWORD before = f.FSentBytes;
      const bool running = f.FSendFile != INVALID_HANDLE_VALUE;
      f.Timer1Timer(&f.Timer1);
      ++tick;
      if (running && f.FSendFile != INVALID_HANDLE_VALUE && f.FSentBytes - before < f.FSendChunk)
        ++shortWrites, stalled = false;
      // Stall every 100 ticks until the next short write.
      if (stalls > 0 && tick % 100 == 0) --stalls, stalled = true;
      if (!stalled || f.FSendFile == INVALID_HANDLE_VALUE) ReadDevice(readPerTick);
    }
    EXPECT_EQ(f.FSendFile, INVALID_HANDLE_VALUE) << "the send did not end in time";
    return shortWrites;
  }

  std::string WriteFile(const char* name, const std::string& bytes) {
    QFile file(dir.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    return QFile::encodeName(file.fileName()).toStdString();
  }

  int master = -1;
  std::string received;
};

TEST_F(SendPtyTest, EveryByteValueArrivesUnchanged) {
  std::string bytes;
  for (int round = 0; round < 4; ++round)
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(round % 2 ? 255 - i : i);
  TMainForm& f = Create();
  f.Timer1.stop();
  ASSERT_TRUE(f.FPort->IsOpen());
  SendThrough(f, WriteFile("all.bin", bytes), bytes.size(), 4096, 0);
  EXPECT_EQ(received.size(), bytes.size());
  EXPECT_TRUE(received == bytes);
  EXPECT_EQ(f.StatusBar->PanelText(6), "OK");
}

TEST_F(SendPtyTest, LargeRandomFileArrivesWithASlowDevice) {
  std::mt19937 random(20240607);
  std::string bytes(1 << 20, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  TMainForm& f = Create();
  f.Timer1.stop();
  ASSERT_TRUE(f.FPort->IsOpen());
  f.ChangeBaud("230400");  // 2048 bytes a step
  const int shortWrites = SendThrough(f, WriteFile("random.bin", bytes), bytes.size(), 4096, 3);
  EXPECT_GT(shortWrites, 0);
  ASSERT_EQ(received.size(), bytes.size());
  EXPECT_TRUE(received == bytes);
  EXPECT_EQ(f.StatusBar->PanelText(6), "OK");
}

}  // namespace

// The small pieces of the transfers on their own: the block check, names from
// the device, the progress texts, the ZMODEM start in a byte stream, ZMODEM
// without lrzsz.
#include "testing/stepping_clock.h"
#include "transfer/ArrivingFile.h"
#include "transfer/XYModemBlock.h"
#include "transfer/XYModemReceive.h"
#include "transfer/ZmodemSession.h"
#include "transfer/ZmodemStart.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <string>
#include <vector>

namespace {

using namespace xymodem;

std::string Bytes(const std::vector<BYTE>& v) {
  return std::string(v.begin(), v.end());
}

TEST(XYModemBlock, ChecksAndFrames) {
  const std::string check = "123456789";
  const auto* bytes = reinterpret_cast<const BYTE*>(check.data());
  EXPECT_EQ(Crc16(bytes, check.size()), 0x31C3);  // CRC-16/XMODEM's check value
  EXPECT_EQ(Checksum(bytes, check.size()), static_cast<BYTE>(0x1DD));

  std::vector<BYTE> frame;
  AppendBlock(&frame, 0xFE, bytes, 3, true);
  ASSERT_EQ(frame.size(), 3u + 128 + 2);
  EXPECT_EQ(Bytes(frame).substr(0, 6),
            "\x01\xFE\x01"
            "123");
  EXPECT_EQ(frame[6], PAD);
  EXPECT_EQ(frame[130], PAD);
  EXPECT_TRUE(BodyIntact(frame.data() + 1, 128, true));
  frame[60] ^= 0x40;
  EXPECT_FALSE(BodyIntact(frame.data() + 1, 128, true));

  // 129 bytes need a 1K block; the checksum takes one byte.
  const std::vector<BYTE> data(129, 0x55);
  frame.clear();
  AppendBlock(&frame, 7, data.data(), data.size(), false);
  ASSERT_EQ(frame.size(), 3u + 1024 + 1);
  EXPECT_EQ(frame[0], STX);
  EXPECT_TRUE(BodyIntact(frame.data() + 1, 1024, false));
  frame[2] = 0xF7;  // complement no longer matches
  EXPECT_FALSE(BodyIntact(frame.data() + 1, 1024, false));
}

TEST(ArrivingName, KeepsTheBaseNameAndRefusesTheRest) {
  struct Case {
    std::string sent;
    const char* kept;  // nullptr: refused
  };
  const Case cases[] = {
      {"fw.bin", "fw.bin"},
      {"../../etc/cron.d/x", "x"},
      {"/etc/passwd", "passwd"},
      {"C:\\boot\\fw.bin", "C:\\boot\\fw.bin"},  // "\" is no separator here
      {".profile", ".profile"},
      {"caf\xc3\xa9", "caf\xc3\xa9"},
      {"", nullptr},
      {"/", nullptr},
      {"dir/", nullptr},
      {".", nullptr},
      {"a/..", nullptr},
      {"a\x1b[31mb", nullptr},
      {"line\nbreak", nullptr},
      {"del\x7f", nullptr},
      {std::string("nul\0x", 5), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sent);
    std::string name = "unchanged";
    const bool kept = ArrivingName(c.sent.data(), c.sent.size(), &name);
    EXPECT_EQ(kept, c.kept != nullptr);
    EXPECT_EQ(name, c.kept != nullptr ? c.kept : "unchanged");
  }
}

TEST(ArrivingName, NumbersGoBeforeTheExtension) {
  EXPECT_EQ(NumberedName("fw.bin", 1), "fw (1).bin");
  EXPECT_EQ(NumberedName("log.tar.gz", 2), "log.tar (2).gz");
  EXPECT_EQ(NumberedName("notes", 3), "notes (3)");
  EXPECT_EQ(NumberedName(".profile", 1), ".profile (1)");
  EXPECT_EQ(NumberedName("a.", 1), "a (1).");
}

// A file that is not kept leaves nothing, under any name.
TEST(ArrivingFile, DiscardedFilesLeaveNothing) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string folder = QFile::encodeName(dir.path()).toStdString();
  {
    TArrivingFile file;
    ASSERT_TRUE(file.Create(folder));
    ASSERT_TRUE(file.Write(reinterpret_cast<const BYTE*>("abc"), 3));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
  }  // destroyed while open: discarded
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());

  TArrivingFile file;
  EXPECT_FALSE(file.Create(folder + "/missing"));
  EXPECT_EQ(file.Error(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(TransferText, AmountsAndProgress) {
  EXPECT_EQ(TTransferSession::Amount(0), "0 B");
  EXPECT_EQ(TTransferSession::Amount(1023), "1023 B");
  EXPECT_EQ(TTransferSession::Amount(1024), "1.0 KiB");
  EXPECT_EQ(TTransferSession::Amount(42189), "41.2 KiB");
  EXPECT_EQ(TTransferSession::Amount(3 * 1024 * 1024 / 2), "1.5 MiB");
  EXPECT_EQ(TTransferSession::Amount(std::uint64_t{3} << 30), "3.0 GiB");

  // 10 KiB of a 27000-byte file in two seconds.
  testing_seams::SteppingClock clock;
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  TXYModemReceive session(TXYModemProtocol::xmYmodem, QFile::encodeName(dir.path()).toStdString());
  auto feed = [&](const std::vector<BYTE>& frame) {
    EXPECT_EQ(session.Receive(frame.data(), static_cast<DWORD>(frame.size())), frame.size());
  };
  const std::string header = std::string(
      "fw.bin\0"
      "27000",
      12);
  std::vector<BYTE> frame;
  AppendBlock(&frame, 0, reinterpret_cast<const BYTE*>(header.data()), header.size(), true, 0);
  feed(frame);
  EXPECT_EQ(session.ProgressText(), "YMODEM 0 % 0 B");
  const std::vector<BYTE> data(1024, 0x42);
  for (BYTE n = 1; n <= 10; ++n) {
    clock.now += 200;
    frame.clear();
    AppendBlock(&frame, n, data.data(), data.size(), true);
    feed(frame);
  }
  EXPECT_EQ(session.ProgressText(), "YMODEM 37 % 10.0 KiB 5.0 KiB/s");
  EXPECT_EQ(session.FileName(), "fw.bin");
  EXPECT_EQ(session.Percent(), 37);
  EXPECT_FALSE(session.Ended());
}

TEST(ZmodemStart, FoundAcrossBlocks) {
  struct Case {
    std::string stream;
    long end;  // just past the start, -1 when there is none
  };
  const Case cases[] = {
      {"rz\r**\x18"
       "B00000000000000\r\n\x11",
       9},
      {"***\x18"
       "B00",
       7},
      {"**\x18"
       "B01",
       -1},  // a receiver's ZRINIT: not a sender's start
      {"*\x18"
       "B00",
       -1},
      {"**\x18\x18"
       "B00",
       -1},
      {"hello **\x18"
       "B0**\x18"
       "B00",
       17},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stream);
    const auto* bytes = reinterpret_cast<const BYTE*>(c.stream.data());
    const auto size = static_cast<DWORD>(c.stream.size());
    // Whole, and cut in two at every place.
    for (DWORD cut = 0; cut <= size; ++cut) {
      TZmodemStart start;
      const long first = start.Scan(bytes, cut);
      const long second = first >= 0 ? -1 : start.Scan(bytes + cut, size - cut);
      const long found = first >= 0 ? first : second >= 0 ? static_cast<long>(cut) + second : -1;
      EXPECT_EQ(found, c.end) << "cut at " << cut;
    }
  }
}

// Without sz and rz on PATH, ZMODEM says what it needs and tells a waiting
// far end to stop.
TEST(ZmodemSession, NeedsLrzsz) {
  QTemporaryDir empty;
  ASSERT_TRUE(empty.isValid());
  const QByteArray path = qgetenv("PATH");
  qputenv("PATH", QFile::encodeName(empty.path()));
  EXPECT_FALSE(TZmodemSession::Available());
  TZmodemSession session(QFile::encodeName(empty.path()).toStdString(), 11520);
  qputenv("PATH", path);
  EXPECT_TRUE(TZmodemSession::Available());
  EXPECT_EQ(session.ResultText(), "ZMODEM stopped: ZMODEM needs lrzsz");
  const BYTE* bytes = nullptr;
  const DWORD waiting = session.Waiting(&bytes);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), waiting),
            std::string(8, '\x18') + std::string(10, '\x08'));
  EXPECT_EQ(QDir(empty.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList());
}

}  // namespace

// The small pieces of the transfers on their own: the block check, names from
// the device, the progress texts, the ZMODEM start in a byte stream, ZMODEM
// without lrzsz.
#include "testing/stepping_clock.h"
#include "transfer/ArrivingFile.h"
#include "transfer/XYModemBlock.h"
#include "transfer/XYModemReceive.h"
#include "transfer/ZmodemFileFilter.h"
#include "transfer/ZmodemSession.h"
#include "transfer/ZmodemStart.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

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

// ZMODEM frames as a sender writes them, for the name filter.
namespace zframe {

constexpr char kZdle = 0x18;

// Every control byte and DEL escaped, as rz asks of a sender with ESCCTL.
std::string Escaped(const std::string& raw) {
  std::string out;
  for (const char c : raw) {
    const auto b = static_cast<BYTE>(c);
    if (b == 0x7F || b == 0xFF) {
      out += {kZdle, b == 0x7F ? 'l' : 'm'};
    } else if ((b & 0x60) == 0) {
      out += {kZdle, static_cast<char>(b ^ 0x40)};
    } else {
      out += c;
    }
  }
  return out;
}

std::string Check(const std::string& bytes, bool crc32) {
  const auto* data = reinterpret_cast<const BYTE*>(bytes.data());
  if (crc32) {
    const std::uint32_t crc = TZmodemFileFilter::Crc32(data, bytes.size());
    return {static_cast<char>(crc), static_cast<char>(crc >> 8), static_cast<char>(crc >> 16),
            static_cast<char>(crc >> 24)};
  }
  const std::uint16_t crc = Crc16(data, bytes.size());
  return {static_cast<char>(crc >> 8), static_cast<char>(crc)};
}

// A header of type with zero flags: binary with CRC-16 ('A') or CRC-32
// ('C'), or hex ('B', with its line end and XON).
std::string Header(char format, BYTE type) {
  const std::string fields{static_cast<char>(type), 0, 0, 0, 0};
  if (format != 'B')
    return std::string("*\x18") + format + Escaped(fields + Check(fields, format == 'C'));
  std::string hex =
      "**\x18"
      "B";
  for (const char c : fields + Check(fields, false)) {
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02x", static_cast<BYTE>(c));
    hex += digits;
  }
  return hex + "\r\n\x11";
}

// A data subpacket ending with ZCRCW.
std::string Subpacket(const std::string& data, bool crc32) {
  return Escaped(data) + kZdle + 'k' + Escaped(Check(data + 'k', crc32));
}

}  // namespace zframe

TEST(ZmodemFileFilter, NamesReachRzOnlyAsDecided) {
  using namespace std::string_literals;
  using zframe::Header;
  using zframe::Subpacket;
  const std::string sent = "../etc/a b\\c";  // a path, a blank, a "\"
  const std::string info =
      "\0"s
      "6 14371573370 100644 0 1 6\0"s;
  const std::string kept =
      "f1\0"s
      "6 14371573370\0"s;  // the mode and counts go
  const std::string data = Header('C', 10) + Subpacket("hello\x18\x11", true);
  struct Case {
    const char* what;
    std::string in;
    std::string out;  // what rz gets
    std::vector<std::string> offers;
    bool refuse;
  };
  const Case cases[] = {
      {"CRC-32",
       Header('C', 4) + Subpacket(sent + info, true) + data,
       Header('C', 4) + Subpacket(kept, true) + data,
       {"../etc/a b\\c"},
       false},
      {"CRC-16",
       "rz\r" + Header('A', 4) + Subpacket(sent + info, false),
       "rz\r" + Header('A', 4) + Subpacket(kept, false),
       {"../etc/a b\\c"},
       false},
      {"hex header",
       Header('B', 4) + Subpacket(sent + info, false),
       Header('B', 4).substr(0, 18) + "\r\n" + Subpacket(kept, false),
       {"../etc/a b\\c"},
       false},
      {"XON, XOFF and the 8th bit of ZPAD",
       "\xAA\x11\x13" + Header('C', 4).substr(1, 3) + "\x91" + Header('C', 4).substr(4) +
           Subpacket(sent + info, true),
       "\xAA\x11\x13" + Header('C', 4).substr(1, 3) + "\x91" + Header('C', 4).substr(4) +
           Subpacket(kept, true),
       {"../etc/a b\\c"},
       false},
      {"other frames pass as they are",
       Header('B', 0) + Header('C', 2) + Subpacket("x", true) + data,
       Header('B', 0) + Header('C', 2) + Subpacket("x", true) + data,
       {},
       false},
      {"a header with a bad check is no header",
       Header('C', 4).substr(0, 8) + "\x55\x55" + Subpacket(sent + info, true),
       Header('C', 4).substr(0, 8) + "\x55\x55" + Subpacket(sent + info, true),
       {},
       false},
      {"a subpacket with a bad check reaches rz as one it refuses",
       Header('C', 4) + Subpacket(sent + info, true).substr(1) + data,
       Header('C', 4) + "\x18k" +
           [] {
             std::string check = zframe::Check("k", true);
             check[0] ^= static_cast<char>(0xFF);
             return zframe::Escaped(check);
           }() +
           data,
       {},
       false},
      {"a refused name: nothing more",
       "before" + Header('C', 4) + Subpacket(sent + info, true) + data,
       "before",
       {"../etc/a b\\c"},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Whole, and a byte at a time.
    for (const bool bytewise : {false, true}) {
      std::vector<std::string> offers;
      TZmodemFileFilter filter([&](const TZmodemFileFilter::TOffer& offer) {
        offers.push_back(offer.name);
        EXPECT_TRUE(offer.sizeKnown);
        EXPECT_EQ(offer.size, 6u);
        return c.refuse ? std::string() : "f1";
      });
      std::vector<BYTE> out;
      const auto* in = reinterpret_cast<const BYTE*>(c.in.data());
      if (bytewise) {
        for (std::size_t i = 0; i < c.in.size(); ++i) filter.Feed(in + i, 1, &out);
      } else {
        filter.Feed(in, c.in.size(), &out);
      }
      EXPECT_EQ(Bytes(out), c.out) << "byte at a time " << bytewise;
      EXPECT_EQ(offers, c.offers);
      EXPECT_EQ(filter.Refused(), c.refuse);
    }
  }
  const std::string check = "123456789";
  EXPECT_EQ(TZmodemFileFilter::Crc32(reinterpret_cast<const BYTE*>(check.data()), check.size()),
            0xCBF43926u);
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
            '*' + std::string(8, '\x18') + std::string(10, '\x08'));
  EXPECT_EQ(QDir(empty.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList());
}

// Waits for done, running the event loop meanwhile; false after 20 s.
bool WaitFor(const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// What arrives while rz is still starting (the rest of the block that held
// the sender's start) reaches it once it runs: here the sender's abort,
// which ends rz at once rather than after its own time-outs.
TEST(ZmodemSession, BytesBeforeRzRunsReachIt) {
  if (!TZmodemSession::Available()) GTEST_SKIP() << "lrzsz is not installed";
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  TZmodemSession session(QFile::encodeName(folder.path()).toStdString(), 11520);
  const std::string abort = '*' + std::string(8, '\x18') + std::string(10, '\x08');
  EXPECT_EQ(session.Receive(reinterpret_cast<const BYTE*>(abort.data()),
                            static_cast<DWORD>(abort.size())),
            abort.size());
  EXPECT_TRUE(WaitFor([&] {
    session.Tick();
    return session.Ended();
  })) << "rz never heard the abort";
  EXPECT_EQ(session.Reason().toStdString(), "cancelled by the device");
}

// The children of the calling thread (QProcess starts them from it).
std::vector<long> Children() {
  std::ifstream list("/proc/self/task/" + std::to_string(::gettid()) + "/children");
  std::vector<long> pids;
  for (long pid = 0; list >> pid;) pids.push_back(pid);
  return pids;
}

// A session that goes while its child runs ends the child by its process id
// without waiting for it: the event loop reaps it afterwards.
TEST(ZmodemSession, EndingDoesNotWaitForTheChild) {
  if (!TZmodemSession::Available()) GTEST_SKIP() << "lrzsz is not installed";
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const std::vector<long> before = Children();
  auto session =
      std::make_unique<TZmodemSession>(QFile::encodeName(folder.path()).toStdString(), 11520);
  std::vector<long> after = Children();
  ASSERT_EQ(after.size(), before.size() + 1);
  const long rz = after.back();
  const std::string proc = "/proc/" + std::to_string(rz);
  session.reset();
  EXPECT_EQ(::access(proc.c_str(), F_OK), 0) << "reaped before the session was gone: waited for";
  EXPECT_TRUE(WaitFor([&] { return ::access(proc.c_str(), F_OK) != 0; })) << "never reaped";
  // The staging folder went with the session.
  EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList());
}

}  // namespace

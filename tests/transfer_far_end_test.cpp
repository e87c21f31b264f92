// XMODEM and YMODEM against a far end played by the test on the other end of
// a socat cable, byte by byte: a garbled block and a lost ACK both ways, a far
// end that never answers (on a stepping clock: no real waits), names from the
// device that try to leave the folder or hide, names already taken, a full
// disk.
#include "support/transfer_line.h"
#include "testing/stepping_clock.h"
#include "transfer/XYModemBlock.h"
#include "transfer/XYModemReceive.h"
#include "transfer/XYModemSend.h"

#include <csignal>
#include <random>

#include <sys/resource.h>

namespace {

using namespace xymodem;
using namespace std::string_literals;
using testing_seams::SteppingClock;
using transfer_line::Names;
using transfer_line::ReadFileBytes;
using transfer_line::TransferLine;
using transfer_line::WriteFileBytes;

const std::string kAck(1, '\x06');
const std::string kNak(1, '\x15');
const std::string kEot(1, '\x04');
const std::string kC(1, 'C');
const std::string kCancel(5, '\x18');

std::string Block(BYTE number, const std::string& data, bool crc = true, BYTE pad = PAD) {
  std::vector<BYTE> frame;
  AppendBlock(&frame, number, reinterpret_cast<const BYTE*>(data.data()), data.size(), crc, pad);
  return std::string(frame.begin(), frame.end());
}

// Block 0 naming a file; an empty name ends the batch.
std::string Header(const std::string& name, const std::string& fields) {
  std::string info = name;
  if (!name.empty()) info += '\0' + fields;
  info += '\0';
  return Block(0, info, true, 0);
}

std::string RandomBytes(std::size_t size) {
  std::mt19937 random(static_cast<unsigned>(size));
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

class FarEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(line.ready) << "no socat line";
    ASSERT_TRUE(root.isValid());
    ASSERT_TRUE(QDir(root.path()).mkdir(QStringLiteral("in")));
    folder = root.filePath(QStringLiteral("in"));
  }

  std::string Folder() const { return QFile::encodeName(folder).toStdString(); }

  // Time passes only while the test lets it: a second for every tick that
  // moved nothing, for a far end that never answers.
  std::function<void()> TimeRuns() {
    return [this] { clock.now += 1000; };
  }

  // The far end sends bytes and expects this answer.
  void Say(TTransferSession& session, const std::string& bytes, const std::string& answer) {
    line.FarWrite(bytes);
    EXPECT_EQ(line.FarExpect(session, answer.size()), answer);
  }

  // The end of a YMODEM file and batch from the sender's side.
  void EndOfBatch(TTransferSession& session) {
    Say(session, kEot, kNak);
    Say(session, kEot, kAck + kC);
    Say(session, Header("", ""), kAck);
    ASSERT_TRUE(line.RunUntil(session, [&] { return session.Over(); }));
  }

  SteppingClock clock;  // GetTickCount stands still unless a test moves it
  TransferLine line;
  QTemporaryDir root;
  QString folder;
};

// The sender's block arrives garbled once and again after its ACK was lost:
// the file is exact.
TEST_F(FarEndTest, ReceiveGetsPastAGarbledBlockAndALostAck) {
  const std::string data = RandomBytes(1100);
  TXYModemReceive session(TXYModemProtocol::xmYmodem, Folder());
  EXPECT_EQ(line.FarExpect(session, 1), kC);
  Say(session, Header("fw.bin", "1100 14371573370"), kAck + kC);

  std::string garbled = Block(1, data.substr(0, 1024));
  garbled.back() ^= 0x01;
  Say(session, garbled, kNak);
  Say(session, Block(1, data.substr(0, 1024)), kAck);
  Say(session, Block(2, data.substr(1024)), kAck);
  Say(session, Block(2, data.substr(1024)), kAck);  // our ACK "lost": written once
  Say(session, Block(4, data.substr(1024)), kNak);  // out of order
  EndOfBatch(session);

  EXPECT_EQ(session.Result(), TTransferResult::trDone);
  EXPECT_EQ(session.ResultText().toStdString(), "YMODEM received fw.bin, 1100 bytes");
  EXPECT_TRUE(ReadFileBytes(folder + QStringLiteral("/fw.bin")) == data);
  EXPECT_EQ(Names(folder), QStringList{QStringLiteral("fw.bin")});
  EXPECT_EQ(line.screen, "");
}

// The receiver NAKs a block (as if its CRC came garbled) and loses one ACK:
// the block goes again at once, and again after 10 s without an answer.
TEST_F(FarEndTest, SendGetsPastANakAndALostAck) {
  const std::string data = RandomBytes(1100);
  const QString path = root.filePath(QStringLiteral("fw.bin"));
  WriteFileBytes(path, data);
  TXYModemSend session(TXYModemProtocol::xmYmodem, {QFile::encodeName(path).toStdString()}, false);

  line.FarWrite(kC);
  const std::string header = line.FarExpect(session, 133);
  ASSERT_EQ(header.size(), 133u);
  EXPECT_EQ(header.substr(0, 3), "\x01\x00\xff"s);
  EXPECT_EQ(header.substr(3, 12),
            "fw.bin\0"
            "1100 "s);
  EXPECT_TRUE(BodyIntact(reinterpret_cast<const BYTE*>(header.data()) + 1, 128, true));

  line.FarWrite(kAck + kC);
  const std::string first = line.FarExpect(session, 1029);
  EXPECT_EQ(first, Block(1, data.substr(0, 1024)));
  line.FarWrite(kNak);
  EXPECT_EQ(line.FarExpect(session, 1029), first);
  line.FarWrite(kAck);
  // The 76 bytes left go in a short block.
  const std::string second = line.FarExpect(session, 133);
  EXPECT_EQ(second, Block(2, data.substr(1024)));
  // No ACK: the block goes again 10 s after it went out, not before.
  clock.now += 9999;
  for (int i = 0; i < 5; ++i) line.Tick(session);
  const BYTE* waiting = nullptr;
  EXPECT_EQ(session.Waiting(&waiting), 0u);
  clock.now += 1;
  EXPECT_EQ(line.FarExpect(session, 133), second);
  line.FarWrite(kAck);

  EXPECT_EQ(line.FarExpect(session, 1), kEot);
  line.FarWrite(kNak);
  EXPECT_EQ(line.FarExpect(session, 1), kEot);
  line.FarWrite(kAck + kC);
  EXPECT_EQ(line.FarExpect(session, 133), Header("", ""));
  line.FarWrite(kAck + "rest");
  ASSERT_TRUE(line.RunUntil(session, [&] { return session.Over(); }));
  EXPECT_EQ(session.Result(), TTransferResult::trDone);
  EXPECT_EQ(session.ResultText().toStdString(), "YMODEM sent fw.bin, 1100 bytes");
  // What follows the last ACK is the device's again.
  EXPECT_TRUE(line.RunUntil(session, [&] { return line.screen == "rest"; }));
}

// Nothing ever comes back: each side asks again every 10 s, the receiver
// falls back from CRC to the checksum after three tries, and ten retries end
// it with CAN, in 100 s of the stepping clock.
TEST_F(FarEndTest, SilentFarEndEndsAfterTenRetries) {
  const QString path = root.filePath(QStringLiteral("fw.bin"));
  WriteFileBytes(path, "data");
  struct Case {
    const char* what;
    std::function<std::unique_ptr<TTransferSession>()> make;
    std::string toFarEnd;
  };
  const Case cases[] = {
      {"receive",
       [&] {
         return std::make_unique<TXYModemReceive>(TXYModemProtocol::xmXmodem, Folder(), "fw.bin");
       },
       kC + kC + kC + std::string(7, '\x15') + kCancel},
      {"send",
       [&] {
         return std::make_unique<TXYModemSend>(
             TXYModemProtocol::xmXmodem,
             std::vector<std::string>{QFile::encodeName(path).toStdString()}, false);
       },
       kCancel},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clock.now = 0;
    auto session = c.make();
    ASSERT_TRUE(line.RunUntil(
        *session, [&] { return session->Over(); }, TimeRuns()));
    EXPECT_EQ(session->ResultText().toStdString(), "XMODEM stopped: no answer for 10 s");
    EXPECT_GE(clock.now, 100000u);
    EXPECT_LT(clock.now, 103000u);
    EXPECT_EQ(line.FarExpect(*session, c.toFarEnd.size()), c.toFarEnd);
    line.Drain();
    EXPECT_EQ(line.farReceived, "");
    EXPECT_EQ(Names(folder), QStringList());
  }
}

// A name from the device keeps only what follows its last "/"; a name that
// is then empty, "." or "..", or holds a control byte is refused and the far
// end is told. An empty name ends the batch. Nothing lands outside the folder.
TEST_F(FarEndTest, NamesFromTheDeviceStayInTheFolder) {
  struct Case {
    std::string sent;
    const char* kept;  // nullptr: refused
  };
  const Case cases[] = {
      {"../x", "x"},          {"/etc/passwd", "passwd"}, {"a/b/../c.txt", "c.txt"},
      {"a\x1b[2Jb", nullptr}, {"tab\tname", nullptr},    {"del\x7f", nullptr},
      {"dir/", nullptr},      {"..", nullptr},           {"x/.", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sent);
    TXYModemReceive session(TXYModemProtocol::xmYmodem, Folder());
    EXPECT_EQ(line.FarExpect(session, 1), kC);
    if (c.kept == nullptr) {
      Say(session, Header(c.sent, "5"), kCancel);
      ASSERT_TRUE(line.RunUntil(
          session, [&] { return session.Over(); }, TimeRuns()));
      EXPECT_EQ(session.Reason().toStdString(), "file name refused");
      EXPECT_EQ(Names(folder), QStringList());
    } else {
      Say(session, Header(c.sent, "5"), kAck + kC);
      Say(session, Block(1, "hello"), kAck);
      EndOfBatch(session);
      EXPECT_EQ(session.Result(), TTransferResult::trDone);
      EXPECT_EQ(Names(folder), QStringList{QString::fromLatin1(c.kept)});
      EXPECT_EQ(ReadFileBytes(folder + '/' + QString::fromLatin1(c.kept)), "hello");
      QFile::remove(folder + '/' + QString::fromLatin1(c.kept));
    }
    EXPECT_EQ(Names(root.path()), QStringList{QStringLiteral("in")});
    line.Drain();
  }

  // An empty first name: a batch of no files.
  TXYModemReceive session(TXYModemProtocol::xmYmodem, Folder());
  EXPECT_EQ(line.FarExpect(session, 1), kC);
  Say(session, Header("", ""), kAck);
  ASSERT_TRUE(line.RunUntil(session, [&] { return session.Over(); }));
  EXPECT_EQ(session.ResultText().toStdString(), "YMODEM received no file");
  EXPECT_EQ(Names(folder), QStringList());
}

// Files already there keep their bytes: the new ones get the next number
// before the extension.
TEST_F(FarEndTest, ExistingNamesAreNeverReplaced) {
  WriteFileBytes(folder + QStringLiteral("/fw.bin"), "old");
  WriteFileBytes(folder + QStringLiteral("/fw (1).bin"), "older");
  TXYModemReceive session(TXYModemProtocol::xmYmodem, Folder());
  EXPECT_EQ(line.FarExpect(session, 1), kC);
  for (const std::string data : {"new", "newer"}) {
    Say(session, Header("fw.bin", std::to_string(data.size())), kAck + kC);
    Say(session, Block(1, data), kAck);
    Say(session, kEot, kNak);
    Say(session, kEot, kAck + kC);
  }
  // The device's prompt right after the batch is the screen's.
  Say(session, Header("", "") + "=> ", kAck);
  ASSERT_TRUE(line.RunUntil(session, [&] { return session.Over() && line.screen == "=> "; }));
  EXPECT_EQ(session.ResultText().toStdString(), "YMODEM received 2 files, 8 bytes");
  EXPECT_EQ(Names(folder), (QStringList{"fw (1).bin", "fw (2).bin", "fw (3).bin", "fw.bin"}));
  EXPECT_EQ(ReadFileBytes(folder + QStringLiteral("/fw.bin")), "old");
  EXPECT_EQ(ReadFileBytes(folder + QStringLiteral("/fw (1).bin")), "older");
  EXPECT_EQ(ReadFileBytes(folder + QStringLiteral("/fw (2).bin")), "new");
  EXPECT_EQ(ReadFileBytes(folder + QStringLiteral("/fw (3).bin")), "newer");
}

// The disk fills (a file size limit stands in): the transfer stops with that
// reason, the far end is told, and the partial file goes.
TEST_F(FarEndTest, AFullDiskStopsTheReceive) {
  const std::string data = RandomBytes(4096);
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limited = saved;
  limited.rlim_cur = 2048;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);

  TXYModemReceive session(TXYModemProtocol::xmYmodem, Folder());
  EXPECT_EQ(line.FarExpect(session, 1), kC);
  Say(session, Header("big.bin", "4096"), kAck + kC);
  Say(session, Block(1, data.substr(0, 1024)), kAck);
  Say(session, Block(2, data.substr(1024, 1024)), kAck);
  Say(session, Block(3, data.substr(2048, 1024)), kCancel);
  ASSERT_TRUE(line.RunUntil(
      session, [&] { return session.Over(); }, TimeRuns()));

  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(session.ResultText().toStdString(), "YMODEM stopped: the disk is full");
  EXPECT_EQ(session.FileName().toStdString(), "big.bin");
  EXPECT_EQ(Names(folder), QStringList());
}

}  // namespace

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
// it with CAN, in 100 s of the stepping clock, which the reason tells.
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
    EXPECT_GE(clock.now, 100000u);
    EXPECT_LT(clock.now, 103000u);
    // The time that passed, not one wait's.
    EXPECT_EQ(session->ResultText().toStdString(), "XMODEM stopped: no answer for 100 s");
    EXPECT_EQ(line.FarExpect(*session, c.toFarEnd.size()), c.toFarEnd);
    line.Drain();
    EXPECT_EQ(line.farReceived, "");
    EXPECT_EQ(Names(folder), QStringList());
  }
}

// Every block acknowledged, the receiver's word on the end goes missing (as
// lrzsz's rx and rb flush their last ACK away when they exit): 3 s later the
// send has succeeded, with nothing sent after. A YMODEM receiver that asks
// for the next file instead of acknowledging an EOT has the file as well.
TEST_F(FarEndTest, SendSucceedsOnceEveryBlockIsAcknowledged) {
  const std::string data = RandomBytes(200);
  const QString path = root.filePath(QStringLiteral("fw.bin"));
  WriteFileBytes(path, data);
  const std::string file = QFile::encodeName(path).toStdString();
  const std::string head = Block(0, "fw.bin", true, 0).substr(0, 3);
  struct Case {
    const char* what;
    TXYModemProtocol protocol;
    // The far end's side up to where it falls silent: what it sends, then
    // how many bytes it then expects.
    std::vector<std::pair<std::string, std::size_t>> script;
    const char* result;
  };
  const Case cases[] = {
      {"XMODEM, EOT unanswered",
       TXYModemProtocol::xmXmodem,
       {{kC, 133}, {kAck, 133}, {kAck, 1}},
       "XMODEM sent fw.bin, 200 bytes"},
      {"YMODEM, end of batch unanswered",
       TXYModemProtocol::xmYmodem,
       {{kC, 133}, {kAck + kC, 133}, {kAck, 133}, {kAck, 1}, {kAck + kC, 133}},
       "YMODEM sent fw.bin, 200 bytes"},
      {"YMODEM, the next file asked for in place of the EOT's ACK",
       TXYModemProtocol::xmYmodem,
       {{kC, 133}, {kAck + kC, 133}, {kAck, 133}, {kAck, 1}, {kC, 133}},
       "YMODEM sent fw.bin, 200 bytes"},
      {"YMODEM, end of batch never asked for",
       TXYModemProtocol::xmYmodem,
       {{kC, 133}, {kAck + kC, 133}, {kAck, 133}, {kAck, 1}, {kAck, 0}},
       "YMODEM sent fw.bin, 200 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clock.now = 0;
    TXYModemSend session(c.protocol, {file}, false);
    for (const auto& [says, expects] : c.script) {
      line.FarWrite(says);
      EXPECT_EQ(line.FarExpect(session, expects).size(), expects);
    }
    if (c.script.back().second > 0) {
      // Quiet for 3 s from the last byte out: not before.
      clock.now += 2999;
      for (int i = 0; i < 5; ++i) line.Tick(session);
      EXPECT_FALSE(session.Ended());
      clock.now += 1;
    }
    // A tenth of a second of the clock for each real millisecond, so that
    // the line keeps up with it.
    ASSERT_TRUE(line.RunUntil(
        session, [&] { return session.Over(); },
        [&] {
          clock.now += 100;
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }));
    EXPECT_LT(clock.now, 10000u) << "waited as for a retry";
    EXPECT_EQ(session.Result(), TTransferResult::trDone);
    EXPECT_EQ(session.ResultText().toStdString(), c.result);
    line.Drain();
    EXPECT_EQ(line.farReceived, "");
  }
}

// What block 0 announces is held against the folder before a byte comes: a
// name longer than the folder takes, or a size beyond its free room, is
// refused at once. A file that turns out shorter or longer than announced
// stays under its temporary name, every byte of it, and the transfer says
// how much of how much arrived.
TEST_F(FarEndTest, AnnouncedSizesAndNamesAreHeldToTheFolder) {
  ULARGE_INTEGER room{};
  ASSERT_TRUE(GetDiskFreeSpaceExA(QFile::encodeName(folder).constData(), &room, nullptr, nullptr));
  const std::string beyond = std::to_string(room.QuadPart + (std::uint64_t{1} << 30));
  const std::string data = RandomBytes(20 * 1024);
  struct Case {
    const char* what;
    std::string name;
    std::string fields;
    std::size_t blocks;  // 1K blocks of data sent, each answered by ACK
    std::string reason;  // the reason after "YMODEM stopped: "
    std::size_t kept;    // bytes kept under the temporary name
  };
  const Case cases[] = {
      {"short", "short.bin", "30000", 20, "20480 of 30000 bytes arrived, kept as .brakmo-0.part",
       20480},
      {"long", "long.bin", "1000", 2, "2048 of 1000 bytes arrived, kept as .brakmo-0.part", 2048},
      {"beyond the free room", "huge.bin", beyond, 0,
       "not enough room in the folder (" + beyond + " bytes announced, ", 0},
      {"a name of 300 bytes", std::string(296, 'n') + ".bin", "5", 0,
       "the name is longer than the folder allows (300 bytes", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TXYModemReceive session(TXYModemProtocol::xmYmodem, Folder());
    EXPECT_EQ(line.FarExpect(session, 1), kC);
    if (c.blocks == 0) {
      Say(session, Header(c.name, c.fields), kCancel);
    } else {
      Say(session, Header(c.name, c.fields), kAck + kC);
      for (std::size_t i = 0; i < c.blocks; ++i)
        Say(session, Block(static_cast<BYTE>(i + 1), data.substr(i * 1024, 1024)), kAck);
      Say(session, kEot, kNak);
      Say(session, kEot, kCancel);
    }
    ASSERT_TRUE(line.RunUntil(
        session, [&] { return session.Over(); }, TimeRuns()));
    EXPECT_EQ(session.Result(), TTransferResult::trFailed);
    EXPECT_EQ(session.Reason().toStdString().substr(0, c.reason.size()), c.reason);
    EXPECT_EQ(session.FileName().toStdString(), c.name);
    if (c.kept == 0) {
      EXPECT_EQ(Names(folder), QStringList());
    } else {
      EXPECT_EQ(Names(folder), QStringList{QStringLiteral(".brakmo-0.part")});
      EXPECT_TRUE(ReadFileBytes(folder + QStringLiteral("/.brakmo-0.part")) ==
                  data.substr(0, c.kept));
      QFile::remove(folder + QStringLiteral("/.brakmo-0.part"));
    }
    line.Drain();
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

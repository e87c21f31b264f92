// XMODEM, YMODEM and ZMODEM between the terminal's port and lrzsz at the far
// end of a socat null-modem cable: files of every awkward size arrive exact
// both ways, a batch keeps its names, and either side can cancel.
#include "support/transfer_line.h"
#include "transfer/XYModemReceive.h"
#include "transfer/XYModemSend.h"
#include "transfer/ZmodemSession.h"

#include <functional>
#include <map>
#include <memory>
#include <random>

namespace {

using transfer_line::FarProgram;
using transfer_line::Names;
using transfer_line::ReadFileBytes;
using transfer_line::TransferLine;
using transfer_line::WriteFileBytes;

// The sizes around the block sizes, and a larger random file.
const std::vector<std::size_t> kSizes = {0, 1, 127, 128, 129, 1024, 1025, 100 * 1024};

// The same size and seed give the same bytes in every run, since the standard fixes the output of
// mt19937. Each byte is the low eight bits of one draw, so control bytes, CR, LF and 0xFF can all
// turn up in a file. Size 0 gives an empty string.
std::string RandomBytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

// XMODEM carries no length: the file that arrives is the one sent, then
// 0x1A up to a whole block.
::testing::AssertionResult SameUpToPadding(const std::string& sent, const std::string& got) {
  // The length is tested first because the tests below subtract the sizes: they are unsigned, and
  // a shorter arrival would wrap to a huge number.
  if (got.size() < sent.size() || got.compare(0, sent.size(), sent) != 0)
    return ::testing::AssertionFailure()
           << "the bytes differ (" << got.size() << " bytes for " << sent.size() << ")";
  // Fewer than 128 padding bytes may follow. 129 bytes sent must arrive as 256, with 127 of 0x1A;
  // 1024 arrive as 1024, with none; and 0 arrive as 0, where the search starts at the end and
  // finds nothing.
  if (got.size() % 128 != 0 || got.size() - sent.size() >= 128 ||
      got.find_first_not_of('\x1a', sent.size()) != std::string::npos)
    return ::testing::AssertionFailure() << "padding of " << got.size() - sent.size();
  return ::testing::AssertionSuccess();
}

// GoogleTest builds a new fixture for each test, so the folders and the map start empty every
// time. Within a test they are shared by all its cases, so each loop has to remove what its case
// delivered.
class LrzszTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so the tests can rely on the line and
  // the three folders.
  void SetUp() override {
    ASSERT_TRUE(line.ready) << "no socat line";
    ASSERT_TRUE(files.isValid() && far.isValid() && arrived.isValid());
  }

  // A file to send, of size random bytes; its path.
  std::string MakeFile(const QString& name, std::size_t size) {
    // The seed follows the size, so files of different sizes differ in content and not just in
    // length. Asking for one size again, as the XMODEM cases do with 1025, writes the same bytes
    // again.
    const std::string bytes = RandomBytes(size, static_cast<unsigned>(size) + 7);
    WriteFileBytes(files.filePath(name), bytes);
    sent[name] = bytes;
    return QFile::encodeName(files.filePath(name)).toStdString();
  }

  // The line is drained before the program starts, so that what an earlier case left there does
  // not mix with the new transfer. The check is an EXPECT because ASSERT cannot be used in a
  // function that returns a value; the caller gets a program object even when the start failed.
  std::unique_ptr<FarProgram> Start(const char* program, const QStringList& args) {
    line.Drain();
    auto p = std::make_unique<FarProgram>(QString::fromLatin1(program), args, far.path(),
                                          far.filePath(QStringLiteral(".errors")));
    EXPECT_TRUE(p->started) << program;
    return p;
  }

  // Runs the session until it is over and the far end's program has ended.
  void RunToEnd(TTransferSession& session, FarProgram& program) {
    // The line holds a plain pointer to the program just for the run. It is cleared before the
    // ASSERT, which returns on failure, so no pointer outlives the caller's program.
    line.farProgram = &program;
    // Both ends are waited for: the session can be over while the program is still finishing, and
    // the tests read its exit code next. A failure here leaves this helper alone; the calling test
    // goes on to its own checks.
    const bool ended = line.RunUntil(session, [&] { return session.Over() && program.Finished(); });
    line.farProgram = nullptr;
    ASSERT_TRUE(ended) << "over " << session.Over() << ", far end " << program.Errors();
  }

  // 1024 gives f1024.bin. The same name is the file's name on disk and its key in the map of sent
  // bytes.
  QString SizeName(std::size_t size) { return QStringLiteral("f%1.bin").arg(size); }

  TransferLine line;
  QTemporaryDir files;    // what the terminal sends
  QTemporaryDir far;      // the far end's folder
  QTemporaryDir arrived;  // where the terminal receives
  // What MakeFile wrote, by bare file name, to compare with what arrives.
  std::map<QString, std::string> sent;
};

// XMODEM carries no name either, so rx is told to store the file as got.bin, and the bytes are
// looked up under the name they were sent from.
TEST_F(LrzszTest, XmodemSendArrivesAtRx) {
  struct Case {
    std::size_t size;
    bool crc;  // rx -c asks for CRC-16, rx alone for the checksum
    bool oneK;
  };
  std::vector<Case> cases;
  for (std::size_t size : kSizes) cases.push_back({size, true, false});
  // With the checksum, 1025 bytes fill eight blocks of 128 and leave one byte for a ninth, which
  // arrives with 127 bytes of padding.
  cases.push_back({1025, false, false});
  // 102401 bytes are a hundred 1K blocks and one byte. The padding limit means that byte has to
  // travel in a 128-byte block, for 102528 bytes in all; a last 1K block would add 1023 bytes and
  // fail the comparison.
  cases.push_back({100 * 1024 + 1, true, true});
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size << " bytes, crc " << c.crc << ", 1K " << c.oneK);
    const std::string path = MakeFile(SizeName(c.size), c.size);
    QStringList args;
    if (c.crc) args << QStringLiteral("-c");
    args << QStringLiteral("got.bin");
    auto rx = Start("rx", args);
    TXYModemSend session(TXYModemProtocol::xmXmodem, {path}, c.oneK);
    RunToEnd(session, *rx);
    EXPECT_EQ(session.Result(), TTransferResult::trDone) << session.ResultText().toStdString();
    EXPECT_EQ(rx->ExitCode(), 0) << rx->Errors();
    EXPECT_TRUE(SameUpToPadding(sent[SizeName(c.size)],
                                ReadFileBytes(far.filePath(QStringLiteral("got.bin")))));
    // Nothing of the protocol may show up as terminal output.
    EXPECT_EQ(line.screen, "");
    // Without this, a case that delivered nothing could be compared with the file of the case
    // before.
    QFile::remove(far.filePath(QStringLiteral("got.bin")));
  }
}

// One batch carries every size; the names come through with the files.
TEST_F(LrzszTest, YmodemAndZmodemBatchesArriveAtRbAndRz) {
  // The factories below capture this vector by reference, so it must be filled before one is
  // called and must live as long as the table.
  std::vector<std::string> paths;
  for (std::size_t size : kSizes) paths.push_back(MakeFile(SizeName(size), size));
  struct Case {
    const char* program;
    std::function<std::unique_ptr<TTransferSession>()> make;
  };
  const Case cases[] = {
      {"rb",
       [&] { return std::make_unique<TXYModemSend>(TXYModemProtocol::xmYmodem, paths, false); }},
      {"rz", [&] { return std::make_unique<TZmodemSession>(paths, 11520); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    // The files are random bytes, so the program is asked for a binary transfer, with no
    // conversion of line ends.
    auto program = Start(c.program, {QStringLiteral("-b")});
    // The session is made by its factory only now, after the program was started, and not while
    // the table is built.
    auto session = c.make();
    RunToEnd(*session, *program);
    EXPECT_EQ(session->Result(), TTransferResult::trDone) << session->ResultText().toStdString();
    EXPECT_EQ(program->ExitCode(), 0) << program->Errors();
    std::uint64_t total = 0;
    for (std::size_t size : kSizes) {
      // Unlike XMODEM, both protocols announce the size, so the match is exact, with no padding
      // allowed. Comparing inside EXPECT_TRUE keeps a failure from printing 100 KiB of binary.
      EXPECT_TRUE(ReadFileBytes(far.filePath(SizeName(size))) == sent[SizeName(size)])
          << SizeName(size).toStdString();
      QFile::remove(far.filePath(SizeName(size)));
      // The eight sizes add up to 104834, the byte count that the result text must show.
      total += size;
    }
    EXPECT_EQ(
        session->ResultText().toStdString(),
        std::string(session->Protocol()) + " sent 8 files, " + std::to_string(total) + " bytes");
  }
}

// lrzsz started on the line itself, as on a device's shell: the send has
// succeeded once every file's EOT is acknowledged, whatever the receiver
// leaves unanswered as it ends (rb does not acknowledge the batch's end).
TEST_F(LrzszTest, SendsToRxAndRbOnTheLineEndAsDone) {
  // 20480 bytes are exactly 160 blocks of 128, so rx has nothing to pad. With the 1025 bytes of
  // the other file the batch comes to 21505.
  const std::string small = MakeFile(QStringLiteral("s20k.bin"), 20 * 1024);
  const std::string other = MakeFile(QStringLiteral("o1025.bin"), 1025);
  struct Case {
    const char* program;
    QStringList args;
    std::function<std::unique_ptr<TTransferSession>()> make;
    std::vector<QString> files;  // as they arrive
    const char* result;
  };
  const Case cases[] = {
      {"rx",
       {QStringLiteral("s20k.bin")},  // the checksum
       [&] {
         return std::make_unique<TXYModemSend>(TXYModemProtocol::xmXmodem,
                                               std::vector<std::string>{small}, false);
       },
       {QStringLiteral("s20k.bin")},
       "XMODEM sent s20k.bin, 20480 bytes"},
      {"rb",
       {},
       [&] {
         return std::make_unique<TXYModemSend>(TXYModemProtocol::xmYmodem,
                                               std::vector<std::string>{small, other}, false);
       },
       {QStringLiteral("s20k.bin"), QStringLiteral("o1025.bin")},
       "YMODEM sent 2 files, 21505 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    line.Drain();
    transfer_line::OnLineProgram program(QString::fromLatin1(c.program), c.args, far.path(),
                                         line.farPath);
    ASSERT_TRUE(program.started);
    auto session = c.make();
    // No farProgram is set on the line, unlike in RunToEnd: this program was given the path of the
    // far end and talks to it directly.
    ASSERT_TRUE(line.RunUntil(*session, [&] { return session->Over() && program.Finished(); }))
        << session->ResultText().toStdString();
    EXPECT_EQ(program.ExitCode(), 0);
    EXPECT_EQ(session->Result(), TTransferResult::trDone);
    EXPECT_EQ(session->ResultText().toStdString(), c.result);
    for (const QString& name : c.files) {
      // Just the first bytes are compared, as many as were sent, so padding after them is
      // accepted. A file that is too short still fails, because substr then returns fewer bytes.
      EXPECT_TRUE(ReadFileBytes(far.filePath(name)).substr(0, sent[name].size()) == sent[name])
          << name.toStdString();
      QFile::remove(far.filePath(name));
    }
  }
}

// The session is given the name got.bin, as nothing that sx sends could supply one.
TEST_F(LrzszTest, XmodemReceiveFromSx) {
  for (std::size_t size : kSizes) {
    SCOPED_TRACE(size);
    const std::string path = MakeFile(SizeName(size), size);
    auto sx = Start("sx", {QString::fromStdString(path)});
    TXYModemReceive session(TXYModemProtocol::xmXmodem,
                            QFile::encodeName(arrived.path()).toStdString(), "got.bin");
    // RunToEnd does not fit here, as it would also wait for sx to finish, so the pointer is set
    // and cleared by hand.
    line.farProgram = sx.get();
    // sx does not end for an empty file; the transfer does.
    ASSERT_TRUE(line.RunUntil(session, [&] { return session.Over(); })) << sx->Errors();
    line.farProgram = nullptr;
    EXPECT_EQ(session.Result(), TTransferResult::trDone) << session.ResultText().toStdString();
    EXPECT_TRUE(SameUpToPadding(sent[SizeName(size)],
                                ReadFileBytes(arrived.filePath(QStringLiteral("got.bin")))));
    EXPECT_EQ(Names(arrived.path()), QStringList{QStringLiteral("got.bin")});
    QFile::remove(arrived.filePath(QStringLiteral("got.bin")));
  }
}

// The programs get full paths, but the files must arrive under their bare names. Both cases send
// the same list into the same folder.
TEST_F(LrzszTest, YmodemAndZmodemBatchesArriveFromSbAndSz) {
  QStringList args{QStringLiteral("-b")};
  for (std::size_t size : kSizes) args << QString::fromStdString(MakeFile(SizeName(size), size));
  const std::string folder = QFile::encodeName(arrived.path()).toStdString();
  struct Case {
    const char* program;
    std::function<std::unique_ptr<TTransferSession>()> make;
  };
  const Case cases[] = {
      {"sb", [&] { return std::make_unique<TXYModemReceive>(TXYModemProtocol::xmYmodem, folder); }},
      {"sz", [&] { return std::make_unique<TZmodemSession>(folder, 11520); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    auto program = Start(c.program, args);
    auto session = c.make();
    RunToEnd(*session, *program);
    EXPECT_EQ(session->Result(), TTransferResult::trDone) << session->ResultText().toStdString();
    EXPECT_EQ(program->ExitCode(), 0) << program->Errors();
    QStringList names;
    for (std::size_t size : kSizes) {
      EXPECT_TRUE(ReadFileBytes(arrived.filePath(SizeName(size))) == sent[SizeName(size)])
          << SizeName(size).toStdString();
      names << SizeName(size);
    }
    // The lists are compared in order, and names were added by size: as text, f1024.bin comes
    // before f127.bin.
    names.sort();
    EXPECT_EQ(Names(arrived.path()), names);  // no temporary file left
    // Files left from the sb case would be in the way of the same names from sz.
    for (const QString& name : names) QFile::remove(arrived.filePath(name));
  }
}

// The names sz sends are held to YMODEM's rule before rz sees them: the last
// part of a path is what is kept, a name with a control byte is refused at
// once (sz is told and ends), and no staging folder is left behind.
TEST_F(LrzszTest, ZmodemNamesFollowTheRuleOfYmodem) {
  // Starting sz two folders down lets "../x" name a real file, sub/x, that is still inside the
  // temporary folder.
  const QString home = far.filePath(QStringLiteral("sub/deeper"));
  ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/a")) && QDir().mkpath(home + "/c"));
  const std::map<QString, std::string> files = {
      {QStringLiteral("sub/deeper/plain.txt"), "plain text"},
      {QStringLiteral("sub/deeper/a/b"), "b from a"},
      {QStringLiteral("sub/deeper/c/b"), "another b"},
      {QStringLiteral("sub/x"), "x above"},
      {QStringLiteral("sub/deeper/ctl\x01name"), "hidden"},
  };
  for (const auto& [name, bytes] : files) WriteFileBytes(far.filePath(name), bytes);
  struct Case {
    const char* what;
    QStringList sent;  // as sz is given them, in sub/deeper
    // Listed in the order in which the folder listing returns them, since the names are not sorted
    // before the comparison below: "b" before "b (1)".
    std::vector<std::pair<QString, std::string>> kept;
    std::string result;
  };
  const Case cases[] = {
      {"a plain name",
       {QStringLiteral("plain.txt")},
       {{"plain.txt", "plain text"}},
       "ZMODEM received plain.txt, 10 bytes"},
      {"a path", {QStringLiteral("a/b")}, {{"b", "b from a"}}, "ZMODEM received b, 8 bytes"},
      {"a parent folder",
       {QStringLiteral("../x")},
       {{"x", "x above"}},
       "ZMODEM received x, 7 bytes"},
      {"an absolute path",
       {far.filePath(QStringLiteral("sub/x"))},
       {{"x", "x above"}},
       "ZMODEM received x, 7 bytes"},
      {"one name twice",
       {QStringLiteral("a/b"), QStringLiteral("c/b")},
       {{"b", "b from a"}, {"b (1)", "another b"}},
       "ZMODEM received 2 files, 17 bytes"},
      {"a control byte", {QStringLiteral("ctl\x01name")}, {}, "ZMODEM stopped: file name refused"},
  };
  const std::string folder = QFile::encodeName(arrived.path()).toStdString();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    line.Drain();
    // Option -f makes sz send the path as given; otherwise it would strip the folders itself and
    // the session would never see them. Start is not used because sz has to run in sub/deeper for
    // the relative names to resolve.
    FarProgram sz(QStringLiteral("sz"), QStringList{QStringLiteral("-f")} + c.sent, home,
                  far.filePath(QStringLiteral(".errors")));
    ASSERT_TRUE(sz.started);
    TZmodemSession session(folder, 11520);
    line.farProgram = &sz;
    ASSERT_TRUE(line.RunUntil(session, [&] { return session.Over(); }));
    // Told at once, sz ends well within the minute it would wait for rz.
    EXPECT_TRUE(line.RunUntil(
        session, [&] { return sz.Finished(); }, {}, std::chrono::seconds(20)))
        << "sz left waiting";
    line.farProgram = nullptr;
    EXPECT_EQ(session.ResultText().toStdString(), c.result);
    QStringList names;
    for (const auto& [name, bytes] : c.kept) {
      EXPECT_TRUE(ReadFileBytes(arrived.filePath(name)) == bytes) << name.toStdString();
      names << name;
    }
    EXPECT_EQ(Names(arrived.path()), names);  // nothing else, no staging folder
    if (c.kept.empty()) {
      // The refused name can still be shown, with a question mark in place of the control byte.
      EXPECT_EQ(session.FileName().toStdString(), "ctl?name");
      EXPECT_NE(sz.ExitCode(), 0) << "sz was not told";
    } else {
      EXPECT_EQ(sz.ExitCode(), 0) << sz.Errors();
    }
    // The name b is used by more than one case; a leftover would make the next one arrive as "b
    // (1)".
    for (const QString& name : names) QFile::remove(arrived.filePath(name));
  }
}

// Either side stops a transfer half way: the other side hears of it and
// ends, and a file being received leaves nothing behind.
TEST_F(LrzszTest, CancelFromEitherSide) {
  // Large enough that the cancel, at 32 KiB, comes with most of the file still to go.
  const std::string path = MakeFile(QStringLiteral("big.bin"), 400 * 1024);
  const std::string folder = QFile::encodeName(arrived.path()).toStdString();
  struct Case {
    const char* program;
    QStringList args;
    bool terminalCancels;
    std::function<std::unique_ptr<TTransferSession>()> make;
  };
  const QString file = QString::fromStdString(path);
  const Case cases[] = {
      {"rb",
       {},
       true,
       [&] {
         return std::make_unique<TXYModemSend>(TXYModemProtocol::xmYmodem,
                                               std::vector<std::string>{path}, false);
       }},
      {"sb",
       {file},
       true,
       [&] { return std::make_unique<TXYModemReceive>(TXYModemProtocol::xmYmodem, folder); }},
      {"sz", {file}, true, [&] { return std::make_unique<TZmodemSession>(folder, 11520); }},
      {"rb",
       {},
       false,
       [&] {
         return std::make_unique<TXYModemSend>(TXYModemProtocol::xmYmodem,
                                               std::vector<std::string>{path}, false);
       }},
      {"sb",
       {file},
       false,
       [&] { return std::make_unique<TXYModemReceive>(TXYModemProtocol::xmYmodem, folder); }},
      {"rz",
       {},
       false,
       [&] { return std::make_unique<TZmodemSession>(std::vector<std::string>{path}, 11520); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.program << (c.terminalCancels ? " cancelled here" : " cancelled there"));
    auto program = Start(c.program, QStringList{QStringLiteral("-b")} + c.args);
    auto session = c.make();
    line.farProgram = program.get();
    // Waiting for 32 KiB puts the cancel in the middle of the data and not in the opening
    // exchange. The line is run by hand up to this point, since RunToEnd would carry the transfer
    // through to its end.
    ASSERT_TRUE(line.RunUntil(*session, [&] { return session->Bytes() >= 32 * 1024; }))
        << session->ResultText().toStdString() << "; " << program->Errors();
    if (c.terminalCancels) {
      session->Cancel();
    } else {
      program->Terminate();
    }
    line.farProgram = nullptr;
    RunToEnd(*session, *program);
    // The result is the same whoever cancels; the reason tells the two apart.
    EXPECT_EQ(session->Result(), TTransferResult::trFailed);
    if (c.terminalCancels) {
      EXPECT_EQ(session->Reason().toStdString(), "cancelled");
      EXPECT_NE(program->ExitCode(), 0);
    } else {
      EXPECT_EQ(session->Reason().toStdString(), "cancelled by the device");
    }
    // This matters in the cases where the terminal receives; when it sends, the folder was empty
    // all along.
    EXPECT_EQ(Names(arrived.path()), QStringList());
    // Clears what rb or rz may have kept of the file, so the next case starts without it. In the
    // sb and sz cases there is nothing to remove, and the failed removal is ignored.
    QFile::remove(far.filePath(QStringLiteral("big.bin")));
  }
}

}  // namespace

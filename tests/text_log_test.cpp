// The timestamped text log: byte streams and the lines they give, appending
// and overwriting, and a file that refuses.
#include "transfer/TextLog.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <string>
#include <vector>

namespace {

// The times blocks arrive at, and how they are written.
constexpr SYSTEMTIME kT1{2026, 12, 3, 16, 17, 18, 8, 123};
// SYSTEMTIME puts the day of the week third, so 6 is Saturday and the day is the 2 after it.
// Month, day, hour, minute and second have one digit each and the milliseconds are 6, so k2 shows
// the zero padding of each.
constexpr SYSTEMTIME kT2{2027, 1, 6, 2, 3, 4, 5, 6};
const std::string k1 = "[2026-12-16 17:18:08.123] ";
const std::string k2 = "[2027-01-02 03:04:05.006] ";

// Each test gets a fixture of its own and so an empty folder; the cases looped over inside one
// test share that folder.
class TextLogTest : public ::testing::Test {
 protected:
  // Encoded to bytes because the log's Start takes a char path. Without an argument each call
  // names the same file.
  std::string Path(const char* name = "log.txt") const {
    return QFile::encodeName(dir.filePath(name)).toStdString();
  }
  // Opens the file through a handle of its own, so it also works while the log still holds the
  // file. The marker keeps a file that can't be opened from passing for an empty one.
  std::string Read(const std::string& path) const {
    QFile f(QFile::decodeName(path.c_str()));
    if (!f.open(QIODevice::ReadOnly)) return "<unreadable>";
    return f.readAll().toStdString();
  }
  // A failed ASSERT here leaves only Put, not the calling test. The QFile closes on return, so the
  // bytes are in the file before a log opens it.
  void Put(const std::string& path, const std::string& bytes) const {
    QFile f(QFile::decodeName(path.c_str()));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes.data(), static_cast<qint64>(bytes.size()));
  }
  // The size goes along with the pointer, so a NUL inside a block counts as a byte like the
  // others.
  static bool Write(TTextLog& log, const std::string& block, const SYSTEMTIME& at) {
    return log.Write(reinterpret_cast<const BYTE*>(block.data()), static_cast<DWORD>(block.size()),
                     at);
  }

  QTemporaryDir dir;
};

TEST_F(TextLogTest, ByteStreamsBecomeLines) {
  struct Case {
    const char* what;
    std::vector<std::string> blocks;  // the first arrives at kT1, the others at kT2
    std::string file;
  };
  using S = std::string;
  // Literals are split where a hex escape would swallow the next character: "\x07" followed by "a"
  // in one literal would read as \x07a. The S(..., 6) case gives its length because a plain
  // literal would end at its NUL. In "50%\r60%\r\r\n" the first two CRs are followed by something
  // other than LF and come out as \x0D; the third belongs to the LF and vanishes.
  const Case cases[] = {
      {"LF ends a line", {"one\ntwo\n"}, k1 + "one\n" + k1 + "two\n"},
      {"CR LF ends one line", {"one\r\ntwo\r\n"}, k1 + "one\n" + k1 + "two\n"},
      {"empty lines are lines", {"\n\r\n"}, k1 + "\n" + k1 + "\n"},
      {"a bare CR ends nothing", {"50%\r60%\r\r\n"}, k1 + "50%\\x0D60%\\x0D\n"},
      {"CSI left out", {"\x1b[1;31mred\x1b[0m \x1b[?25l!\n"}, k1 + "red !\n"},
      {"OSC to BEL and to ESC \\",
       {"\x1b]0;title\x07"
        "a\x1b]8;;x\x1b\\b\n"},
       k1 + "ab\n"},
      {"ESC with intermediates",
       {"\x1b(Bok\x1b"
        "7\x1b#8\n"},
       k1 + "ok\n"},
      {"a line of escapes only", {"\x1b[K\n"}, k1 + "\n"},
      {"control bytes as hex", {S("\x07\t\0\x7f!\n", 6)}, k1 + "\\x07\\x09\\x00\\x7F!\n"},
      {"C0 inside CSI acts",
       {"\x1b[1\x07"
        "2mX\n"},
       k1 + "\\x07X\n"},
      {"CAN cancels a sequence", {"\x1b[12\x18x\n"}, k1 + "\\x18x\n"},
      {"a stray OSC ends at the line end", {"\x1b]junk\nnext\n"}, k1 + "\n" + k1 + "next\n"},
      {"ESC ESC restarts", {"\x1b\x1b[2Jy\n"}, k1 + "y\n"},
      {"valid UTF-8 as it is",
       {"Gr\xc3\xbc\xc3\x9f"
        "e \xe2\x82\xac \xf0\x9f\x98\x80\n"},
       k1 + "Gr\xc3\xbc\xc3\x9f"
            "e \xe2\x82\xac \xf0\x9f\x98\x80\n"},
      {"invalid UTF-8 as Windows-1252",
       {"caf\xe9 \x80 \x9f \xc0\xaf \xed\xa0\x80 \xe2\x82"
        "x\n"},
       k1 + "caf\xc3\xa9 \xe2\x82\xac \xc5\xb8 \xc3\x80\xc2\xaf \xc3\xad\xc2\xa0\xe2\x82\xac "
            "\xc3\xa2\xe2\x80\x9ax\n"},
      {"unassigned Windows-1252 bytes as hex",
       {"\x81\x8d\x8f\x90\x9d\n"},
       k1 + "\\x81\\x8D\\x8F\\x90\\x9D\n"},
      {"a byte from 0x80 ends a sequence", {"\x1b[1\xe9\n"}, k1 + "\xc3\xa9\n"},
      {"a line split across blocks keeps its first time",
       {"abc", "def\nghi\n"},
       k1 + "abcdef\n" + k2 + "ghi\n"},
      {"CR and LF in two blocks", {"abc\r", "\ndef\n"}, k1 + "abc\n" + k2 + "def\n"},
      {"UTF-8 and escapes across blocks", {"\xc3", "\xbc\x1b[3", "1m!\n"}, k1 + "\xc3\xbc!\n"},
      {"the next line starts in the next block", {"a\n", "b\n"}, k1 + "a\n" + k2 + "b\n"},
      {"a line still open is ended at stop", {"prompt> "}, k1 + "prompt> \n"},
      {"what waits is written at stop", {"x\r", "\xe2\x82"}, k1 + "x\\x0D\xc3\xa2\xe2\x80\x9a\n"},
      {"no bytes, no lines", {"", ""}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = Path();
    TTextLog log;
    // The cases share one path, so overwriting is what clears the previous case's lines.
    ASSERT_TRUE(log.Start(path.c_str(), TTextLog::lmOverwrite));
    for (std::size_t i = 0; i < c.blocks.size(); ++i)
      EXPECT_TRUE(Write(log, c.blocks[i], i == 0 ? kT1 : kT2));
    // Stop has to come before the read, as it writes what is still held back: a waiting CR, an
    // unfinished UTF-8 sequence, the end of an open line. For "x\r" then E2 82, that gives \x0D
    // and the two bytes as Windows-1252 characters.
    EXPECT_TRUE(log.Stop());
    EXPECT_FALSE(log.Running());
    EXPECT_EQ(Read(path), c.file);
  }
}

TEST_F(TextLogTest, EachBlockReachesTheFileAsItIsWritten) {
  const std::string path = Path();
  TTextLog log;
  ASSERT_TRUE(log.Start(path.c_str(), TTextLog::lmOverwrite));
  ASSERT_TRUE(Write(log, "abc\ndef\r", kT1));
  EXPECT_EQ(Read(path), k1 + "abc\n" + k1 + "def") << "the CR waits for the next byte";
  // Held for writing: the capture cannot write into the same file.
  EXPECT_EQ(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                        CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr),
            INVALID_HANDLE_VALUE);
  // Must directly follow the failed open, before another call can change the last error.
  // CREATE_ALWAYS would have emptied the file on success, so the full text read further down also
  // shows that the refused open did no harm.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(log.Start(path.c_str(), TTextLog::lmAppend)) << "one log at a time";
  // This LF joins the CR held since the first block. The line was opened at kT1, so kT2 appears
  // nowhere in the file.
  ASSERT_TRUE(Write(log, "\n", kT2));
  EXPECT_TRUE(log.Stop());
  EXPECT_EQ(Read(path), k1 + "abc\n" + k1 + "def\n");
  EXPECT_TRUE(log.Stop()) << "stopping a stopped log does nothing";
  EXPECT_FALSE(Write(log, "late\n", kT2));
  EXPECT_EQ(Read(path), k1 + "abc\n" + k1 + "def\n");
}

TEST_F(TextLogTest, AppendKeepsTheFileAndOverwriteEmptiesIt) {
  struct Case {
    const char* what;
    // Tells an empty file from a missing one, since before is "" for both.
    bool exists;
    std::string before;
    TTextLog::TLogMode mode;
    std::string after;
  };
  const std::string line = k1 + "new\n";
  const Case cases[] = {
      {"append after the last line", true, "old\n", TTextLog::lmAppend, "old\n" + line},
      {"append ends a line cut short", true, "old", TTextLog::lmAppend, "old\n" + line},
      {"append to an empty file", true, "", TTextLog::lmAppend, line},
      {"append creates a missing file", false, "", TTextLog::lmAppend, line},
      {"overwrite empties the file", true, "old\nlonger than the new text\n", TTextLog::lmOverwrite,
       line},
      {"overwrite creates a missing file", false, "", TTextLog::lmOverwrite, line},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The description serves as the file name, so no case finds a file left by another and the
    // missing files really are missing.
    const std::string path = Path(c.what);
    if (c.exists) Put(path, c.before);
    TTextLog log;
    ASSERT_TRUE(log.Start(path.c_str(), c.mode));
    EXPECT_TRUE(Write(log, "new\n", kT1));
    EXPECT_TRUE(log.Stop());
    EXPECT_EQ(Read(path), c.after);
  }
}

TEST_F(TextLogTest, FilesThatRefuse) {
  TTextLog log;
  EXPECT_FALSE(log.Start(Path("missing/log.txt").c_str(), TTextLog::lmAppend));
  // Only some error is asked for here, not a particular code.
  EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_FALSE(log.Start(QFile::encodeName(dir.path()).constData(), TTextLog::lmOverwrite));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED)) << "a folder";
  EXPECT_FALSE(log.Running());

  // A full disk: the write reports it, the log runs until the caller stops it.
  ASSERT_TRUE(log.Start("/dev/full", TTextLog::lmOverwrite));
  EXPECT_FALSE(Write(log, "lost\n", kT1));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
  EXPECT_TRUE(log.Running());
  EXPECT_FALSE(Write(log, "open line", kT1));
  // Ending the open line takes one more write, which fails too. Stop reports that but still ends
  // the log, so a false result does not mean it is running.
  EXPECT_FALSE(log.Stop()) << "the open line cannot be ended";
  EXPECT_FALSE(log.Running());

  // The log can start again afterwards.
  ASSERT_TRUE(log.Start(Path().c_str(), TTextLog::lmOverwrite));
  // The line left open at kT1 on the full device must not carry over: this one begins afresh with
  // the time kT2.
  EXPECT_TRUE(Write(log, "ok\n", kT2));
  EXPECT_TRUE(log.Stop());
  EXPECT_EQ(Read(Path()), k2 + "ok\n");
}

}  // namespace

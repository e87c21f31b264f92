// Initialisation files: lookup rules, integers, key and section lists, and
// writes that change one line and keep every other byte.
#include <windows.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstring>
#include <string>
#include <tuple>
#include <sys/stat.h>

namespace {

// GoogleTest builds a new fixture for each test, so every test starts with its own empty folder,
// which QTemporaryDir removes afterwards. The tests put bytes in place with Put, call the profile
// functions with the full path from Path, and compare the raw file through Get.
class ProfileTest : public ::testing::Test {
 protected:
  // A fatal failure here makes GoogleTest skip the test body, so no test runs without its folder.
  void SetUp() override { ASSERT_TRUE(dir.isValid()); }

  // Returns a temporary string. Path().c_str() is valid until the end of the full expression,
  // which covers the call it is passed to, but the pointer must not be kept.
  std::string Path(const char* name = "test.ini") const { return dir.filePath(name).toStdString(); }

  // Replaces the whole file. Without the Text flag QFile leaves CR and LF alone, and its
  // destructor closes the file, so the bytes are there for the next profile call.
  void Put(const std::string& bytes, const char* name = "test.ini") {
    QFile f(dir.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes.data(), static_cast<qint64>(bytes.size()));
  }

  // The marker text keeps a file that is absent apart from one that is empty, which would give an
  // empty string.
  std::string Get(const char* name = "test.ini") {
    QFile f(dir.filePath(name));
    if (!f.open(QIODevice::ReadOnly)) return "<missing>";
    return f.readAll().toStdString();
  }

  QTemporaryDir dir;
};

// A literal with embedded NULs, all of it.
template <std::size_t N>
std::string Bytes(const char (&s)[N]) {
  // Only the NUL that the compiler appends is dropped. "n=1\0" has N = 5 and gives four bytes, the
  // written NUL among them; building from a plain char pointer would stop at three.
  return std::string(s, N - 1);
}

// CRLF and LF lines, comments, blanks, a duplicate key and section, quotes,
// and a last line without a line end.
const std::string kSample =
    "; written by hand\r\n"
    "\r\n"
    "[Settings]\r\n"
    "  Com =  COM3  \r\n"
    "BAUD=9600\r\n"
    "baud=1200\r\n"
    "; ECHO=1\r\n"
    "Quoted=\"  spaced  \"\r\n"
    "Single='x'\r\n"
    "Half=\"open\r\n"
    "Empty=\r\n"
    "Flag\r\n"
    "\r\n"
    "[ PORTS ]\n"
    "COM2=/dev/pts/7\n"
    "[settings]\r\n"
    "LINES=30\r\n"
    "[Last]\r\n"
    "Key = last value";

TEST_F(ProfileTest, StringLookupRules) {
  Put(kSample);
  struct Case {
    const char* section;
    const char* key;
    const char* def;
    // The buffer size told to the call, terminating NUL included. It must stay below the 40 bytes
    // of out, because the byte at this index is checked too.
    DWORD size;
    std::string expected;
  };
  const Case cases[] = {
      {"SETTINGS", "COM", "d", 32, "COM3"},           // case and blanks ignored
      {"settings", "baud", "d", 32, "9600"},          // the first match wins
      {"Settings", "ECHO", "d", 32, "d"},             // a comment is not a key
      {"Settings", "Quoted", "d", 32, "  spaced  "},  // enclosing quotes removed
      {"Settings", "Single", "d", 32, "x"},
      {"Settings", "Half", "d", 32, "\"open"},   // a lone quote stays
      {"Settings", "Empty", "d", 32, ""},        // present, empty
      {"Settings", "LINES", "24", 32, "24"},     // only the first section of a name
      {"ports", "com2", "d", 32, "/dev/pts/7"},  // LF lines
      {"Last", "KEY", "d", 32, "last value"},    // no final line end
      {"Missing", "COM", "COM2", 32, "COM2"},
      {"Settings", "Missing", nullptr, 32, ""},
      {"Settings", "BAUD", "d", 3, "96"},  // cut to size - 1
      {"Settings", "BAUD", "d", 1, ""},
      {"Missing", "COM", "COM10", 5, "COM1"},  // the default is cut as well
  };
  for (const Case& c : cases) {
    char out[40];
    // The filler makes a write beyond the stated size visible: with size 3, "96" and its NUL take
    // indexes 0 to 2, and index 3 must still hold '#'.
    std::memset(out, '#', sizeof out);
    const DWORD n = GetPrivateProfileStringA(c.section, c.key, c.def, out, c.size, Path().c_str());
    EXPECT_EQ(std::string(out), c.expected) << c.section << "/" << c.key << " size " << c.size;
    // The count leaves out the terminating NUL, and for a cut value it is the copied length, not
    // the full one: 2 for "96".
    EXPECT_EQ(n, c.expected.size()) << c.section << "/" << c.key;
    EXPECT_EQ(out[c.size], '#') << "wrote past the buffer";
  }

  char out[16] = "unchanged";
  EXPECT_EQ(GetPrivateProfileStringA("Settings", "COM", "dflt", out, sizeof out,
                                     Path("none.ini").c_str()),
            4u);
  EXPECT_STREQ(out, "dflt");
  EXPECT_EQ(GetPrivateProfileStringA("Settings", "COM", "dflt", out, sizeof out,
                                     dir.path().toStdString().c_str()),
            4u)
      << "a directory reads as a missing file";
}

// Covers how a value's text becomes a number: a sign is accepted, reading stops at the first
// character that is not a digit, and a result too large keeps its low 32 bits.
TEST_F(ProfileTest, Integers) {
  Put("[n]\n"
      "plain=42\n"
      "neg = -5\n"
      "plus= +7x\n"
      "word=abc\n"
      "blank=\n"
      "quoted=\"12\"\n"
      "ones=" +
      std::string(100, '1') +
      "\n"
      "negones=-" +
      std::string(100, '1') +
      "\n"
      "wrap=4294967297\n"
      "min=-2147483648\n");
  struct Case {
    const char* key;
    int def;
    UINT expected;
  };
  // Negative results come back as their unsigned 32-bit pattern, so -5 is 4294967291. 4294967297
  // is 2^32 + 1 and leaves 1. The two values of a hundred ones add up to 2^32, since one is the
  // negation of the other.
  const Case cases[] = {
      {"plain", 9, 42u},
      {"neg", 9, static_cast<UINT>(-5)},
      {"plus", 9, 7u},
      {"word", 9, 0u},   // no digits reads 0
      {"blank", 9, 9u},  // an empty value counts as missing
      {"quoted", 9, 12u},
      {"ones", 9, 3340530119u},  // wraps like 32-bit arithmetic
      {"negones", 9, 954437177u},
      {"wrap", 9, 1u},
      {"min", 9, 0x80000000u},
      {"missing", 24, 24u},
      {"missing", -3, static_cast<UINT>(-3)},
  };
  // The file says [n] and the call asks for N, so each row also relies on section names ignoring
  // case.
  for (const Case& c : cases)
    EXPECT_EQ(GetPrivateProfileIntA("N", c.key, c.def, Path().c_str()), c.expected) << c.key;
  EXPECT_EQ(GetPrivateProfileIntA("n", "plain", 8, Path("none.ini").c_str()), 8u);
}

TEST_F(ProfileTest, KeyAndSectionLists) {
  Put(kSample);
  // Runs one list call on a 64-byte buffer of filler and returns the count with the first size
  // bytes. size must not exceed 64, since the buffer does not grow with it.
  auto call = [&](auto fn, DWORD size) {
    std::string out(64, '#');
    const DWORD n = fn(out.data(), size);
    return std::make_pair(n, out.substr(0, size));
  };
  // Names keep their file order and spelling. The duplicate baud is listed although a lookup never
  // reaches it, Flag is listed without an equals sign, and the commented ECHO is left out. The
  // last two NULs end the final name and the list.
  const std::string keys = Bytes("Com\0BAUD\0baud\0Quoted\0Single\0Half\0Empty\0Flag\0\0");
  auto keyList = [&](char* out, DWORD size) {
    return GetPrivateProfileStringA("SETTINGS", nullptr, "d", out, size, Path().c_str());
  };
  auto [n, out] = call(keyList, 64);
  // The count includes the NUL after each name but not the one closing the list: 44 for these 45
  // bytes.
  EXPECT_EQ(n, keys.size() - 1);
  EXPECT_EQ(out.substr(0, keys.size()), keys);

  // Cut to the buffer: still two NULs at the end, size - 2 reported.
  std::tie(n, out) = call(keyList, 8);
  // Of 8 bytes, two are kept for the closing NULs, so 6 remain: "Com", its NUL and "BA". A name
  // may therefore be cut in the middle.
  EXPECT_EQ(n, 6u);
  EXPECT_EQ(out, Bytes("Com\0BA\0\0"));

  std::tie(n, out) = call(
      [&](char* o, DWORD s) { return GetPrivateProfileSectionA("ports", o, s, Path().c_str()); },
      64);
  // "COM2=/dev/pts/7" has 15 characters and its NUL makes 16. The NUL that closes the list is the
  // 17th byte, compared below.
  EXPECT_EQ(n, 16u);
  EXPECT_EQ(out.substr(0, 17), Bytes("COM2=/dev/pts/7\0\0"));

  std::tie(n, out) = call(
      [&](char* o, DWORD s) { return GetPrivateProfileSectionA("Settings", o, s, Path().c_str()); },
      64);
  // The blanks around "  Com =  COM3  " are gone, and both spellings of the baud key appear. The
  // buffer is too short for the whole section, so only the first three entries are compared.
  EXPECT_EQ(out.substr(0, 29), Bytes("Com=COM3\0BAUD=9600\0baud=1200\0"));

  std::tie(n, out) = call(
      [&](char* o, DWORD s) {
        return GetPrivateProfileStringA(nullptr, nullptr, "d", o, s, Path().c_str());
      },
      64);
  // Both Settings and settings are listed, although a lookup by name uses the first only. The
  // blanks inside "[ PORTS ]" are trimmed.
  EXPECT_EQ(out.substr(0, n + 1), Bytes("Settings\0PORTS\0settings\0Last\0\0"));

  std::tie(n, out) = call(
      [&](char* o, DWORD s) { return GetPrivateProfileSectionA("Missing", o, s, Path().c_str()); },
      64);
  EXPECT_EQ(n, 0u);
  // An empty list still writes two NULs, so a caller that walks the entries stops at once instead
  // of reading old buffer contents.
  EXPECT_EQ(out.substr(0, 2), Bytes("\0\0"));
}

// The whole file is compared after each write, so a change to a comment, blank line or line end
// elsewhere fails the case.
TEST_F(ProfileTest, WriteChangesOnlyItsOwnLine) {
  const std::string base =
      "; top comment\r\n"
      "[SETTINGS]\r\n"
      "COM=COM2\r\n"
      "  ; note\r\n"
      "BAUD = 9600\r\n"
      "\r\n"
      "[Other]\r\n"
      "keep=me\r\n";
  struct Case {
    std::string before;
    const char* section;
    const char* key;
    const char* value;
    std::string after;
  };
  // A replaced line takes the caller's key spelling and drops the old spacing: "BAUD = 9600"
  // becomes "baud=115200", with its own line end kept. A new key goes after the section's last
  // entry, ahead of trailing blanks, or right after the header if there is no entry. A null value
  // deletes the key, a null key the whole section. A last line without a line end gets one before
  // anything is added.
  const Case cases[] = {
      {base, "settings", "baud", "115200",
       "; top comment\r\n[SETTINGS]\r\nCOM=COM2\r\n  ; note\r\nbaud=115200\r\n\r\n[Other]\r\n"
       "keep=me\r\n"},
      {base, "SETTINGS", "ECHO", "1",
       "; top comment\r\n[SETTINGS]\r\nCOM=COM2\r\n  ; note\r\nBAUD = 9600\r\nECHO=1\r\n\r\n"
       "[Other]\r\nkeep=me\r\n"},
      {base, "New", "k", "v", base + "[New]\r\nk=v\r\n"},
      {base, "SETTINGS", "com", nullptr,
       "; top comment\r\n[SETTINGS]\r\n  ; note\r\nBAUD = 9600\r\n\r\n[Other]\r\nkeep=me\r\n"},
      {base, "other", nullptr, nullptr,
       "; top comment\r\n[SETTINGS]\r\nCOM=COM2\r\n  ; note\r\nBAUD = 9600\r\n\r\n"},
      {base, "SETTINGS", "nokey", nullptr, base},
      {"[a]\nx=1", "a", "y", "2", "[a]\nx=1\ny=2\n"},
      {"[a]\nx=1", "b", "k", "v", "[a]\nx=1\n[b]\nk=v\n"},
      {"[a]\n; c\n[b]\n", "a", "k", "v", "[a]\nk=v\n; c\n[b]\n"},
      {"[a]\r\nk=old\n", "A", "K", "new", "[a]\r\nK=new\n"},
      {"", "SETTINGS", "COM", "COM4", "[SETTINGS]\nCOM=COM4\n"},
  };
  for (const Case& c : cases) {
    // Each case starts from its own text, so the rows do not depend on their order.
    Put(c.before);
    EXPECT_TRUE(WritePrivateProfileStringA(c.section, c.key, c.value, Path().c_str())) << c.section;
    EXPECT_EQ(Get(), c.after) << c.section << "/" << (c.key ? c.key : "(null)");
  }
}

TEST_F(ProfileTest, WriteCreatesReplacesAndRefuses) {
  // A missing file is created by a write, not by a delete.
  EXPECT_TRUE(WritePrivateProfileStringA("S", "k", nullptr, Path().c_str()));
  // Deleting from a missing file counts as success, yet must not leave an empty file behind.
  EXPECT_EQ(Get(), "<missing>");
  ASSERT_TRUE(WritePrivateProfileStringA("SETTINGS", "COM", "COM4", Path().c_str()));
  ASSERT_TRUE(WritePrivateProfileStringA("SETTINGS", "BAUD", "4800", Path().c_str()));
  EXPECT_EQ(Get(), "[SETTINGS]\nCOM=COM4\nBAUD=4800\n");

  // Permission bits survive the replacement, and no temporary file is left.
  ASSERT_EQ(::chmod(Path().c_str(), 0640), 0);
  ASSERT_TRUE(WritePrivateProfileStringA("SETTINGS", "COM", "COM1", Path().c_str()));
  struct stat st {};
  ASSERT_EQ(::stat(Path().c_str(), &st), 0);
  // The mask drops the file type bits of st_mode and leaves the permission bits for the
  // comparison.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"test.ini"});

  // Written through a symbolic link, the link stays and its target changes.
  ASSERT_TRUE(QFile::link(dir.filePath("test.ini"), dir.filePath("link.ini")));
  ASSERT_TRUE(WritePrivateProfileStringA("SETTINGS", "BAUD", "9600", Path("link.ini").c_str()));
  EXPECT_TRUE(QFileInfo(dir.filePath("link.ini")).isSymLink());
  // Get reads test.ini, the link's target, so the new BAUD value here proves that the write went
  // through the link.
  EXPECT_EQ(Get(), "[SETTINGS]\nCOM=COM1\nBAUD=9600\n");

  // Texts that would break the file's lines are refused and change nothing.
  const std::string before = Get();
  struct Bad {
    const char* section;
    const char* key;
    const char* value;
  };
  // A line break in the value would add a section line, one in the key would split the entry, and
  // a bracket would end the header early. "A=B" with value 1 would be written as A=B=1 and read
  // back as key A. A null section names no place to write.
  const Bad bad[] = {
      {"SETTINGS", "COM", "COM1\r\n[Evil]"},
      {"SETTINGS", "A\nB", "1"},
      {"SET]X", "COM", "1"},
      {"SETTINGS", "A=B", "1"},
      {nullptr, "COM", "1"},
  };
  for (const Bad& b : bad) {
    // Reset for every row, so an error code left by the row before cannot satisfy the check.
    SetLastError(0);
    EXPECT_FALSE(WritePrivateProfileStringA(b.section, b.key, b.value, Path().c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
  EXPECT_EQ(Get(), before);

  // A directory or a FIFO in the file's place is not replaced; nothing waits
  // for a writer on the FIFO.
  EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "v", dir.path().toStdString().c_str()));
  // The write creates a missing file but not a missing folder.
  EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "v", Path("no-dir/x.ini").c_str()));
  ASSERT_EQ(::mkfifo(Path("fifo.ini").c_str(), 0600), 0);
  SetLastError(0);
  EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "v", Path("fifo.ini").c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  char out[8] = {};
  // Reading treats the FIFO like a missing file: the default is returned, with its length of 1,
  // and the call comes back although nobody writes.
  EXPECT_EQ(GetPrivateProfileStringA("S", "k", "d", out, sizeof out, Path("fifo.ini").c_str()), 1u);
  EXPECT_STREQ(out, "d");
  EXPECT_EQ(GetPrivateProfileIntA("S", "k", 7, Path("fifo.ini").c_str()), 7u);
  EXPECT_TRUE(QFileInfo(dir.filePath("fifo.ini")).exists());
}

// The section's old entries and its comment are dropped, while the header's spelling, the blank
// line before the next section and the other sections stay. The new entries are stored as given,
// inner and outer blanks included.
TEST_F(ProfileTest, SectionWriteReplacesTheSectionsLinesOnly) {
  struct Case {
    std::string before;
    // Bytes keeps the NUL after the last entry and c_str() adds one more, which together form the
    // double NUL that ends the list.
    std::string entries;  // NUL-separated, as the call takes them
    std::string after;
  };
  const Case cases[] = {
      {"[a]\r\nx=1\r\n; c\r\ny=2\r\n\r\n[b]\r\nk=v\r\n", Bytes("1=one\0 2 = two \0"),
       "[a]\r\n1=one\r\n 2 = two \r\n\r\n[b]\r\nk=v\r\n"},
      {"[b]\nk=v\n[A]\nx=1", Bytes("y=\"q\\r\"\0"), "[b]\nk=v\n[A]\ny=\"q\\r\"\n"},
      {"[b]\nk=v", Bytes("n=1\0"), "[b]\nk=v\n[a]\nn=1\n"},
      {"[a]\nx=1\n[b]\n", "", "[a]\n[b]\n"},
      {"", Bytes("n=1\0"), "[a]\nn=1\n"},
  };
  for (const Case& c : cases) {
    Put(c.before);
    EXPECT_TRUE(WritePrivateProfileSectionA("a", c.entries.c_str(), Path().c_str())) << c.before;
    EXPECT_EQ(Get(), c.after);
  }
  // Values read back as written, quotes and all.
  std::string out(64, '#');
  // The file still holds the result of the last case, [a] with n=1.
  GetPrivateProfileSectionA("A", out.data(), 64, Path().c_str());
  EXPECT_EQ(out.substr(0, 5), Bytes("n=1\0\0"));
  Put("[a]\nF2=\"ver\\r\"  \n");
  GetPrivateProfileSectionA("a", out.data(), 64, Path().c_str());
  // The section list keeps the quotes that a single-value lookup removes, but trims the blanks
  // after them. The backslash and r are two ordinary characters, so the entry has 10 bytes and the
  // two NULs bring it to 12.
  EXPECT_EQ(out.substr(0, 12), Bytes("F2=\"ver\\r\"\0\0"));

  const std::string before = Get();
  // Each of these would not read back as the entry it was given as: one spans two lines, one looks
  // like a header, one is a comment after its leading blank, and one is only blanks.
  for (const std::string& bad :
       {Bytes("k=1\nx=2\0"), Bytes("[evil]\0"), Bytes(" ;k=1\0"), Bytes("  \0")}) {
    SetLastError(0);
    EXPECT_FALSE(WritePrivateProfileSectionA("a", bad.c_str(), Path().c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
  EXPECT_FALSE(WritePrivateProfileSectionA("a]", Bytes("k=1\0").c_str(), Path().c_str()));
  EXPECT_EQ(Get(), before);
}

}  // namespace

// The F-key macros in the settings file: values as written, what a key
// sends, saving only what changed; and the send history kept beside them.
#include "settings/Macros.h"
#include "settings/SendHistory.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <string>

namespace {

// Each test gets its own temporary directory, removed with the fixture, so no settings file
// carries over from one test to the next.
class MacrosTest : public ::testing::Test {
 protected:
  // Returns by value: the pointer from Path().c_str() lasts only until the end of the full
  // expression, so use it directly as a call's argument and do not store it.
  std::string Path(const char* name = "vellix.ini") const {
    return QFile::encodeName(dir.filePath(name)).toStdString();
  }
  // Opened without QIODevice::Text, so line ends reach the disk as given and the CRLF checks mean
  // something. The file is closed on return, before anything loads it.
  void Put(const std::string& bytes) const {
    QFile f(dir.filePath("vellix.ini"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes.data(), static_cast<qint64>(bytes.size()));
  }
  std::string Get() const {
    QFile f(dir.filePath("vellix.ini"));
    // Tells a file that cannot be opened from an empty one.
    if (!f.open(QIODevice::ReadOnly)) return "<missing>";
    return f.readAll().toStdString();
  }

  QTemporaryDir dir;
};

TEST_F(MacrosTest, KeysSendTheirValuesExactlyAsWritten) {
  Put("[SETTINGS]\n"
      "F1=\"not a macro\"\n"
      "[Macros]\n"
      "F1 =  \"AT\"  \n"
      "f1=02\n"
      "F2=\"ver\\r\"\n"
      "F3=\"AT\" 0G\n"
      "F5=\"'q'\"\n"
      "F6=\n"
      "; F7=01\n"
      "F12=\"\xc3\xa9\" 0A\n"
      "F13=01\n");
  TMacros macros;
  macros.Load(Path().c_str());
  struct Case {
    int key;  // F1 is 1
    TMacros::TMacroKind kind;
    QByteArray bytes;
    const char* status;
  };
  // In F3 the quoted AT fills columns 1 to 4, the blank is 5 and the 0 is 6, which puts the G at
  // 7. F4 is absent, F6 has no value and F7 is commented out: all three count as undefined, not
  // bad.
  const Case cases[] = {
      {1, TMacros::mkBytes, "AT", ""},  // the first F1 of the section; quotes stay
      {2, TMacros::mkBytes, "ver\r", ""},   {3, TMacros::mkBad, "", "F3: bad macro at column 7"},
      {4, TMacros::mkUndefined, "", ""},    {5, TMacros::mkBytes, "'q'", ""},
      {6, TMacros::mkUndefined, "", ""},    {7, TMacros::mkUndefined, "", ""},
      {12, TMacros::mkBytes, "\xe9\n", ""},  // UTF-8 in the file, Windows-1252 on the line
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // Starting from "stale" shows that Macro() overwrites both outputs, also when the key is bad
    // or undefined.
    QByteArray bytes("stale");
    QString status("stale");
    EXPECT_EQ(macros.Macro(c.key - 1, TTextBytes::Cp1252, &bytes, &status), c.kind);
    EXPECT_EQ(bytes, c.bytes);
    EXPECT_EQ(status.toStdString(), c.status);
  }
  QByteArray bytes;
  QString status;
  // The same loaded macro under another encoding: the quoted é is now two bytes instead of 0xE9,
  // while the hex 0A stays one byte.
  EXPECT_EQ(macros.Macro(11, TTextBytes::Utf8, &bytes, &status), TMacros::mkBytes);
  EXPECT_EQ(bytes, "\xc3\xa9\n");

  // Loading a file that does not exist must also drop the macros loaded before it.
  macros.Load(Path("missing.ini").c_str());
  for (int i = 0; i < kMacroCount; ++i)
    EXPECT_EQ(macros.Macro(i, TTextBytes::Cp1252, &bytes, &status), TMacros::mkUndefined);
}

TEST_F(MacrosTest, SaveWritesOnlyWhatChangedAndReadsBackTheSame) {
  const std::string before =
      "[SETTINGS]\r\nCOM=COM3\r\n[MACROS]\r\n; mine\r\nF1=\"a\"\r\nF2=01\r\nF3=02\r\n";
  Put(before);
  TMacros macros;
  macros.Load(Path().c_str());
  TMacroTexts texts = macros.Texts();
  ASSERT_TRUE(macros.Save(Path().c_str(), texts));
  EXPECT_EQ(Get(), before) << "nothing changed, nothing written";

  // Indexes are one below the key's number: 1 is F2, 2 is F3 and 9 is F10.
  texts[1] = "  \"x\" 0D  ";  // blanks around are dropped
  texts[2] = "";              // removes F3
  texts[9] = "\"\\\"q\\\"\"";
  ASSERT_TRUE(macros.Save(Path().c_str(), texts));
  // F2 changes in its place, F3's line goes and F10 follows the last key. The comment, the other
  // section and the CRLF line ends stay as they were.
  EXPECT_EQ(Get(),
            "[SETTINGS]\r\nCOM=COM3\r\n[MACROS]\r\n; mine\r\nF1=\"a\"\r\nF2=\"x\" 0D\r\n"
            "F10=\"\\\"q\\\"\"\r\n");
  // Save() keeps the trimmed text in memory too; otherwise the comparison with the reread file
  // below would fail.
  EXPECT_EQ(macros.Texts()[1], "\"x\" 0D");

  TMacros reread;
  reread.Load(Path().c_str());
  EXPECT_EQ(reread.Texts(), macros.Texts());
  QByteArray bytes;
  QString status;
  ASSERT_EQ(reread.Macro(9, TTextBytes::Cp1252, &bytes, &status), TMacros::mkBytes);
  EXPECT_EQ(bytes, "\"q\"");

  // A file that cannot be written: false, and the macros typed still apply.
  texts[0] = "FF";
  // The directory "missing" does not exist, so the file cannot be created there.
  EXPECT_FALSE(macros.Save(Path("missing/vellix.ini").c_str(), texts));
  EXPECT_EQ(macros.Texts()[0], "FF");
}

TEST_F(MacrosTest, FaultsReadAsTheDialogShowsThem) {
  EXPECT_EQ(TMacros::Fault("\"AT\\r\" 0D", TTextBytes::Cp1252), "");
  EXPECT_EQ(TMacros::Fault("0G", TTextBytes::Cp1252), "column 2: not a hex digit");
  // The text is "\x4" with its quotes: the fault points at the backslash in column 2, not at the
  // place of the missing digit.
  EXPECT_EQ(TMacros::Fault("\"\\x4\"", TTextBytes::Cp1252), "column 2: \\x needs two hex digits");
}

TEST_F(MacrosTest, HistoryBrowsesLikeAShell) {
  TSendHistory history;
  QString field = "draft";
  EXPECT_FALSE(history.Older(&field)) << "nothing sent yet";
  EXPECT_EQ(field, "draft");
  // " 02 " is trimmed to "02", the next "02" then repeats it and the empty line is dropped, so
  // five calls leave three lines.
  for (const char* line : {"01", " 02 ", "02", "", "03"}) history.Add(line);
  EXPECT_EQ(history.Lines(), (QStringList{"01", "02", "03"})) << "repeats and blanks left out";

  // Each step goes on from the field the last one left. The first Older() puts "draft" aside, and
  // Newer() gives it back once it passes "03". A step that cannot move returns false and leaves
  // the field alone.
  const struct {
    bool older;
    bool moved;
    const char* field;
  } steps[] = {
      {true, true, "03"},      {true, true, "02"},
      {true, true, "01"},      {true, false, "01"},  // the oldest
      {false, true, "02"},     {false, true, "03"},
      {false, true, "draft"},  // past the newest: what was typed
      {false, false, "draft"},
  };
  for (const auto& s : steps) {
    EXPECT_EQ(s.older ? history.Older(&field) : history.Newer(&field), s.moved);
    EXPECT_EQ(field, s.field);
  }
  // Steps back to "03" first, so that there is browsing for Add() to end.
  history.Older(&field);
  history.Add("04");
  EXPECT_FALSE(history.Newer(&field)) << "sending ends browsing";

  // With the four lines already there, 64 have been added. The newest is "59", so a front of "10"
  // means the last 50 are kept.
  for (int i = 0; i < 60; ++i) history.Add(QString::number(i));
  EXPECT_EQ(history.Lines().size(), TSendHistory::kBrowsed);
  EXPECT_EQ(history.Lines().front(), "10");
}

TEST_F(MacrosTest, HistoryKeepsTheLast20AsWritten) {
  Put("[SETTINGS]\nCOM=COM3\n[SENDHISTORY]\n1=\"AT\"\n2=01 02\n\n[MACROS]\nF1=01\n");
  TSendHistory history;
  history.Load(Path().c_str());
  EXPECT_EQ(history.Lines(), (QStringList{"\"AT\"", "01 02"}));
  ASSERT_TRUE(history.Save(Path().c_str()));
  EXPECT_EQ(Get(), "[SETTINGS]\nCOM=COM3\n[SENDHISTORY]\n1=\"AT\"\n2=01 02\n\n[MACROS]\nF1=01\n")
      << "nothing sent, nothing written";

  // The two loaded lines and these 25 make 27. Saving the last 20 drops both loaded ones and 0 to
  // 4, so key 1 holds 5 and key 20 holds 24. The \r is stored as a backslash and an r, not as a
  // carriage return.
  for (int i = 0; i < 25; ++i) history.Add(QStringLiteral("\"%1\\r\"").arg(i));
  ASSERT_TRUE(history.Save(Path().c_str()));
  TSendHistory reread;
  reread.Load(Path().c_str());
  ASSERT_EQ(reread.Lines().size(), TSendHistory::kSaved);
  EXPECT_EQ(reread.Lines().front(), "\"5\\r\"");
  EXPECT_EQ(reread.Lines().back(), "\"24\\r\"");
  const std::string file = Get();
  // 44 characters reach just past "2=": 34 for the lines up to the section's name, 8 for the first
  // entry and 2 more.
  EXPECT_EQ(file.substr(0, 44), "[SETTINGS]\nCOM=COM3\n[SENDHISTORY]\n1=\"5\\r\"\n2=");
  // The new entries go in before the blank line, which still parts them from [MACROS].
  EXPECT_NE(file.find("20=\"24\\r\"\n\n[MACROS]\nF1=01\n"), std::string::npos);

  // An unchanged history is not written, so a new line is needed for Save() to meet the path it
  // cannot write.
  history.Add("FF");
  EXPECT_FALSE(history.Save(Path("missing/vellix.ini").c_str()));
}

}  // namespace

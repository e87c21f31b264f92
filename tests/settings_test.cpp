// The settings file: what a file of given contents makes of the window's
// fields, where the file is, and what a close writes back.
#include "support/form_fixture.h"
#include "support/pty.h"
#include "support/without_dac_override.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string ReadAll(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll().toStdString();
}

std::string ProfileValue(const QString& file, const char* key) {
  char out[64] = {};
  GetPrivateProfileStringA("SETTINGS", key, "<none>", out, sizeof out,
                           QFile::encodeName(file).constData());
  return out;
}

class SettingsTest : public FormFixture {
 protected:
  void SetUp() override {
    FormFixture::SetUp();
    // A file may name COM1: never the machine's device.
    com1 = testing_seams::ScriptedSerial::Attach("COM1");
  }
  QString IniPath() const { return dir.filePath("vellix.ini"); }
  std::shared_ptr<testing_seams::ScriptedSerial> com1;
};

struct LoadCase {
  const char* name;
  std::optional<std::string> file;
  const char* port;
  const char* baud;
  int echo, hex, delay, ansi, fontSize, cts, lines;
  bool panel;
};

const LoadCase kLoadCases[] = {
    {"no file", std::nullopt, "COM2", "115200", 0, 0, 0, 0, 8, 1, 24, false},
    {"section without keys", "[SETTINGS]\n", "COM2", "115200", 0, 0, 0, 0, 8, 1, 24, false},
    {"keys in another section", "[OTHER]\nCOM=COM1\nLINES=30\nPANEL=1\n", "COM2", "115200", 0, 0, 0,
     0, 8, 1, 24, false},
    {"all on",
     "[SETTINGS]\nCOM=COM1\nBAUD=9600\nECHO=1\nHEX=1\nTRDELAYED=100\nANSI=1\n"
     "FONTSIZE=12\nCTSCTRL=0\nLINES=48\nPANEL=1\n",
     "COM1", "9600", 1, 1, 100, 1, 12, 0, 48, true},
    {"port name whole, rate cut, only exact 1 is on, others as read",
     "[SETTINGS]\nCOM=COM10\nBAUD=123456789\nECHO=2\nHEX=2\nPANEL=2\nCTSCTRL=2\nANSI=2\n"
     "TRDELAYED=-5\nLINES=1\n",
     "COM10", "1234567", 0, 0, -5, 2, 8, 2, 1, false},
    {"LINES 0", "[SETTINGS]\nLINES=0\n", "COM2", "115200", 0, 0, 0, 0, 8, 1, 24, false},
    {"LINES -5", "[SETTINGS]\nLINES=-5\n", "COM2", "115200", 0, 0, 0, 0, 8, 1, 24, false},
    {"LINES 201", "[SETTINGS]\nLINES=201\n", "COM2", "115200", 0, 0, 0, 0, 8, 1, 24, false},
    {"LINES not a number", "[SETTINGS]\nLINES=many\n", "COM2", "115200", 0, 0, 0, 0, 8, 1, 24,
     false},
};

TEST_F(SettingsTest, FileContentsBecomeFields) {
  for (const LoadCase& c : kLoadCases) {
    SCOPED_TRACE(c.name);
    QFile::remove(IniPath());
    if (c.file) WriteSettings(*c.file);
    TMainForm& f = Create();
    EXPECT_STREQ(f.FPortName, c.port);
    EXPECT_STREQ(f.FBaudName, c.baud);
    EXPECT_STREQ(f.FPort->Name(), c.port);
    EXPECT_STREQ(f.FPort->Baud(), c.baud);
    EXPECT_EQ(f.FEcho, c.echo);
    EXPECT_EQ(f.FHex, c.hex);
    EXPECT_EQ(f.FSendDelay, c.delay);
    EXPECT_EQ(f.FAnsi, c.ansi);
    EXPECT_EQ(f.FFontSize, c.fontSize);
    EXPECT_EQ(f.FCtsFlow, c.cts);
    EXPECT_EQ(f.FPort->CtsFlow() != 0, c.cts != 0);
    EXPECT_EQ(f.FLines, c.lines);
    EXPECT_EQ(!f.Panel1->isHidden(), c.panel);
    // Nothing changed: the close leaves the file (or its absence) alone.
    f.FormClose(&f);
    form.reset();
    EXPECT_EQ(QFileInfo::exists(IniPath()), c.file.has_value());
    if (c.file) {
      EXPECT_EQ(ReadAll(IniPath()), *c.file);
    }
  }
}

TEST_F(SettingsTest, PathIsCurrentDirectoryPlusFileName) {
  char path[MAX_PATH];
  ASSERT_TRUE(QDir::setCurrent("/"));
  ASSERT_TRUE(SettingsPath(path));
  EXPECT_STREQ(path, "/vellix.ini");

  ASSERT_TRUE(QDir(dir.path()).mkpath("a/b c"));
  ASSERT_TRUE(QDir::setCurrent(dir.filePath("a/b c")));
  ASSERT_TRUE(SettingsPath(path));
  EXPECT_EQ(QString::fromLocal8Bit(path),
            QDir::current().canonicalPath() + QStringLiteral("/vellix.ini"));
}

// The path must fit in MAX_PATH with its NUL: a directory of 248 characters
// gives a path of 259, one more does not fit and no file is read or written.
TEST_F(SettingsTest, DirectoryTooLongForThePathReadsAndWritesNothing) {
  const QString base = QDir(dir.path()).canonicalPath();
  struct Case {
    int dirLength;
    bool fits;
  };
  for (const Case c : {Case{248, true}, Case{249, false}, Case{400, false}}) {
    SCOPED_TRACE(c.dirLength);
    // Components of at most 200 characters, so that any length can be built.
    QString deep = base;
    while (deep.size() < c.dirLength) {
      const int step = std::min<int>(200, c.dirLength - static_cast<int>(deep.size()) - 1);
      ASSERT_GT(step, 0) << "temporary directory too deep for the case";
      deep += QLatin1Char('/') + QString(step, QLatin1Char(step % 2 ? 'x' : 'y'));
    }
    ASSERT_EQ(deep.size(), c.dirLength);
    ASSERT_TRUE(QDir().mkpath(deep));
    ASSERT_TRUE(QDir::setCurrent(deep));
    char path[MAX_PATH];
    EXPECT_EQ(SettingsPath(path), c.fits);

    // A file is there (written behind the too long path's back): read only when it fits.
    QFile ini(deep + QStringLiteral("/vellix.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write("[SETTINGS]\nECHO=1\n");
    ini.close();
    TMainForm& f = Create();
    EXPECT_EQ(f.FEcho, c.fits ? 1 : 0);
    f.ChangeBaud("9600");
    f.FormClose(&f);
    form.reset();
    EXPECT_EQ(ProfileValue(ini.fileName(), "BAUD"), c.fits ? "9600" : "<none>");
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
  }
}

TEST_F(SettingsTest, SaveChangesOnlyItsTwoLines) {
  const std::string before =
      "; terminal settings\r\n"
      "[GENERAL]\r\n"
      "COM=COM9\r\n"
      "\r\n"
      "[SETTINGS]\r\n"
      "COM=COM2\r\n"
      "ECHO=1\r\n"
      "BAUD=115200\r\n"
      "x = odd  spacing \r\n"
      "[PORTS]\r\n"
      "COM7=/dev/ttyUSB7\r\n"
      "[Last]\r\n"
      "key=value";
  WriteSettings(before);
  TMainForm& f = Create();
  f.ChangeBaud("9600");
  f.FormClose(&f);

  std::string expected = before;
  const std::string from = "BAUD=115200";
  expected.replace(expected.find(from), from.size(), "BAUD=9600");
  EXPECT_EQ(ReadAll(IniPath()), expected);
}

// Port and baud as they stand at close against those read at start: each key
// is written only when it changed.
TEST_F(SettingsTest, SaveWritesOnlyTheKeysThatChanged) {
  testing_seams::ScriptedSerial::Attach("COM3");
  auto com4 = testing_seams::ScriptedSerial::Attach("COM4");
  com4->openError = ERROR_FILE_NOT_FOUND;
  struct Case {
    const char* name;
    void (*change)(TMainForm&);
    const char* com;   // nullptr: no file afterwards
    const char* baud;  // "<none>": not written
  };
  const Case cases[] = {
      {"nothing", [](TMainForm&) {}, nullptr, nullptr},
      {"changed and back",
       [](TMainForm& f) {
         f.ChangeBaud("9600");
         f.ChangePort("COM3");
         f.ChangeBaud("115200");
         f.ChangePort("COM2");
       },
       nullptr, nullptr},
      {"baud only", [](TMainForm& f) { f.ChangeBaud("57600"); }, "<none>", "57600"},
      {"port only", [](TMainForm& f) { f.ChangePort("COM3"); }, "COM3", "<none>"},
      {"both",
       [](TMainForm& f) {
         f.ChangePort("COM3");
         f.ChangeBaud("9600");
       },
       "COM3", "9600"},
      {"a port that failed to open", [](TMainForm& f) { f.ChangePort("COM4"); }, "COM4", "<none>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QFile::remove(IniPath());
    TMainForm& f = Create();
    c.change(f);
    f.FormClose(&f);
    form.reset();
    if (!c.com) {
      EXPECT_FALSE(QFileInfo::exists(IniPath()));
      continue;
    }
    EXPECT_EQ(ProfileValue(IniPath(), "COM"), c.com);
    EXPECT_EQ(ProfileValue(IniPath(), "BAUD"), c.baud);
  }
}

// A changed port or rate, or a chosen device, that cannot be written is said
// once, naming the file; the window closes all the same. Unchanged settings
// say nothing.
TEST_F(SettingsTest, SaveThatCannotWriteSaysSoOnce) {
  enum Change { kNothing = 0, kRate = 1, kDevice = 2 };
  auto closeAfter = [&](int change) {
    TMainForm& f = Create();
    if (change & kDevice) {
      dialogs.devicePaths.push_back("/dev/ttyUSB3");
      f.DeviceItem->Device1->trigger();
    }
    if (change & kRate) f.ChangeBaud("9600");
    ui.Clear();
    f.FormClose(&f);
    EXPECT_EQ(f.FPort, nullptr);
    form.reset();
  };
  auto expectOneBox = [&](const std::string& text) {
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, text);
    EXPECT_EQ(ui.boxes[0].caption, "Error");
    EXPECT_EQ(ui.boxes[0].flags, MB_OK | MB_ICONHAND);
  };

  const QString readOnly = dir.filePath("read-only");
  ASSERT_TRUE(QDir().mkdir(readOnly));
  ASSERT_TRUE(QDir::setCurrent(readOnly));
  const std::string ini = QDir::current().canonicalPath().toStdString() + "/vellix.ini";
  {
    WithoutDacOverride noOverride;
    if (!noOverride.ok()) GTEST_SKIP() << "cannot drop root's permission override";
    ASSERT_EQ(::chmod(QFile::encodeName(readOnly).constData(), 0555), 0);
    const std::string portLost = "The port and baud rate chosen will not be used next time.";
    const std::pair<int, std::string> cases[] = {
        {kNothing, ""},
        {kRate, portLost},
        {kDevice, "The device chosen for COM2 will not be used next time."},
        {kRate | kDevice, portLost},  // one box for the one file
    };
    for (const auto& [change, lost] : cases) {
      SCOPED_TRACE(change);
      closeAfter(change);
      if (lost.empty())
        EXPECT_TRUE(ui.boxes.empty());
      else
        expectOneBox("Cannot save the settings to " + ini + ".\n\r" + lost);
    }
    ASSERT_EQ(::chmod(QFile::encodeName(readOnly).constData(), 0755), 0);
  }
  EXPECT_FALSE(QFileInfo::exists(readOnly + "/vellix.ini"));

  // A current folder that was deleted has no path at all.
  const QString gone = dir.filePath("gone");
  ASSERT_TRUE(QDir().mkdir(gone));
  ASSERT_TRUE(QDir::setCurrent(gone));
  ASSERT_TRUE(QDir().rmdir(gone));
  for (const int change : {kRate, kDevice}) {
    closeAfter(change);
    expectOneBox(
        "Cannot save the settings.\n\rThe current folder cannot be found, or its path is too "
        "long.");
  }
}

TEST_F(SettingsTest, SaveGoesToTheDirectoryCurrentAtClose) {
  QTemporaryDir other;
  ASSERT_TRUE(other.isValid());
  TMainForm& f = Create();
  f.ChangeBaud("19200");
  ASSERT_TRUE(QDir::setCurrent(other.path()));
  f.FormClose(&f);
  EXPECT_FALSE(QFileInfo::exists(IniPath()));
  EXPECT_EQ(ProfileValue(other.filePath("vellix.ini"), "BAUD"), "19200");
}

// Only COM1 to COM9 and the names of "PORTS" open a device. Anything else in
// "COM" fails with the identifier box naming what the file says: a file of
// that name is not opened (nor locked), a longer name is not cut to another
// port's name.
TEST_F(SettingsTest, ComValueThatIsNoPortNameFailsWithTheIdentifierBox) {
  QFile data(dir.filePath("data"));
  ASSERT_TRUE(data.open(QIODevice::WriteOnly));
  data.write("keep");
  data.close();
  const std::string fits(sizeof(TComPort::FName) - 1, 'P');  // the longest name a port keeps
  auto longPort = testing_seams::ScriptedSerial::Attach(fits);
  PtyPair pty;
  ASSERT_FALSE(pty.slavePath.empty());

  struct Case {
    std::string value;
    const char* shown;  // the name in the box; nullptr: the port opens
  };
  const Case cases[] = {
      {"data", "data"},            // a file of that name is there
      {"../../etc", "../../etc"},  // a folder
      {"COM10", "COM10"},          // not cut to COM1
      {fits + "2", fits.c_str()},  // not cut to another port's name
      {"COM12", nullptr},          // mapped in "PORTS"
      {"com1", nullptr},           // in any case
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    WriteSettings("[SETTINGS]\nCOM=" + c.value + "\nCTSCTRL=0\n[PORTS]\nCOM12=" + pty.slavePath +
                  "\n");
    ui.Clear();
    TMainForm& f = Create();
    if (c.shown == nullptr) {
      EXPECT_TRUE(f.FPort->IsOpen());
      EXPECT_TRUE(ui.boxes.empty());
    } else {
      EXPECT_FALSE(f.FPort->IsOpen());
      ASSERT_EQ(ui.boxes.size(), 1u);
      EXPECT_EQ(ui.boxes[0].text, std::string("Cannot open ") + c.shown + ".\n\rThe " + c.shown +
                                      " identifier is invalid or unsupported.");
      // Nothing holds the file.
      const int fd = ::open(QFile::encodeName(data.fileName()).constData(), O_RDWR);
      ASSERT_GE(fd, 0);
      EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
      ::close(fd);
    }
    f.FormClose(&f);
    form.reset();
  }
  EXPECT_EQ(com1->opens, 1);  // only by its own name
  EXPECT_EQ(longPort->opens, 0);
  EXPECT_EQ(ReadAll(data.fileName()), "keep");
}

// The "PORTS" section maps a port name to a device; here a pseudo-terminal.
TEST_F(SettingsTest, PortsSectionMapsPortNamesToDevices) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::string slave = ptsname(master);
  WriteSettings("[SETTINGS]\nCOM=COM6\nCTSCTRL=0\n[PORTS]\nCOM6=" + slave + "\n");
  TMainForm& f = Create();
  EXPECT_TRUE(f.FPort->IsOpen());
  EXPECT_TRUE(ui.boxes.empty());
  f.FormClose(&f);
  form.reset();
  ::close(master);
}

}  // namespace

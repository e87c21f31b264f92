// The command line applied to the window: the device it names, its overrides
// of the settings file (in force, never written back by themselves), another
// settings file, and the capture and text log it starts.
#include "cli/CommandLine.h"
#include "support/form_fixture.h"
#include "support/pty.h"

#include <QFile>
#include <QTextStream>

#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <string>
#include <vector>

namespace {

class StartOptions : public FormFixture {
 protected:
  TMainForm& Start(std::vector<std::string> args) {
    const TStartOptions options = ParseCommandLine(args);
    EXPECT_EQ(options.Action, TStartAction::saRun) << options.Error;
    return Create(options);
  }

  static std::string Contents(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return "(missing)";
    return f.readAll().toStdString();
  }

  static void Write(const QString& path, const std::string& text) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.data(), static_cast<qint64>(text.size()));
  }
};

// The device opens at the command line's rate and parity (as the
// pseudo-terminal's termios shows), the caption names it, and the settings
// file keeps its own port, rate, parity and [PORTS] through the close; a rate
// the user then picks in the menu is written, the parity still is not.
TEST_F(StartOptions, DeviceAndOverridesApplyToTheRunAndAreNotWrittenBack) {
  PtyPair pty(true);
  ASSERT_GE(pty.slave, 0);
  const std::string settings =
      "[SETTINGS]\nCOM=COM2\nBAUD=19200\nPARITY=O\n[PORTS]\nCOM5=/dev/null\n";
  for (const bool changeRate : {false, true}) {
    SCOPED_TRACE(changeRate ? "rate changed in the menu" : "nothing changed");
    Discard();
    WriteSettings(settings);
    TMainForm& form = Start({"-b", "9600", "-p", "even", pty.slavePath});
    ASSERT_TRUE(form.FPort->IsOpen());
    EXPECT_EQ(com2->opens, 0);
    termios2 tio{};
    ASSERT_EQ(ioctl(pty.slave, TCGETS2, &tio), 0);
    EXPECT_EQ(tio.c_ospeed, 9600u);
    // A pseudo-terminal keeps no PARENB, but the parity's kind: even, not the
    // file's odd.
    EXPECT_FALSE(tio.c_cflag & PARODD);
    EXPECT_EQ(form.FPort->Line().Parity, 'E');
    EXPECT_TRUE(form.windowTitle().contains(QString::fromStdString(pty.slavePath)))
        << form.windowTitle().toStdString();
    EXPECT_TRUE(form.FStatusText.startsWith(
        QStringLiteral("%1/9600/8E1 enabled").arg(QString::fromStdString(pty.slavePath))))
        << form.FStatusText.toStdString();
    if (changeRate) form.ChangeBaud("38400");
    CloseForm();
    std::string expected = settings;
    if (changeRate) expected.replace(expected.find("19200"), 5, "38400");
    EXPECT_EQ(Contents(dir.filePath("vellix.ini")), expected);
  }
}

// -c reads and writes that file only: its rate and its text log (a relative
// name beside it) are used, a change goes into it, ./vellix.ini is left as it
// was; a file that is not there yet is made at close.
TEST_F(StartOptions, SettingsFileOfTheCommandLineIsTheOnlyOneReadAndWritten) {
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("board")));
  const std::string here = "[SETTINGS]\nBAUD=1200\nTEXTLOG=here.log\n";
  WriteSettings(here);
  Write(dir.filePath("board/other.ini"), "[SETTINGS]\nBAUD=57600\nTEXTLOG=board.log\n");
  TMainForm& form = Start({"-c", "board/other.ini"});
  EXPECT_STREQ(form.FPort->Baud(), "57600");
  EXPECT_TRUE(form.FSession.FTextLog.Running());
  form.ChangeBaud("4800");
  CloseForm();
  EXPECT_EQ(Contents(dir.filePath("board/other.ini")),
            "[SETTINGS]\nBAUD=4800\nTEXTLOG=board.log\n");
  EXPECT_TRUE(QFile::exists(dir.filePath("board/board.log")));
  EXPECT_FALSE(QFile::exists(dir.filePath("here.log")));
  EXPECT_EQ(Contents(dir.filePath("vellix.ini")), here);

  Discard();
  TMainForm& fresh = Start({"--settings=board/new.ini"});
  fresh.ChangeBaud("2400");
  CloseForm();
  EXPECT_NE(Contents(dir.filePath("board/new.ini")).find("BAUD=2400"), std::string::npos);
  EXPECT_EQ(Contents(dir.filePath("vellix.ini")), here);

  // The next window without -c is back on ./vellix.ini.
  Discard();
  EXPECT_STREQ(Create().FPort->Baud(), "1200");
}

// --capture appends every received byte to what the file held; --log starts
// the text log in place of the settings' TEXTLOG.
TEST_F(StartOptions, CaptureAndTextLogStartWithTheWindow) {
  WriteSettings("[SETTINGS]\nTEXTLOG=settings.log\n");
  Write(dir.filePath("cap.bin"), "old;");
  TMainForm& form = Start({"--capture", "cap.bin", "--log=run.log", "COM2"});
  com2->Deliver(std::string("new\r\n"));
  form.Timer1Timer(&form.Timer1);
  CloseForm();
  EXPECT_EQ(Contents(dir.filePath("cap.bin")), "old;new\r\n");
  EXPECT_NE(Contents(dir.filePath("run.log")).find("new"), std::string::npos);
  EXPECT_FALSE(QFile::exists(dir.filePath("settings.log")));
}

// A device that cannot be opened is explained as from the menus, and the
// window comes up on it, closed; a file that cannot take the capture is said.
TEST_F(StartOptions, DeviceThatCannotBeOpenedShowsTheBox) {
  const std::string missing = dir.filePath("no-tty").toStdString();
  TMainForm& form = Start({"--capture", dir.filePath("no-dir/cap.bin").toStdString(), missing});
  EXPECT_FALSE(form.FPort->IsOpen());
  ASSERT_EQ(ui.boxes.size(), 2u);
  // The path is too long to be the port's name; the box names it.
  EXPECT_EQ(ui.boxes[0].text, "Cannot open DEVICE.\n\r" + missing + ": no such device");
  EXPECT_EQ(ui.boxes[1].text,
            "Cannot write the capture to " + dir.filePath("no-dir/cap.bin").toStdString() + ".");
}

}  // namespace

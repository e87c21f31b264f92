// The COM menu's device item: the path chosen in the (scripted) device dialog
// is opened as the COM items open a port, and written into "PORTS" at close.
#include "support/form_fixture.h"
#include "support/pty.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QThread>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

bool WaitUntil(const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    QCoreApplication::processEvents();
    QThread::msleep(5);
  }
  return true;
}

std::string ReadAll(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll().toStdString();
}

// The inode of a file: a write replaces the file, so a new inode means it was
// written.
ino_t Inode(const QString& path) {
  struct stat info {};
  return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

class DeviceCommandTest : public FormFixture {
 protected:
  QString IniPath() const { return dir.filePath("vellix.ini"); }

  // Chooses the item as the user does, the dialog answering path.
  void Choose(TMainForm& f, const std::optional<std::string>& path) {
    dialogs.devicePaths.push_back(path);
    f.DeviceItem->Device1->trigger();
  }

  // The state every opening command leaves, open or not.
  static void ExpectPortState(TMainForm& f, bool open, const char* status) {
    EXPECT_EQ(f.FPort->IsOpen() != 0, open);
    EXPECT_EQ(f.Timer1.isActive(), open);
    EXPECT_EQ(f.FStatusText.toStdString(), status);
    for (QAction* control : {f.Send1, f.Disconnect1}) EXPECT_EQ(control->isEnabled(), open);
    for (QWidget* control :
         {static_cast<QWidget*>(f.ToggleDTR), static_cast<QWidget*>(f.ToggleRTS),
          static_cast<QWidget*>(f.SendaFile), static_cast<QWidget*>(f.ReceFileBtn)})
      EXPECT_EQ(control->isEnabled(), open);
    EXPECT_TRUE(f.COM51->isChecked());
    EXPECT_FALSE(f.COM21->isChecked());
    EXPECT_FALSE(f.DeviceItem->Device1->isChecked());
  }
};

// A pseudo-terminal typed into the dialog becomes the port's device: bytes go
// both ways, and the port shows as a COM item leaves it.
TEST_F(DeviceCommandTest, ChosenPseudoTerminalOpensInPlaceOfThePortsDevice) {
  PtyPair first, chosen;
  ASSERT_FALSE(first.slavePath.empty());
  ASSERT_FALSE(chosen.slavePath.empty());
  WriteSettings("[SETTINGS]\nCOM=COM5\nCTSCTRL=0\n[PORTS]\nCOM5=" + first.slavePath + "\n");
  TMainForm& f = Create();
  ASSERT_TRUE(f.FPort->IsOpen());
  ui.Clear();

  Choose(f, chosen.slavePath);

  EXPECT_EQ(dialogs.deviceDialogsAt, std::vector<std::string>{first.slavePath});
  ExpectCaretRecreated(f);
  EXPECT_TRUE(ui.boxes.empty());
  EXPECT_TRUE(ui.beeps.empty());
  ExpectPortState(f, true, "COM5/115200 enabled");

  ASSERT_EQ(::write(chosen.master, "hi", 2), 2);
  EXPECT_TRUE(WaitUntil([&] {
    return (f.FTextScreen.FCells[0] & 0xFF) == 'h' && (f.FTextScreen.FCells[1] & 0xFF) == 'i';
  }));
  char key = 'x';
  f.FormKeyPress(&f, key);
  EXPECT_EQ(chosen.Read(1), "x");

  // The first device was let go: another holder may open it now.
  ASSERT_TRUE(SetCommPortPathA("COM9", first.slavePath.c_str()));
  const HANDLE other =
      CreateFileA("COM9", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(other, INVALID_HANDLE_VALUE) << GetLastError();
  if (other != INVALID_HANDLE_VALUE) CloseHandle(other);
}

// A path that is no device is refused with the box of a failed COM item and
// never opened as a file; the mapping holds for the rest of the session, so
// the dialog starts there next time and another choice recovers.
TEST_F(DeviceCommandTest, PathThatIsNoDeviceShowsTheOpenErrorBox) {
  PtyPair pty;
  ASSERT_FALSE(pty.slavePath.empty());
  const std::string file = dir.filePath("notes.txt").toStdString();
  {
    QFile notes(QString::fromStdString(file));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("keep");
  }
  const std::string cases[] = {dir.filePath("no-such-tty").toStdString(), file,
                               dir.path().toStdString()};
  for (const std::string& path : cases) {
    SCOPED_TRACE(path);
    Discard();
    WriteSettings("[SETTINGS]\nCOM=COM5\nCTSCTRL=0\n[PORTS]\nCOM5=" + pty.slavePath + "\n");
    TMainForm& f = Create();
    ASSERT_TRUE(f.FPort->IsOpen());
    ui.Clear();

    Choose(f, path);

    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "Cannot open COM5.\n\r" + path + ": no such device");
    EXPECT_EQ(ui.boxes[0].flags, MB_OK | MB_ICONHAND);
    ExpectPortState(f, false, "COM5/115200 disabled");

    ui.Clear();
    Choose(f, pty.slavePath);
    EXPECT_EQ(dialogs.deviceDialogsAt.back(), path);
    EXPECT_TRUE(ui.boxes.empty());
    ExpectPortState(f, true, "COM5/115200 enabled");
  }
  EXPECT_EQ(ReadAll(QString::fromStdString(file)), "keep");
}

// A "COM" value that leads to no device (a path, a name "PORTS" does not
// hold) is not made a key: the dialog says the device is for COM2, and COM2
// is opened there and saved.
TEST_F(DeviceCommandTest, ANameThatIsNoPortChoosesTheDeviceOfCom2) {
  PtyPair pty;
  ASSERT_FALSE(pty.slavePath.empty());
  for (const std::string& value : {pty.slavePath, std::string("COM12")}) {
    SCOPED_TRACE(value);
    Discard();
    testing_seams::ScriptedSerial::DetachAll();
    WriteSettings("[SETTINGS]\nCOM=" + value + "\nCTSCTRL=0\n");
    TMainForm& f = Create();
    ASSERT_FALSE(f.FPort->IsOpen());
    ui.Clear();

    Choose(f, pty.slavePath);

    ASSERT_EQ(dialogs.deviceDialogTitles.size(), 1u);
    EXPECT_EQ(dialogs.deviceDialogTitles[0], "Device for COM2 (" + value + " is not a port name)");
    EXPECT_EQ(dialogs.deviceDialogsAt, std::vector<std::string>{"/dev/ttyS1"});
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_STREQ(f.FPort->Name(), "COM2");
    EXPECT_TRUE(f.FPort->IsOpen());
    CloseForm();
    const std::string saved = ReadAll(IniPath());
    EXPECT_NE(saved.find("COM=COM2\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("[PORTS]\nCOM2=" + pty.slavePath + "\n"), std::string::npos) << saved;
    EXPECT_EQ(saved.find(value + "="), std::string::npos) << saved;
    dialogs.deviceDialogTitles.clear();
    dialogs.deviceDialogsAt.clear();
  }
}

// Cancelling changes nothing; the device already in use only beeps, as the
// COM item of the port in use does.
TEST_F(DeviceCommandTest, CancelOrTheDeviceInUseLeavesThePortAlone) {
  TMainForm& f = Create();
  char device[kDevicePathSize] = {};
  ASSERT_GT(GetCommPortPathA("COM2", device, sizeof device), 0u);
  ui.Clear();

  Choose(f, std::nullopt);
  EXPECT_TRUE(ui.beeps.empty());
  Choose(f, std::string(device));
  EXPECT_EQ(ui.beeps, std::vector<UINT>{kDefaultBeep});

  EXPECT_EQ(dialogs.deviceDialogsAt, std::vector<std::string>(2, device));
  EXPECT_EQ(dialogs.deviceDialogTitles, std::vector<std::string>(2, "Device for COM2"));
  EXPECT_EQ(com2->opens, 1);
  EXPECT_EQ(com2->closes, 0);
  EXPECT_TRUE(f.Timer1.isActive());
  EXPECT_TRUE(ui.boxes.empty());
  EXPECT_TRUE(f.DeviceItem->FChosenDevices.empty());
}

// At close the chosen device goes into its key of "PORTS", added when
// missing; every other byte of the file stays. Nothing chosen, or a device
// that did not open, nothing written.
TEST_F(DeviceCommandTest, CloseWritesOnlyTheChosenDevicesKey) {
  PtyPair pty;
  ASSERT_FALSE(pty.slavePath.empty());
  const std::string chosen = pty.slavePath;
  const std::string settings =
      "; terminal settings\r\n"
      "[SETTINGS]\r\n"
      "COM=COM12\r\n"
      "CTSCTRL=0\r\n"
      "\r\n"
      "[PORTS]\r\n"
      "; the adapter on the bench\r\n"
      "COM7 = /dev/ttyUSB7\r\n";
  std::string com5 = settings;
  com5.replace(com5.find("COM12"), 5, "COM5");
  // A port that works on a device of its own, never the scripted one.
  PtyPair working;
  ASSERT_FALSE(working.slavePath.empty());
  const std::string com6 =
      "[SETTINGS]\r\nCOM=COM6\r\nCTSCTRL=0\r\n[PORTS]\r\nCOM6=" + working.slavePath + "\r\n";
  struct Case {
    const char* name;
    std::string before;
    std::optional<std::string> answer;
    std::string after;  // "" when the file is to stay untouched
  };
  const Case cases[] = {
      {"a key that was there", settings + "com12=/nonexistent/ttyUSB1\r\n[Last]\r\nkey=value",
       chosen, settings + "COM12=" + chosen + "\r\n[Last]\r\nkey=value"},
      {"a key that was missing", com5 + "[Last]\r\nkey=value", chosen,
       com5 + "COM5=" + chosen + "\r\n[Last]\r\nkey=value"},
      {"no section", "[SETTINGS]\nCOM=COM3\nCTSCTRL=0\n", chosen,
       "[SETTINGS]\nCOM=COM3\nCTSCTRL=0\n[PORTS]\nCOM3=" + chosen + "\n"},
      {"cancelled", settings + "com12=/nonexistent/ttyUSB1\r\n", std::nullopt, ""},
      // The next start opens the device that worked, not the one refused.
      {"a device that did not open", com6, dir.filePath("no-such-tty").toStdString(), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Discard();
    // Never the machine's own devices.
    for (const char* name : {"COM3", "COM5"}) testing_seams::ScriptedSerial::Attach(name);
    WriteSettings(c.before);
    const ino_t inode = Inode(IniPath());
    TMainForm& f = Create();
    Choose(f, c.answer);
    ui.Clear();
    f.FormClose(&f);
    form.reset();
    EXPECT_TRUE(ui.boxes.empty());
    if (c.after.empty()) {
      EXPECT_EQ(Inode(IniPath()), inode) << "the file was written";
      EXPECT_EQ(ReadAll(IniPath()), c.before);
    } else {
      EXPECT_EQ(ReadAll(IniPath()), c.after);
    }
  }
}

// A device refused when it was chosen counts once the port opens there: the
// adapter plugged in, the COM item tries again and the file gets the device.
TEST_F(DeviceCommandTest, ARefusedDeviceThatOpensLaterIsSaved) {
  PtyPair working, later;
  ASSERT_FALSE(working.slavePath.empty());
  ASSERT_FALSE(later.slavePath.empty());
  WriteSettings("[SETTINGS]\nCOM=COM6\nCTSCTRL=0\n[PORTS]\nCOM6=" + working.slavePath + "\n");
  const QString link = dir.filePath("ttyUSB9");
  TMainForm& f = Create();
  ASSERT_TRUE(f.FPort->IsOpen());

  Choose(f, link.toStdString());
  ASSERT_FALSE(f.FPort->IsOpen());
  ASSERT_TRUE(QFile::link(QString::fromStdString(later.slavePath), link));
  f.NCOM6Click(&f);
  ASSERT_TRUE(f.FPort->IsOpen());
  CloseForm();
  const std::string saved = ReadAll(IniPath());
  EXPECT_NE(saved.find("COM6=" + link.toStdString() + "\n"), std::string::npos) << saved;
}

}  // namespace

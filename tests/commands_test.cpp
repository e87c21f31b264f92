// Port, baud and line commands: reopening, error boxes, check marks,
// enabling, the line toggles and Disconnect.
#include "support/form_fixture.h"
#include "support/paint_counter.h"
#include "support/pty.h"
#include "support/without_dac_override.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QTest>

#include <functional>
#include <string>
#include <vector>

#include <grp.h>
#include <sys/stat.h>

namespace {

class CommandsTest : public FormFixture {
 protected:
  // The controls that need an open port, by caption.
  static std::vector<std::pair<std::string, bool>> PortControls(TMainForm& f) {
    return {
        {"&Send ...", f.Send1->isEnabled()},       {"Disconnect", f.Disconnect1->isEnabled()},
        {"DTR", f.ToggleDTR->isEnabled()},         {"RTS", f.ToggleRTS->isEnabled()},
        {"Send a file", f.SendaFile->isEnabled()}, {"Receive to file", f.ReceFileBtn->isEnabled()}};
  }

  static void ExpectPortControls(TMainForm& f, bool enabled) {
    for (const auto& [name, on] : PortControls(f)) EXPECT_EQ(on, enabled) << name;
    EXPECT_TRUE(f.HexBtn->isEnabled());
    EXPECT_TRUE(f.Echobtn->isEnabled());
    EXPECT_TRUE(f.COM1->isEnabled());
    EXPECT_TRUE(f.Baud1->isEnabled());
  }

  // The texts of the checked items of a menu.
  static std::vector<std::string> Checked(const std::vector<QAction*>& items) {
    std::vector<std::string> checked;
    for (QAction* a : items)
      if (a->isChecked()) checked.push_back(a->text().remove('&').toStdString());
    return checked;
  }
  static std::vector<std::string> CheckedPorts(TMainForm& f) {
    return Checked(
        {f.COM11, f.COM21, f.COM31, f.COM41, f.COM51, f.COM61, f.COM71, f.COM81, f.COM91});
  }
  static std::vector<std::string> CheckedRates(TMainForm& f) {
    return Checked({std::begin(f.RateItems), std::end(f.RateItems)});
  }

  void ExpectOneErrorBox(const std::string& text) {
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, text);
    EXPECT_EQ(ui.boxes[0].caption, "Error");
    EXPECT_EQ(ui.boxes[0].flags, MB_OK | MB_ICONHAND);
  }
};

using Strings = std::vector<std::string>;

TEST_F(CommandsTest, SamePortBeepsOnceAndChangesNothing) {
  TMainForm& f = Create();
  ASSERT_TRUE(f.Timer1.isActive());
  ui.Clear();
  const int opens = com2->opens, closes = com2->closes;
  const QString status = f.FStatusText;

  f.COM21->trigger();  // through the menu, as the user chooses it

  EXPECT_EQ(ui.beeps, std::vector<UINT>{kDefaultBeep});
  EXPECT_TRUE(ui.boxes.empty());
  EXPECT_EQ(com2->opens, opens);
  EXPECT_EQ(com2->closes, closes);
  EXPECT_TRUE(com2->isOpen);
  EXPECT_TRUE(f.Timer1.isActive());
  EXPECT_EQ(f.FStatusText, status);
  EXPECT_EQ(CheckedPorts(f), Strings{"COM2"});
}

// The port of a vanished device is not in use: choosing it again opens it
// afresh (a pseudo-terminal is only ever picked up this way).
TEST_F(CommandsTest, ChoosingTheVanishedPortAgainReopensIt) {
  TMainForm& f = Create();
  f.Timer1.stop();
  com2->vanished = true;
  f.Timer1Timer(&f);
  ASSERT_EQ(f.FStatusText, "COM2/115200 disconnected");
  ui.Clear();
  const int opens = com2->opens, closes = com2->closes;

  f.COM21->trigger();

  EXPECT_TRUE(ui.beeps.empty());
  EXPECT_TRUE(ui.boxes.empty());
  EXPECT_EQ(com2->opens, opens + 1);
  EXPECT_EQ(com2->closes, closes + 1);
  EXPECT_FALSE(com2->vanished);
  EXPECT_TRUE(f.Timer1.isActive());
  EXPECT_EQ(f.FStatusText, "COM2/115200 enabled");
  ExpectPortControls(f, true);
  EXPECT_EQ(CheckedPorts(f), Strings{"COM2"});
}

// A rate chosen while the device is gone cannot reach it: the box says why
// instead of calling the port's name invalid, and the port ends closed.
TEST_F(CommandsTest, ARateChosenWhileTheDeviceIsGoneSaysItIsNotConnected) {
  TMainForm& f = Create();
  f.Timer1.stop();
  com2->vanished = true;
  f.Timer1Timer(&f);
  ui.Clear();

  f.RateItem("9600")->trigger();

  ExpectOneErrorBox("Cannot open COM2.\n\rThe device of COM2 is not connected.");
  EXPECT_FALSE(f.Timer1.isActive());
  EXPECT_EQ(f.FStatusText, "COM2/9600 disabled");
  ExpectPortControls(f, false);
}

// A port the system does not know: the old port is closed, the box names
// the new one, the timer stays off and exactly the port controls go grey.
TEST_F(CommandsTest, UnknownPortShowsTheIdentifierBoxAndDisablesThePortControls) {
  struct Case {
    const char* name;
    bool scripted;  // else mapped to a path that does not exist
  };
  for (const Case& c : {Case{"scripted open error 2", true}, Case{"missing device", false}}) {
    SCOPED_TRACE(c.name);
    Discard();
    std::string device = "scripted:COM7";
    if (c.scripted) {
      testing_seams::ScriptedSerial::Attach("COM7")->openError = ERROR_FILE_NOT_FOUND;
    } else {
      device = dir.filePath("no-such-tty").toStdString();
      WriteSettings("[PORTS]\nCOM7=" + device + "\n");
    }
    TMainForm& f = Create();
    ASSERT_TRUE(f.FPort->IsOpen());
    ui.Clear();
    bool timerDuringBox = true;
    ui.whileBoxOpen = [&](const auto&) { timerDuringBox = f.Timer1.isActive(); };

    f.NCOM7Click(&f);

    ExpectOneErrorBox("Cannot open COM7.\n\r" + device + ": no such device");
    EXPECT_FALSE(timerDuringBox);
    EXPECT_FALSE(com2->isOpen);
    EXPECT_FALSE(f.FPort->IsOpen());
    EXPECT_STREQ(f.FPort->Name(), "COM7");
    EXPECT_FALSE(f.Timer1.isActive());
    EXPECT_EQ(f.FInTick, 0);
    EXPECT_EQ(f.FStatusText, "COM7/115200 disabled");
    ExpectPortControls(f, false);
    EXPECT_EQ(CheckedPorts(f), Strings{"COM7"});

    // Back to a port that opens: everything comes back.
    ui.Clear();
    f.NCOM2Click(&f);
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_TRUE(f.FPort->IsOpen());
    EXPECT_TRUE(f.Timer1.isActive());
    ExpectPortControls(f, true);
    EXPECT_EQ(CheckedPorts(f), Strings{"COM2"});
    ui.whileBoxOpen = nullptr;
  }
}

TEST_F(CommandsTest, PortHeldByAnotherProgramGivesTheLockedText) {
  testing_seams::ScriptedSerial::Attach("COM3")->openError = ERROR_ACCESS_DENIED;
  TMainForm& f = Create();
  ui.Clear();

  f.ChangePort("COM3");

  ExpectOneErrorBox(
      "Cannot open COM3.\n\rCOM3 hardware is not available (is locked by another device).");
  EXPECT_FALSE(f.Timer1.isActive());
  ExpectPortControls(f, false);
}

TEST_F(CommandsTest, RealPseudoTerminalOpenedTwiceGivesTheLockedText) {
  PtyPair pty;
  ASSERT_FALSE(pty.slavePath.empty());
  WriteSettings("[PORTS]\nCOM4=" + pty.slavePath + "\n");
  TMainForm& f = Create();

  // Another holder of the same device, exclusive as every port open is.
  const HANDLE other = CreateFileA("COM4", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  ui.Clear();

  f.ChangePort("COM4");

  ExpectOneErrorBox(
      "Cannot open COM4.\n\rCOM4 hardware is not available (is locked by another device).");
  EXPECT_FALSE(f.Timer1.isActive());

  // Once the other holder lets go, the same command succeeds.
  CloseHandle(other);
  f.ChangePort("COM2");
  ui.Clear();
  f.ChangePort("COM4");
  EXPECT_TRUE(ui.boxes.empty());
  EXPECT_TRUE(f.FPort->IsOpen());
  EXPECT_TRUE(f.Timer1.isActive());
  f.FormClose(&f);
  form.reset();
}

// A device that refuses the user is not "locked": the box says access was
// denied and, when the device's group may use it, to join that group.
TEST_F(CommandsTest, RefusedPermissionNamesTheGroupToJoin) {
  PtyPair pty;
  ASSERT_FALSE(pty.slavePath.empty());
  const std::string slave = pty.slavePath;
  struct stat info {};
  ASSERT_EQ(::stat(slave.c_str(), &info), 0);
  const group* owner = ::getgrgid(info.st_gid);
  ASSERT_NE(owner, nullptr);
  const std::string name = owner->gr_name;
  WriteSettings("[PORTS]\nCOM4=" + slave + "\n");
  TMainForm& f = Create();

  WithoutDacOverride noOverride;
  if (!noOverride.ok()) GTEST_SKIP() << "cannot drop root's permission override";
  const struct {
    mode_t mode;  // this user, the device's owner, may not
    std::string detail;
  } cases[] = {
      {0060, "Access to COM4 was denied: be a member of the group " + name +
                 " (sudo adduser $USER " + name + "), then log in again."},
      {0000, "Access to COM4 was denied: its device does not let you read and write it."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    ASSERT_EQ(::chmod(slave.c_str(), c.mode), 0);
    f.ChangePort("COM2");
    ui.Clear();
    f.ChangePort("COM4");
    ExpectOneErrorBox("Cannot open COM4.\n\r" + c.detail);
    EXPECT_FALSE(f.Timer1.isActive());
    ExpectPortControls(f, false);
  }
  ::chmod(slave.c_str(), info.st_mode & 07777);
}

// After a failed open, choosing the port or the rate already in force is
// how the user tries again; a name that leads to no device says nothing of a
// path.
TEST_F(CommandsTest, ChoosingTheCurrentPortOrRateWhileClosedTriesAgain) {
  struct Case {
    const char* name;
    std::function<QAction*(const TMainForm&)> item;
  };
  const Case cases[] = {{"port", [](const TMainForm& f) { return f.COM21; }},
                        {"rate", [](const TMainForm& f) { return f.RateItem("115200"); }}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Discard();
    com2->openError = ERROR_ACCESS_DENIED;
    TMainForm& f = Create();
    ASSERT_FALSE(f.FPort->IsOpen());
    com2->openError = 0;
    ui.Clear();

    c.item(f)->trigger();

    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_TRUE(ui.beeps.empty());
    EXPECT_TRUE(f.FPort->IsOpen());
    EXPECT_TRUE(f.Timer1.isActive());
    EXPECT_EQ(f.FStatusText, "COM2/115200 enabled");
    ExpectPortControls(f, true);
  }
  ui.Clear();
  form->ChangePort("COM12");
  ExpectOneErrorBox("Cannot open COM12.\n\rThe COM12 identifier is invalid or unsupported.");
}

TEST_F(CommandsTest, RateWhileClosedOpensThePortAndStartsTheTimer) {
  com2->openError = ERROR_FILE_NOT_FOUND;
  TMainForm& f = Create();
  ASSERT_FALSE(f.FPort->IsOpen());
  ASSERT_FALSE(f.Timer1.isActive());
  ExpectPortControls(f, false);
  com2->openError = 0;
  ui.Clear();

  f.RateItem("9600")->trigger();

  EXPECT_TRUE(ui.boxes.empty());
  EXPECT_TRUE(f.FPort->IsOpen());
  EXPECT_EQ(com2->lastDcb.BaudRate, 9600u);
  EXPECT_TRUE(f.Timer1.isActive());
  EXPECT_EQ(f.FSendChunk, 256);
  EXPECT_EQ(f.FStatusText, "COM2/9600 enabled");
  ExpectPortControls(f, true);
  EXPECT_EQ(CheckedRates(f), Strings{"9600"});
  EXPECT_EQ(CheckedPorts(f), Strings{"COM2"});
}

TEST_F(CommandsTest, RateWhileOpenReconfiguresWithoutReopening) {
  TMainForm& f = Create();
  const int opens = com2->opens, closes = com2->closes;
  ui.Clear();

  f.RateItem("230400")->trigger();
  EXPECT_EQ(com2->lastDcb.BaudRate, 230400u);
  EXPECT_EQ(com2->opens, opens);
  EXPECT_EQ(com2->closes, closes);
  EXPECT_TRUE(f.Timer1.isActive());
  EXPECT_EQ(f.FSendChunk, 2048);
  EXPECT_EQ(CheckedRates(f), Strings{"230400"});

  // The rate in force again, chosen from the menu: nothing at all, not even
  // a beep, and the item keeps its check mark.
  const int setStates = com2->setStateCalls;
  f.RateItem("230400")->trigger();
  EXPECT_EQ(com2->setStateCalls, setStates);
  EXPECT_TRUE(ui.beeps.empty());
  EXPECT_TRUE(ui.boxes.empty());
  EXPECT_EQ(CheckedRates(f), Strings{"230400"});
}

// A refused rate closes the port; the timer keeps running while the box is
// open and stops afterwards; the menu shows the rate that was tried.
TEST_F(CommandsTest, RefusedRateShowsTheBoxWithTheTimerRunningThenStops) {
  TMainForm& f = Create();
  ui.Clear();
  bool timerDuringBox = false;
  ui.whileBoxOpen = [&](const auto&) { timerDuringBox = f.Timer1.isActive(); };
  com2->setStateError = ERROR_INVALID_PARAMETER;

  f.RateItem("38400")->trigger();

  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].text.rfind("Cannot open COM2.\n\r", 0), 0u) << ui.boxes[0].text;
  EXPECT_TRUE(timerDuringBox);
  EXPECT_FALSE(f.Timer1.isActive());
  EXPECT_FALSE(f.FPort->IsOpen());
  EXPECT_EQ(f.FStatusText, "COM2/38400 disabled");
  ExpectPortControls(f, false);
  EXPECT_EQ(CheckedRates(f), Strings{"38400"});
  ui.whileBoxOpen = nullptr;
}

TEST_F(CommandsTest, CheckMarksFollowTheSettingsAndTheMenus) {
  struct Case {
    const char* settings;
    Strings ports, rates;
  };
  const Case cases[] = {
      {"", {"COM2"}, {"115200"}},
      {"[SETTINGS]\nBAUD=300\n", {"COM2"}, {}},
      {"[SETTINGS]\nCOM=COM5\nBAUD=57600\n", {"COM5"}, {"57600"}},
      {"[SETTINGS]\nBAUD=115201\n", {"COM2"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings);
    Discard();  // the last case's close saves its rate
    WriteSettings(c.settings);
    testing_seams::ScriptedSerial::Attach("COM5");
    TMainForm& f = Create();
    EXPECT_EQ(CheckedPorts(f), c.ports);
    EXPECT_EQ(CheckedRates(f), c.rates);

    f.RateItem("4800")->trigger();
    EXPECT_EQ(CheckedRates(f), Strings{"4800"});
    EXPECT_EQ(CheckedPorts(f), c.ports);
  }
}

// DTR is low for exactly as long as the box is open, and ticks go on
// meanwhile: received data still reaches the screen.
TEST_F(CommandsTest, DisconnectDropsDtrAroundItsBox) {
  TMainForm& f = Create();
  f.Timer1.stop();
  ASSERT_NE(f.FPort->DTR(), 0);
  ui.Clear();
  com2->escapes.clear();
  int dtrDuringBox = -1;
  bool droppedBeforeBox = false;
  ui.whileBoxOpen = [&](const auto&) {
    dtrDuringBox = f.FPort->DTR();
    droppedBeforeBox = com2->escapes == std::vector<DWORD>{CLRDTR};
    com2->Deliver("Z");
    f.Timer1Timer(&f);
  };

  f.Disconnect1Click(&f);

  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].text, "Disconnecting ...\n\rDisable DTR");
  EXPECT_EQ(ui.boxes[0].caption, "Message");
  EXPECT_EQ(ui.boxes[0].flags, MB_OK | MB_ICONEXCLAMATION);
  EXPECT_EQ(dtrDuringBox, 0);
  EXPECT_TRUE(droppedBeforeBox);
  EXPECT_EQ(f.FTextScreen.FCells[0], cfReceived | 'Z');
  EXPECT_EQ(com2->escapes, (std::vector<DWORD>{CLRDTR, SETDTR}));
  EXPECT_NE(f.FPort->DTR(), 0);

  // With the port closed the command does nothing.
  f.FPort->Close();
  ui.Clear();
  com2->escapes.clear();
  f.Disconnect1Click(&f);
  EXPECT_TRUE(ui.boxes.empty());
  EXPECT_TRUE(com2->escapes.empty());
  ui.whileBoxOpen = nullptr;
}

// The toggles go by the remembered state: a refused drop leaves the line
// counted as raised, so the next click tries to drop it again.
TEST_F(CommandsTest, DtrAndRtsToggleOnTheRememberedState) {
  struct Case {
    const char* name;
    void (TMainForm::*click)(TObject*);
    int (TComPort::*state)() const;
    DWORD set, clear;
  };
  const Case cases[] = {
      {"DTR", &TMainForm::ToggleDTRClick, &TComPort::DTR, SETDTR, CLRDTR},
      {"RTS", &TMainForm::ToggleRTSClick, &TComPort::RTS, SETRTS, CLRRTS},
  };
  TMainForm& f = Create();
  f.Timer1.stop();
  f.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
  PaintCounter barPaints(f.StatusBar);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(((*f.FPort).*c.state)(), 0);
    com2->escapes.clear();
    QCoreApplication::processEvents();
    const int paints = barPaints.count;

    (f.*c.click)(&f);
    EXPECT_EQ(((*f.FPort).*c.state)(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return barPaints.count > paints; }, 10000));
    (f.*c.click)(&f);
    EXPECT_NE(((*f.FPort).*c.state)(), 0);

    com2->escapeError = ERROR_INVALID_FUNCTION;
    (f.*c.click)(&f);  // the drop is refused: still counted as raised
    (f.*c.click)(&f);
    com2->escapeError = 0;
    EXPECT_EQ(com2->escapes, (std::vector<DWORD>{c.clear, c.set, c.clear, c.clear}));
    (f.*c.click)(&f);
    EXPECT_EQ(((*f.FPort).*c.state)(), 0);
    (f.*c.click)(&f);
  }
}

// Hex and Echo recolour their own buttons and leave the screen alone.
TEST_F(CommandsTest, HexAndEchoFlipAndRecolourWithoutRedrawingTheScreen) {
  TMainForm& f = Create();
  f.Timer1.stop();
  f.FTextScreen.FCells[0] = cfReceived | 'q';

  f.HexBtnClick(&f);
  EXPECT_EQ(f.FHex, 1);
  EXPECT_EQ(f.HexBtn->FontColor(), clRed);
  EXPECT_EQ(f.Echobtn->FontColor(), clBlack);

  f.EchobtnClick(&f);
  EXPECT_EQ(f.FEcho, 1);
  EXPECT_EQ(f.Echobtn->FontColor(), clRed);

  f.HexBtnClick(&f);
  f.EchobtnClick(&f);
  EXPECT_EQ(f.FHex, 0);
  EXPECT_EQ(f.FEcho, 0);
  EXPECT_EQ(f.HexBtn->FontColor(), clBlack);
  EXPECT_EQ(f.Echobtn->FontColor(), clBlack);
  EXPECT_EQ(f.FTextScreen.FCells[0], cfReceived | 'q');
}

TEST_F(CommandsTest, OpenErrorTextForEachCode) {
  struct Case {
    std::int32_t code;
    const char* detail;
  };
  const Case cases[] = {
      {-12, "COM2 baud rate is unsupported."},
      {-11, "The specified byte size for COM2 is invalid."},
      {-10, "COM2 hardware is not available (is locked by another device)."},
      {-9, "COM2 baud rate is unsupported."},
      {-5, "The default parameters for COM2 are in error."},
      {-4, "The function cannot allocate the queues for COM2."},
      {-3, "COM2 is not open."},
      {-2, "COM2 is already open."},
      {5, "COM2 hardware is not available (is locked by another device)."},
      {2, "scripted:COM2: no such device"},
      {1, "scripted:COM2: not a serial device"},
      {-1, "The COM2 identifier is invalid or unsupported."},
      {0, "The COM2 identifier is invalid or unsupported."},
      {31, "The COM2 identifier is invalid or unsupported."},
      {ERROR_DEVICE_NOT_CONNECTED, "The device of COM2 is not connected."},
  };
  TMainForm& f = Create();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    ui.Clear();
    f.ShowOpenError(c.code);
    ExpectOneErrorBox(std::string("Cannot open COM2.\n\r") + c.detail);
  }
}

}  // namespace

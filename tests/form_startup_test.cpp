// The window's start-up, close and activation, against a scripted port and,
// end to end, a pseudo-terminal.
#include "support/form_fixture.h"
#include "support/pty.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QTest>

#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using testing_seams::RecordingUiHost;
using testing_seams::ScriptedSerial;

// Collects the raw action texts in menu order. Mnemonic ampersands stay in, and a separator
// contributes an empty string, so the expected lists below carry "" at its place.
std::vector<QString> Captions(const QList<QAction*>& actions) {
  std::vector<QString> texts;
  for (const QAction* action : actions) texts.push_back(action->text());
  return texts;
}

// Searches Qt's list of top-level widgets instead of using the fixture's form, so it also works
// from a message box callback while Create() is still running and has returned nothing. The cast
// skips windows of other types.
bool AnyFormVisible() {
  const auto windows = QApplication::topLevelWidgets();
  return std::any_of(windows.begin(), windows.end(), [](QWidget* w) {
    return dynamic_cast<TMainForm*>(w) != nullptr && w->isVisible();
  });
}

class FormStartup : public FormFixture {};

// COM2 mapped to a device that is not there, or refused by the scripted
// device: the box comes first, then the window without a running timer.
TEST_F(FormStartup, FailedOpenShowsTheErrorBeforeTheWindowAndDisablesThePortControls) {
  // Both rounds must end in the same state. The first fails on a real path that does not exist,
  // with no scripted ports attached; the second gets its error from the scripted port.
  for (const bool mappedToMissingDevice : {true, false}) {
    SCOPED_TRACE(mappedToMissingDevice ? "mapped to a missing device" : "scripted open error");
    Discard();
    // Removes the settings the first round wrote; otherwise the second round would still find COM2
    // mapped to the missing device.
    QFile::remove(dir.filePath("vellix.ini"));
    if (mappedToMissingDevice) {
      ScriptedSerial::DetachAll();
      WriteSettings("[PORTS]\nCOM2=" + dir.filePath("no-such-tty").toStdString() + "\n");
    } else {
      com2->openError = ERROR_FILE_NOT_FOUND;
    }
    ui.Clear();
    // Starts as true so that the check below also fails if the box callback never runs.
    bool visibleDuringBox = true;
    ui.whileBoxOpen = [&](const RecordingUiHost::Box&) { visibleDuringBox = AnyFormVisible(); };

    TMainForm& form = Create();
    // The callback refers to a local of this round, so it must not stay installed once the round
    // ends.
    ui.whileBoxOpen = nullptr;

    // Stops the test here if there is no box, because the lines below index boxes[0].
    ASSERT_EQ(ui.boxes.size(), 1u);
    // The message names the device behind the port name: the mapped path in the first round, the
    // scripted port's own name in the second.
    const std::string device =
        mappedToMissingDevice ? dir.filePath("no-such-tty").toStdString() : "scripted:COM2";
    EXPECT_EQ(ui.boxes[0].text, "Cannot open COM2.\n\r" + device + ": no such device");
    EXPECT_EQ(ui.boxes[0].caption, "Error");
    EXPECT_EQ(ui.boxes[0].flags, MB_OK | MB_ICONHAND);
    EXPECT_FALSE(visibleDuringBox);

    EXPECT_FALSE(form.FPort->IsOpen());
    EXPECT_FALSE(form.Timer1.isActive());
    // A port that failed to open still shows its name and rate. The bare "Disabled" appears once
    // the port object itself is gone, as after FormClose.
    EXPECT_EQ(form.FStatusText, "COM2/115200 disabled");
    for (TSpeedButton* control : {form.ToggleDTR, form.ToggleRTS, form.SendaFile, form.ReceFileBtn})
      EXPECT_FALSE(control->isEnabled()) << control->Caption().toStdString();
    EXPECT_FALSE(form.Send1->isEnabled());
    EXPECT_FALSE(form.Disconnect1->isEnabled());
    // What works without a port.
    EXPECT_TRUE(form.HexBtn->isEnabled());
    EXPECT_TRUE(form.Echobtn->isEnabled());
    EXPECT_TRUE(form.COM1->menuAction()->isEnabled());
    EXPECT_TRUE(form.Baud1->menuAction()->isEnabled());

    // Shown afterwards, the window just works without a port.
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // Still the one box from Create(): showing the window does not report the failure a second
    // time.
    EXPECT_EQ(ui.boxes.size(), 1u);
  }
}

// Calls the close handler directly and afterwards closes the window as well, so both routes run on
// one form and the port must still be closed just once.
TEST_F(FormStartup, OpenPortRaisesTheLinesAndCloseDropsThemAndReleasesEverything) {
  TMainForm& form = Create();

  EXPECT_TRUE(ui.boxes.empty());
  EXPECT_TRUE(form.Timer1.isActive());
  EXPECT_EQ(form.Timer1.interval(), 50);
  EXPECT_TRUE(com2->isOpen);
  EXPECT_EQ(com2->opens, 1);
  EXPECT_EQ(form.FPort->DTR(), 1);
  EXPECT_EQ(form.FPort->RTS(), 1);
  // Looks for the escape anywhere in the record, so neither the order nor additional escapes
  // matter here.
  EXPECT_NE(std::find(com2->escapes.begin(), com2->escapes.end(), DWORD{SETDTR}),
            com2->escapes.end());
  EXPECT_NE(std::find(com2->escapes.begin(), com2->escapes.end(), DWORD{SETRTS}),
            com2->escapes.end());
  EXPECT_EQ(form.FStatusText, "COM2/115200 enabled");
  EXPECT_TRUE(form.ToggleDTR->isEnabled());
  EXPECT_TRUE(form.Send1->isEnabled());

  // Remembers how many escapes the open produced. Only those recorded after this point count for
  // the close, so a line dropped while opening could not satisfy the checks below.
  const std::size_t escapesBefore = com2->escapes.size();
  form.FormClose(&form);

  const std::vector<DWORD> atClose(com2->escapes.begin() + escapesBefore, com2->escapes.end());
  EXPECT_NE(std::find(atClose.begin(), atClose.end(), DWORD{CLRDTR}), atClose.end());
  EXPECT_NE(std::find(atClose.begin(), atClose.end(), DWORD{CLRRTS}), atClose.end());
  EXPECT_FALSE(com2->isOpen);
  EXPECT_EQ(com2->closes, 1);
  EXPECT_FALSE(form.Timer1.isActive());
  EXPECT_EQ(form.FPort, nullptr);
  EXPECT_EQ(form.FSendBuffer, nullptr);
  EXPECT_EQ(form.FReceiveBuffer, nullptr);
  // Port and baud unchanged: no settings file appears.
  EXPECT_FALSE(QFile::exists(dir.filePath("vellix.ini")));

  // Closing the window afterwards runs nothing a second time; the status bar
  // copes with the missing port.
  form.close();
  EXPECT_EQ(com2->closes, 1);
  // Rebuilds the text while FPort is null; there is no port name or rate to show then.
  form.BuildStatusText();
  EXPECT_EQ(form.FStatusText, "Disabled");
}

// Goes through the window's own close() where the test above calls FormClose first, so this covers
// the path from the close event to the handler.
TEST_F(FormStartup, ClosingTheWindowRunsTheCloseSequenceOnce) {
  TMainForm& form = Create();
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  EXPECT_TRUE(form.close());
  EXPECT_EQ(form.FPort, nullptr);
  EXPECT_FALSE(com2->isOpen);
  EXPECT_EQ(com2->closes, 1);
  // The fixture's FormClose at tear-down finds nothing more to do.
}

TEST_F(FormStartup, DestroyingAFormThatWasNeverClosedReleasesThePort) {
  // No local takes the returned reference, so "form" below is the fixture's owning pointer, which
  // the other tests hide behind a local of the same name.
  Create();
  ASSERT_TRUE(com2->isOpen);
  form.reset();
  // Cleared by hand so that nothing run later, tear-down included, follows a pointer to the
  // destroyed form.
  MainForm = nullptr;
  EXPECT_FALSE(com2->isOpen);
  EXPECT_EQ(com2->closes, 1);
  EXPECT_FALSE(QFile::exists(dir.filePath("vellix.ini")));
}

TEST_F(FormStartup, DefaultsWithoutASettingsFile) {
  TMainForm& form = Create();

  // The names are C strings, so they are compared by content. The form and the port each report a
  // name and a rate, and the two must agree.
  EXPECT_STREQ(form.FPortName, "COM2");
  EXPECT_STREQ(form.FBaudName, "115200");
  EXPECT_STREQ(form.FPort->Name(), "COM2");
  EXPECT_STREQ(form.FPort->Baud(), "115200");
  EXPECT_EQ(com2->lastDcb.BaudRate, 115200u);
  EXPECT_EQ(com2->lastDcb.fOutxCtsFlow, 1u);
  EXPECT_EQ(form.FCtsFlow, 1);
  EXPECT_EQ(form.FEcho, 0);
  EXPECT_EQ(form.FHex, 0);
  EXPECT_EQ(form.FAnsi, 0);
  EXPECT_EQ(form.FLines, 24);
  EXPECT_EQ(form.FFontSize, 8);
  EXPECT_EQ(form.FSendDelay, 0);
  EXPECT_EQ(form.FInTick, 0);
  EXPECT_EQ(form.FTextScreen.FCursor, 0);
  EXPECT_EQ(form.FTextScreen.FEscState, esNormal);
  EXPECT_EQ(form.FSendFile, INVALID_HANDLE_VALUE);
  EXPECT_EQ(form.FCaptureFile, INVALID_HANDLE_VALUE);
  EXPECT_NE(form.FSendBuffer, nullptr);
  EXPECT_NE(form.FReceiveBuffer, nullptr);
  // Covers the whole cell array, not just the 24 rows of the default screen.
  EXPECT_TRUE(std::all_of(std::begin(form.FTextScreen.FCells), std::end(form.FTextScreen.FCells),
                          [](std::uint16_t c) { return c == kBlankCell; }));
  EXPECT_GT(form.FCellWidth, 1);
  EXPECT_EQ(form.FCaretHeight, form.FCellHeight - 3);
  EXPECT_TRUE(form.Panel1->isHidden());

  EXPECT_EQ(form.windowTitle(), "Brakmo - Terminal V 1.00 - COM2 scripted:COM2");
  EXPECT_FALSE(form.windowIcon().isNull());
  // Designed size: a 735 x 453 client area below the menu bar, which the
  // user may resize.
  EXPECT_EQ(form.FormWidth(), 735);
  EXPECT_EQ(form.FormHeight(), 453 + form.MainMenu1->sizeHint().height());
  // A minimum below the current width, together with Qt's largest possible maximum, means the size
  // is not fixed.
  EXPECT_LT(form.minimumSize().width(), form.FormWidth());
  EXPECT_EQ(form.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));

  EXPECT_EQ(Captions(form.MainMenu1->actions()),
            (std::vector<QString>{"&COM", "&Baud", "&Send ...", "Disconnect", "&Line", "&Transfer",
                                  "&View"}));
  // After COM9 a separator, then the device dialog's item.
  EXPECT_EQ(Captions(form.COM1->actions()),
            (std::vector<QString>{"COM&1", "COM&2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8",
                                  "COM9", "", "Device..."}));
  // The caption list cannot tell a separator from an item with an empty text, so the kind is
  // checked here. COM1 to COM9 take indexes 0 to 8, which puts the separator at 9.
  EXPECT_TRUE(form.COM1->actions().value(9)->isSeparator());
  EXPECT_EQ(form.COM1->actions().value(10), form.DeviceItem->Device1);
  EXPECT_EQ(Captions(form.Baud1->actions()),
            (std::vector<QString>{"1200", "2400", "4800", "9600", "19200", "38400", "57600",
                                  "115200", "230400", "460800", "921600", "1000000", "1500000",
                                  "2000000", "3000000", "", "Other..."}));
  // The fifteen rates take indexes 0 to 14 and the separator 15, so the dialog's item is at 16.
  EXPECT_EQ(form.Baud1->actions().value(16), form.BaudOther1);
  // The Line menu: one mark per group at 8N1, CR and RTS/CTS; "|" a separator.
  QStringList line, checked;
  for (QAction* item : form.LineMenu->Line1->actions()) {
    line << (item->isSeparator() ? QStringLiteral("|") : item->text());
    if (item->isChecked()) checked << item->text();
  }
  EXPECT_EQ(line.join(','),
            "5 data bits,6 data bits,7 data bits,8 data bits,|,No parity,Even parity,Odd parity,"
            "Mark parity,Space parity,|,1 stop bit,2 stop bits,|,XON/XOFF flow control,RTS/CTS "
            "flow control,|,Enter sends CR,Enter sends LF,Enter sends CR LF,Implicit CR on LF,|,"
            "Send break");
  // Compares the complete list of marks, so a second mark within a group fails just as a missing
  // one does.
  EXPECT_EQ(checked.join(','),
            "8 data bits,No parity,1 stop bit,RTS/CTS flow control,Enter sends CR");
  // Comparing the two conditions for equality demands both that the current port is marked and
  // that no other item is. The loop after it does the same for the rates.
  for (QAction* item : form.COM1->actions())
    EXPECT_EQ(item->isChecked(), item == form.COM21) << item->text().toStdString();
  for (QAction* item : form.Baud1->actions())
    EXPECT_EQ(item->isChecked(), item == form.RateItem("115200")) << item->text().toStdString();
  for (QAction* item : form.MainMenu1->actions()) EXPECT_TRUE(item->shortcut().isEmpty());
}

TEST_F(FormStartup, ComponentsHaveTheirDesignedGeometryAndBindings) {
  TMainForm& form = Create();

  struct Button {
    TSpeedButton* button;
    int left, width;
    const char* caption;
  };
  const Button buttons[] = {
      {form.SendaFile, 356, 150, "Send a file"}, {form.ToggleDTR, 10, 38, "DTR"},
      {form.ToggleRTS, 57, 38, "RTS"},           {form.HexBtn, 104, 38, "Hex"},
      {form.Echobtn, 151, 38, "Echo"},           {form.ReceFileBtn, 198, 150, "Receive to file"},
  };
  for (const Button& b : buttons) {
    SCOPED_TRACE(b.caption);
    EXPECT_EQ(b.button->parentWidget(), form.Panel1);
    // Geometry is relative to the panel. All buttons share top 4 and height 25, so they end at 29
    // within the panel's 33 pixels.
    EXPECT_EQ(b.button->geometry(), QRect(b.left, 4, b.width, 25));
    EXPECT_EQ(b.button->Caption(), b.caption);
    // Tests that a handler is bound without running it.
    EXPECT_TRUE(static_cast<bool>(b.button->OnClick));
  }
  EXPECT_EQ(form.Panel1->height(), 33);
  EXPECT_EQ(form.StatusBar->height(), 19);
  // The installed icon, linked in from the resource.
  EXPECT_TRUE(form.windowIcon().availableSizes().contains(QSize(32, 32)));

  struct Panel {
    int width;
    TAlignment alignment;
    TStatusPanelStyle style;
    const char* text;
  };
  const Panel panels[] = {
      {300, taLeftJustify, psOwnerDraw, "COMx"},
      {50, taCenter, psOwnerDraw, "DTR"},
      {50, taCenter, psOwnerDraw, "RTS"},
      {50, taCenter, psOwnerDraw, "DSR"},
      {50, taCenter, psOwnerDraw, "CTS"},
      {50, taCenter, psOwnerDraw, "DCD"},
      {50, taCenter, psText, ""},
  };
  ASSERT_EQ(form.StatusBar->PanelCount(), 7);
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    TStatusPanel& p = form.StatusBar->Panel(i);
    EXPECT_EQ(p.Width, panels[i].width);
    EXPECT_EQ(p.Alignment, panels[i].alignment);
    EXPECT_EQ(p.Style, panels[i].style);
    // These are the designed texts. The first panel keeps "COMx" although COM2 is open; the live
    // text is in FStatusText.
    EXPECT_EQ(p.Text, panels[i].text);
  }

  // The Hex button and the menu reach their handlers.
  form.HexBtn->click();
  EXPECT_EQ(form.FHex, 1);
  // Has to be attached before the menu item is triggered, since the handler opens COM3 at once.
  auto com3 = ScriptedSerial::Attach("COM3");
  form.COM31->trigger();
  EXPECT_STREQ(form.FPort->Name(), "COM3");
  EXPECT_TRUE(com3->isOpen);
  EXPECT_FALSE(com2->isOpen);
}

TEST_F(FormStartup, ActivationPlacesTheCaretAndDeactivationBeepsOnce) {
  TMainForm& form = Create();
  form.FTextScreen.FCursor = 2 * kDefaultColumns + 5;
  form.show();
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  // Activation arrives through the window system's events, so the test waits for its effect
  // instead of checking straight away.
  ASSERT_TRUE(QTest::qWaitFor([&] { return ui.Count("CreateCaret") == 1; }, 10000));

  // The last placement is the top left of the cursor's cell.
  auto lastPos = std::find_if(ui.caretCalls.rbegin(), ui.caretCalls.rend(),
                              [](const auto& c) { return c.call == "SetCaretPos"; });
  ASSERT_NE(lastPos, ui.caretCalls.rend());
  // The cursor is at row 2, column 5. A margin of one cell on the left and top makes that 6 cell
  // widths across and 3 cell heights down.
  EXPECT_EQ(lastPos->a, form.FCellWidth * 6);
  EXPECT_EQ(lastPos->b, form.FCellHeight * 3);
  auto create = std::find_if(ui.caretCalls.begin(), ui.caretCalls.end(),
                             [](const auto& c) { return c.call == "CreateCaret"; });
  ASSERT_NE(create, ui.caretCalls.end());
  EXPECT_EQ(create->a, 2);
  EXPECT_EQ(create->b, form.FCaretHeight);
  EXPECT_TRUE(ui.beeps.empty());

  // The hide counter is compared with its value before the deactivation, since only the change of
  // two is fixed here.
  const int hidesBefore = form.FCaretHideCount;
  QWidget other;
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !ui.beeps.empty(); }, 10000));
  EXPECT_EQ(ui.beeps, std::vector<UINT>{MB_ICONHAND});
  EXPECT_EQ(form.FCaretHideCount, hidesBefore + 2);
  EXPECT_EQ(ui.Count("DestroyCaret"), 1);

  // A repeated report of the same inactive state does not deactivate again.
  QEvent again(QEvent::ActivationChange);
  // sendEvent delivers the event before it returns, so the counts can be checked without waiting.
  QApplication::sendEvent(&form, &again);
  EXPECT_EQ(ui.beeps.size(), 1u);
  EXPECT_EQ(form.FCaretHideCount, hidesBefore + 2);

  // Back again: a fresh caret at the cursor, shown.
  form.FTextScreen.FCursor = 10 * kDefaultColumns;
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  // The record still holds the first activation's calls, hence a count of 2 for one new caret.
  ASSERT_TRUE(QTest::qWaitFor([&] { return ui.Count("CreateCaret") == 2; }, 10000));
  lastPos = std::find_if(ui.caretCalls.rbegin(), ui.caretCalls.rend(),
                         [](const auto& c) { return c.call == "SetCaretPos"; });
  // Row 10, column 0: one cell width across and 11 cell heights down, again with the margin.
  EXPECT_EQ(lastPos->a, form.FCellWidth);
  EXPECT_EQ(lastPos->b, form.FCellHeight * 11);
  // A negative hide counter means the caret is shown.
  EXPECT_LT(form.FCaretHideCount, 0);

  // After the close no activation change reaches the handlers.
  form.FormClose(&form);
  // Drops what the activation and the close recorded, so the checks below see only what the next
  // activation change causes.
  ui.Clear();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  // Something that must not happen cannot be waited for, so pending events are run off before the
  // record is checked.
  QApplication::processEvents();
  EXPECT_TRUE(ui.beeps.empty());
  EXPECT_EQ(ui.Count("CreateCaret"), 0);
}

TEST_F(FormStartup, OpensAMappedPseudoTerminalRawAt115200WithCtsFlow) {
  PtyPair pty(/*keepSlaveOpen=*/true);  // to read its settings back
  ASSERT_GE(pty.slave, 0);
  // With the scripted ports gone, COM2 is opened through the real device path given in the
  // settings.
  ScriptedSerial::DetachAll();
  WriteSettings("[PORTS]\nCOM2=" + pty.slavePath + "\n");

  TMainForm& form = Create();
  // The box text is evaluated only when the assertion fails, and then there is a box to index.
  ASSERT_TRUE(ui.boxes.empty()) << ui.boxes[0].text;
  ASSERT_TRUE(form.FPort->IsOpen());
  EXPECT_TRUE(form.Timer1.isActive());

  // The settings belong to the terminal, not to one descriptor, so the slave held open here shows
  // what the form's port set. termios2 also gives the speed as a plain number.
  termios2 t{};
  ASSERT_EQ(ioctl(pty.slave, TCGETS2, &t), 0);
  EXPECT_EQ(t.c_cflag & CBAUD, static_cast<tcflag_t>(B115200));  // what stty -F reads
  EXPECT_EQ(t.c_ospeed, 115200u);
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB), 0u);
  EXPECT_EQ(t.c_cflag & (CRTSCTS | CREAD | CLOCAL),
            static_cast<tcflag_t>(CRTSCTS | CREAD | CLOCAL));
  // No line buffering, echo or signal characters: bytes pass singly, and a received 0x03 does not
  // raise an interrupt.
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  // CR and LF arrive unchanged, XON and XOFF bytes are not consumed by the driver, and the eighth
  // bit is kept.
  EXPECT_EQ(t.c_iflag & (ICRNL | INLCR | IGNCR | IXON | ISTRIP), 0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);

  // Bytes from the device reach the screen through the running timer.
  ASSERT_EQ(write(pty.master, "ok", 2), 2);
  // Waits for the second byte, whose cell is filled after the first, so cell 0 can be checked
  // directly afterwards. The mask removes the flag bits above the character.
  ASSERT_TRUE(QTest::qWaitFor([&] { return (form.FTextScreen.FCells[1] & 0xFF) == 'k'; }, 10000));
  EXPECT_EQ(form.FTextScreen.FCells[0], cfReceived | 'o');

  form.FormClose(&form);
  EXPECT_EQ(form.FPort, nullptr);
}

}  // namespace

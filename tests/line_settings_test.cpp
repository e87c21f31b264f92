// The window's line settings: the keys of the settings file, the Line menu
// on an open and a closed port, what Enter and a paste send, the implicit CR,
// the break, the rate texts and what a close writes back.
#include "support/form_fixture.h"
#include "support/recording_host.h"
#include "testing/stepping_clock.h"

#include <QAction>
#include <QKeySequence>
#include <QSignalSpy>
#include <QTest>

#include <string>
#include <vector>

namespace {

std::string ReadAll(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll().toStdString();
}

class LineSettingsTest : public FormFixture {
 protected:
  QAction* LineItem(TMainForm& f, const char* caption) {
    for (QAction* item : f.LineMenu->Line1->actions())
      if (item->text() == QLatin1String(caption)) return item;
    ADD_FAILURE() << "no Line item " << caption;
    return nullptr;
  }
  std::string Written() const { return std::string(com2->written.begin(), com2->written.end()); }
  QString IniPath() const { return dir.filePath("vellix.ini"); }
};

// What the keys make of the port, Enter and the implicit CR, and the status
// text; values are compared without regard to case, and one that is none of
// the choices gives the default and leaves the file as it was.
TEST_F(LineSettingsTest, KeysReachThePortAndTheStatusText) {
  struct Case {
    const char* keys;
    TLineSettings line;
    TEnterSends enter;
    bool implicitCr;
    const char* status;
  };
  const Case cases[] = {
      {"", {}, esCR, false, "COM2/115200 enabled"},
      {"DATABITS=7\nPARITY=e\nSTOPBITS=1\n",
       {7, 'E', 1, false, true},
       esCR,
       false,
       "COM2/115200/7E1 enabled"},
      {"DATABITS=8\nPARITY=O\nSTOPBITS=2\nCTSCTRL=0\n",
       {8, 'O', 2, false, false},
       esCR,
       false,
       "COM2/115200/8O2 enabled"},
      {"DATABITS=5\nXONXOFF=1\nENTER=crlf\n",
       {5, 'N', 1, true, true},
       esCRLF,
       false,
       "COM2/115200/5N1 enabled"},
      {"PARITY=m\nENTER=LF\nIMPLICITCR=1\n",
       {8, 'M', 1, false, true},
       esLF,
       true,
       "COM2/115200/8M1 enabled"},
      {"PARITY=S\n", {8, 'S', 1, false, true}, esCR, false, "COM2/115200/8S1 enabled"},
      {"DATABITS=9\nPARITY=X\nSTOPBITS=1.5\nXONXOFF=2\nENTER=LFCR\nIMPLICITCR=yes\n",
       {},
       esCR,
       false,
       "COM2/115200 enabled"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    Discard();
    const std::string file = std::string("[SETTINGS]\nCOM=COM2\n") + c.keys + "; kept\n";
    WriteSettings(file);
    TMainForm& f = Create();
    EXPECT_TRUE(f.FPort->Line() == c.line);
    EXPECT_EQ(com2->lastDcb.ByteSize, c.line.DataBits);
    EXPECT_EQ(com2->lastDcb.Parity, ParityCode(c.line.Parity));
    EXPECT_EQ(com2->lastDcb.StopBits, c.line.StopBits == 2 ? TWOSTOPBITS : ONESTOPBIT);
    EXPECT_EQ(com2->lastDcb.fOutX, c.line.XonXoff ? 1u : 0u);
    EXPECT_EQ(f.FSession.FEnter, c.enter);
    EXPECT_EQ(f.FView.FImplicitCR, c.implicitCr);
    EXPECT_EQ(f.FStatusText, c.status);
    CloseForm();
    EXPECT_EQ(ReadAll(IniPath()), file);
  }
}

// A Line choice applies to the open port in place: no close, no second open,
// received bytes still reach the screen; a close then writes the changed
// keys, and only those, into the file.
TEST_F(LineSettingsTest, MenuChangesTheOpenPortAndIsSavedAtClose) {
  WriteSettings("; first\n[SETTINGS]\nBAUD=9600\nPARITY=N\n\n[OTHER]\nX=1\n");
  TMainForm& f = Create();
  ASSERT_TRUE(f.FPort->IsOpen());
  for (const char* item : {"7 data bits", "Even parity", "2 stop bits", "XON/XOFF flow control",
                           "RTS/CTS flow control", "Enter sends CR LF", "Implicit CR on LF"})
    LineItem(f, item)->trigger();
  EXPECT_EQ(com2->opens, 1);
  EXPECT_EQ(com2->closes, 0);
  EXPECT_TRUE(f.FPort->IsOpen());
  EXPECT_EQ(com2->lastDcb.ByteSize, 7);
  EXPECT_EQ(com2->lastDcb.Parity, EVENPARITY);
  EXPECT_EQ(com2->lastDcb.StopBits, TWOSTOPBITS);
  EXPECT_EQ(com2->lastDcb.fInX, 1u);
  EXPECT_EQ(com2->lastDcb.fOutxCtsFlow, 0u);
  EXPECT_EQ(f.FStatusText, "COM2/9600/7E2 enabled");
  QStringList checked;
  for (QAction* item : f.LineMenu->Line1->actions())
    if (item->isChecked()) checked << item->text();
  EXPECT_EQ(checked.join(','),
            "7 data bits,Even parity,2 stop bits,XON/XOFF flow control,Enter sends CR LF,"
            "Implicit CR on LF");
  com2->Deliver("still here");
  f.Timer1Timer(&f.Timer1);
  EXPECT_EQ(RowText(f.FTextScreen, 0), "still here");

  CloseForm();
  EXPECT_EQ(ReadAll(IniPath()),
            "; first\n[SETTINGS]\nBAUD=9600\nPARITY=E\nDATABITS=7\nSTOPBITS=2\nXONXOFF=1\n"
            "CTSCTRL=0\nENTER=CRLF\nIMPLICITCR=1\n\n[OTHER]\nX=1\n");
}

// A rate or Line choice on the open port leaves DTR and RTS as the buttons
// last set them: no line is raised or dropped behind the user's back.
TEST_F(LineSettingsTest, ChangesKeepTheLinesTheButtonsSet) {
  struct Case {
    const char* rate;  // else the Line item below
    const char* lineItem;
    bool dropDtr, dropRts;
  };
  const Case cases[] = {
      {"9600", nullptr, true, false},
      {"921600", nullptr, true, true},
      {nullptr, "7 data bits", false, true},
      {nullptr, "XON/XOFF flow control", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate != nullptr ? c.rate : c.lineItem);
    Discard();
    TMainForm& f = Create();
    if (c.dropDtr) f.ToggleDTR->click();
    if (c.dropRts) f.ToggleRTS->click();
    ASSERT_EQ(f.FPort->DTR(), c.dropDtr ? 0 : 1);
    ASSERT_EQ(f.FPort->RTS(), c.dropRts ? 0 : 1);
    com2->escapes.clear();
    const int setStates = com2->setStateCalls;
    if (c.rate != nullptr)
      f.RateItem(c.rate)->trigger();
    else
      LineItem(f, c.lineItem)->trigger();
    EXPECT_EQ(com2->setStateCalls, setStates + 1);
    EXPECT_TRUE(com2->escapes.empty());
    EXPECT_EQ(f.FPort->DTR(), c.dropDtr ? 0 : 1);
    EXPECT_EQ(f.FPort->RTS(), c.dropRts ? 0 : 1);
  }
}

// With no port open a choice is kept for the next open; a setting the device
// refuses leaves the port open with its old settings and names the setting.
TEST_F(LineSettingsTest, ClosedPortKeepsTheChoiceAndARefusalKeepsThePort) {
  com2->openError = ERROR_FILE_NOT_FOUND;
  TMainForm& f = Create();
  ASSERT_FALSE(f.FPort->IsOpen());
  EXPECT_FALSE(f.LineMenu->SendBreak1->isEnabled());
  LineItem(f, "Odd parity")->trigger();
  com2->openError = 0;
  f.RateItem("9600")->trigger();
  ASSERT_TRUE(f.FPort->IsOpen());
  EXPECT_TRUE(f.LineMenu->SendBreak1->isEnabled());
  EXPECT_EQ(com2->lastDcb.Parity, ODDPARITY);

  ui.boxes.clear();
  com2->setStateError = ERROR_INVALID_PARAMETER;
  LineItem(f, "5 data bits")->trigger();
  EXPECT_TRUE(f.FPort->IsOpen());
  EXPECT_EQ(f.FPort->Line().DataBits, 8);
  EXPECT_FALSE(LineItem(f, "5 data bits")->isChecked());
  EXPECT_TRUE(LineItem(f, "8 data bits")->isChecked());
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_NE(ui.boxes[0].text.find("5 data bits"), std::string::npos) << ui.boxes[0].text;
  EXPECT_EQ(f.FStatusText, "COM2/9600/8O1 enabled");
}

// Enter and a paste's line breaks send the line end chosen; the echo of
// Enter is a new line whatever it sends.
TEST_F(LineSettingsTest, EnterAndPasteSendTheChosenLineEnd) {
  com2->modemStatus = MS_CTS_ON;
  TMainForm& f = Create();
  f.FEcho = 1;
  const struct {
    const char* item;
    const char* bytes;
  } rows[] = {{"Enter sends CR", "\r"}, {"Enter sends LF", "\n"}, {"Enter sends CR LF", "\r\n"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.item);
    LineItem(f, row.item)->trigger();
    com2->written.clear();
    const int cursor = f.FTextScreen.FCursor;
    f.TypeEnter();
    EXPECT_EQ(Written(), row.bytes);
    EXPECT_EQ(f.FTextScreen.FCursor, (cursor / kDefaultColumns + 1) * kDefaultColumns);
    com2->written.clear();
    f.PasteText(QStringLiteral("a\nb\r\nc\rd"));
    for (int step = 0; step < 10 && f.FSession.Pasting(); ++step) f.FSession.PasteStep();
    EXPECT_EQ(Written(), std::string("a") + row.bytes + "b" + row.bytes + "c" + row.bytes + "d");
  }
}

// The implicit CR: a received LF starts the next row at column 0 on the
// screen, while the capture keeps the bytes as they came.
TEST_F(LineSettingsTest, ImplicitCrMovesTheScreenButNotTheCapture) {
  WriteSettings("[SETTINGS]\nIMPLICITCR=1\n");
  TMainForm& f = Create();
  const QString capture = dir.filePath("cap.bin");
  f.FSession.OpenCaptureFile(QFile::encodeName(capture).constData());
  com2->Deliver("ab\ncd\n\nef");
  f.Timer1Timer(&f.Timer1);
  EXPECT_EQ(RowText(f.FTextScreen, 0), "ab");
  EXPECT_EQ(RowText(f.FTextScreen, 1), "cd");
  EXPECT_EQ(RowText(f.FTextScreen, 2), "");
  EXPECT_EQ(RowText(f.FTextScreen, 3), "ef");
  f.StopCapture();
  EXPECT_EQ(ReadAll(capture), "ab\ncd\n\nef");

  // Off again: the LF keeps its column.
  LineItem(f, "Implicit CR on LF")->trigger();
  com2->Deliver("\ngh");
  f.Timer1Timer(&f.Timer1);
  EXPECT_EQ(RowText(f.FTextScreen, 4), "  gh");
}

// The break holds the line for 250 ms of ticks, which go on meanwhile; the
// key sends no byte, and a second break while one holds changes nothing.
TEST_F(LineSettingsTest, BreakLastsAQuarterSecondOfTicks) {
  testing_seams::SteppingClock clock;
  TMainForm& f = Create();
  com2->escapes.clear();
  unsigned short key = 'B';
  f.FormKeyDown(&f, key, ssCtrl | ssShift);
  EXPECT_EQ(key, 0);
  EXPECT_TRUE(com2->breakOn);
  f.LineMenu->SendBreak1Click();
  clock.now += 249;
  com2->Deliver("during");
  f.Timer1Timer(&f.Timer1);
  EXPECT_TRUE(com2->breakOn);
  EXPECT_EQ(RowText(f.FTextScreen, 0), "during");
  clock.now += 1;
  f.Timer1Timer(&f.Timer1);
  EXPECT_FALSE(com2->breakOn);
  EXPECT_EQ(com2->escapes, (std::vector<DWORD>{SETBREAK, CLRBREAK}));
  EXPECT_TRUE(com2->written.empty());
}

// The menu shows Ctrl+Shift+B beside "Send break", yet the stroke on the
// window still goes to the terminal's keys and not to the menu item.
TEST_F(LineSettingsTest, BreakKeyShownInTheMenuStaysTheTerminals) {
  TMainForm& f = Create();
  EXPECT_EQ(f.LineMenu->SendBreak1->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+B")));
  f.show();
  f.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
  QSignalSpy menuItem(f.LineMenu->SendBreak1, &QAction::triggered);
  com2->escapes.clear();
  QTest::keyClick(f.windowHandle(), Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_TRUE(com2->breakOn);
  EXPECT_EQ(com2->escapes, (std::vector<DWORD>{SETBREAK}));
  EXPECT_EQ(menuItem.count(), 0);
  EXPECT_TRUE(com2->written.empty());
}

// Rate texts: one that is no rate is replaced by 115200 at start; one of
// digits runs at exactly that rate; "Other..." asks, under the same rules.
TEST_F(LineSettingsTest, RateTextsAndOther) {
  struct Case {
    const char* baud;
    const char* status;
    DWORD rate;
  };
  const Case cases[] = {
      {"abc", "COM2/115200 enabled", 115200},
      {"1500000", "COM2/1500000 enabled", 1500000},
      {"115201", "COM2/115201 enabled", 115201},
      {"0", "COM2/115200 enabled", 115200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.baud);
    Discard();
    WriteSettings(std::string("[SETTINGS]\nBAUD=") + c.baud + "\n");
    TMainForm& f = Create();
    EXPECT_EQ(f.FStatusText, c.status);
    EXPECT_EQ(com2->lastDcb.BaudRate, c.rate);
  }
  TMainForm& f = *form;
  dialogs.rates = {std::string("250000"), std::string("12a"), std::nullopt};
  f.BaudOther1Click(&f);
  EXPECT_EQ(f.FStatusText, "COM2/250000 enabled");
  EXPECT_EQ(com2->lastDcb.BaudRate, 250000u);
  ui.boxes.clear();
  f.BaudOther1Click(&f);
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(f.FStatusText, "COM2/250000 enabled");
  f.BaudOther1Click(&f);
  EXPECT_EQ(dialogs.ratesAt, (std::vector<std::string>{"115200", "250000", "250000"}));
  // A menu rate past the first nine checks its item.
  f.Baud1->actions().value(12)->trigger();
  EXPECT_EQ(f.FStatusText, "COM2/1500000 enabled");
  EXPECT_TRUE(f.Baud1->actions().value(12)->isChecked());
}

// A send held by CTS says so after a second of waiting, and no longer once
// CTS lets its bytes move; the file then arrives whole.
TEST_F(LineSettingsTest, SendHeldByCtsSaysSoUntilItMoves) {
  testing_seams::SteppingClock clock;
  TMainForm& f = Create();
  std::string payload;
  for (int i = 0; i < 5000; ++i) payload += static_cast<char>('a' + i % 26);
  const QString path = dir.filePath("held.bin");
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(payload.data(), static_cast<qint64>(payload.size()));
  }
  com2->modemStatus = 0;
  f.FSession.OpenSendFile(QFile::encodeName(path).constData());
  const QString before = f.StatusBar->PanelText(spTransfer);
  f.Timer1Timer(&f.Timer1);
  clock.now += 1000;
  f.Timer1Timer(&f.Timer1);
  EXPECT_EQ(f.StatusBar->PanelText(spTransfer), before) << "not before a full second";
  clock.now += 1;
  f.Timer1Timer(&f.Timer1);
  EXPECT_EQ(f.StatusBar->PanelText(spTransfer), "Waiting for CTS");
  EXPECT_TRUE(com2->written.empty());

  com2->modemStatus = MS_CTS_ON;
  f.Timer1Timer(&f.Timer1);
  EXPECT_NE(f.StatusBar->PanelText(spTransfer), "Waiting for CTS");
  for (int tick = 0; tick < 100 && f.FSendFile != INVALID_HANDLE_VALUE; ++tick) {
    clock.now += 50;
    f.Timer1Timer(&f.Timer1);
  }
  EXPECT_EQ(f.StatusBar->PanelText(spTransfer), "OK");
  EXPECT_EQ(Written(), payload);
}

}  // namespace

// The transfer protocols in the window, on the scripted port: the Transfer
// menu's items and their enabling, a receive started from the menu and fed by
// the tick in place of the screen, keys refused while it runs, the result and
// the box of a failure, "Cancel transfer", a lost port, and the ZMODEM start
// from the device.
#include "support/form_fixture.h"
#include "testing/stepping_clock.h"
#include "transfer/XYModemBlock.h"
#include "transfer/ZmodemSession.h"

#include <QCoreApplication>

#include <chrono>
#include <thread>

namespace {

using testing_seams::SteppingClock;

std::string Block(BYTE number, const std::string& data, BYTE pad = xymodem::PAD) {
  std::vector<BYTE> frame;
  xymodem::AppendBlock(&frame, number, reinterpret_cast<const BYTE*>(data.data()), data.size(),
                       true, pad);
  return std::string(frame.begin(), frame.end());
}

std::string RowText(const TMainForm& form, int row) {
  std::string text;
  for (int col = 0; col < kDefaultColumns; ++col)
    text += static_cast<char>(form.FTextScreen.FCells[row * kDefaultColumns + col] & 0xFF);
  return text;
}

class TransferWindowTest : public FormFixture {
 protected:
  TMainForm& Start(const std::string& settings = std::string()) {
    WriteSettings("[SETTINGS]\nCTSCTRL=0\n" + settings);
    TMainForm& f = Create();
    f.Timer1.stop();  // the test ticks
    return f;
  }
  // What the window wrote to the device since the last call.
  std::string Written() {
    std::string bytes(com2->written.begin(), com2->written.end());
    com2->written.clear();
    return bytes;
  }
  void Tick(TMainForm& f, int times = 1) {
    for (int i = 0; i < times; ++i) f.Timer1Timer(&f.Timer1);
  }
  // Ticks until the transfer gave the port back; a second of the clock at a
  // time, so that a failure's quiet second passes.
  void TickToEnd(TMainForm& f) {
    for (int i = 0; i < 20 && f.FSession.FTransfer; ++i) {
      clock.now += 1000;
      Tick(f);
    }
    EXPECT_FALSE(f.FSession.FTransfer);
  }
  std::vector<QAction*> Items(TMainForm& f) {
    return {f.TransferMenu->SendXmodem1,    f.TransferMenu->SendYmodem1,
            f.TransferMenu->SendZmodem1,    f.TransferMenu->ReceiveXmodem1,
            f.TransferMenu->ReceiveYmodem1, f.TransferMenu->ReceiveZmodem1,
            f.TransferMenu->CancelTransfer1};
  }
  std::string Enabled(TMainForm& f) {
    f.TransferMenu->UpdateTransferItems();
    std::string marks;
    for (QAction* item : Items(f)) marks += item->isEnabled() ? '1' : '0';
    return marks;
  }

  SteppingClock clock;
};

TEST_F(TransferWindowTest, MenuItemsAndTheirEnabling) {
  TMainForm& f = Start();
  QStringList titles;
  for (QAction* menu : f.MainMenu1->actions()) titles << menu->text();
  // Transfer stands just before View, the last menu.
  ASSERT_GE(titles.size(), 2);
  EXPECT_EQ(titles.last(), "&View");
  EXPECT_EQ(titles[titles.size() - 2], "&Transfer");
  QStringList items;
  for (QAction* item : f.TransferMenu->Transfer1->actions())
    items << (item->isSeparator() ? "|" : item->text());
  EXPECT_EQ(items.join(','),
            "Send with XMODEM...,Send with YMODEM...,Send with ZMODEM...,|,"
            "Receive with XMODEM...,Receive with YMODEM...,Receive with ZMODEM...,|,"
            "Cancel transfer,|,Send a file...,Receive to file...,|,"
            "Send bytes...\tCtrl+Shift+H,Macros...,Text log...,Run script...");

  EXPECT_EQ(Enabled(f), "1111110");  // the port open, nothing running

  // A file being sent: no protocol may start; the item reads as the button.
  QFile file(dir.filePath("fw.bin"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("data");
  file.close();
  f.FSession.OpenSendFile(QFile::encodeName(file.fileName()).constData());
  EXPECT_EQ(Enabled(f), "0000000");
  EXPECT_EQ(f.TransferMenu->SendaFile1->text(), "Stop [fw.bin]");
  f.StopSending();
  f.TransferMenu->UpdateTransferItems();
  EXPECT_EQ(f.TransferMenu->SendaFile1->text(), "Send a file...");

  // A transfer running: only "Cancel transfer".
  dialogs.folders.push_back(dir.path().toStdString());
  f.TransferMenu->ReceiveYmodem1->trigger();
  ASSERT_TRUE(f.FSession.FTransfer);
  EXPECT_EQ(Enabled(f), "0000001");
  f.TransferMenu->CancelTransfer1->trigger();
  TickToEnd(f);
  EXPECT_EQ(Enabled(f), "1111110");

  // Without lrzsz the ZMODEM items are greyed and the panel says why.
  const QByteArray path = qgetenv("PATH");
  qputenv("PATH", "/nonexistent");
  emit f.TransferMenu->Transfer1->aboutToShow();
  EXPECT_EQ(Enabled(f), "1101100");
  EXPECT_EQ(f.StatusBar->PanelText(spTransfer), "ZMODEM needs lrzsz");
  qputenv("PATH", path);

  // The port closed: nothing.
  f.ChangePort("COM7");
  EXPECT_EQ(Enabled(f), "0000000");
}

// An XMODEM receive from the menu: the tick hands the device's bytes to it
// instead of the screen, keys typed meanwhile are not sent, and what the
// device sends after the end is the screen's again.
TEST_F(TransferWindowTest, XmodemReceiveFromTheMenu) {
  TMainForm& f = Start("ECHO=1\n");
  dialogs.Confirm(dir.filePath("in.bin").toStdString());
  f.TransferMenu->ReceiveXmodem1->trigger();
  ASSERT_TRUE(f.FSession.FTransfer);
  EXPECT_EQ(f.FSession.FOutputOwner, ooTransfer);
  Tick(f);
  EXPECT_EQ(Written(), "C");

  // Typed keys go nowhere, not even on the screen; the first beeps.
  ui.beeps.clear();
  char key = 'x';
  f.FormKeyPress(&f, key);
  f.FormKeyPress(&f, key);
  f.TypeEnter();
  EXPECT_EQ(Written(), "");
  EXPECT_EQ(ui.beeps.size(), 1u);
  EXPECT_EQ(f.StatusBar->PanelText(spTransfer), "Transfer running: Cancel transfer to stop");
  EXPECT_EQ(RowText(f, 0).substr(0, 2), "  ");

  com2->Deliver(Block(1, std::string(100, 'A')));
  Tick(f);
  EXPECT_EQ(Written(), "\x06");
  clock.now += 3000;  // the notice has had its time
  Tick(f);
  EXPECT_EQ(f.StatusBar->PanelText(spTransfer), "XMODEM 128 B 42 B/s");
  com2->Deliver("\x04");
  Tick(f);
  EXPECT_EQ(Written(), "\x15");
  com2->Deliver(
      "\x04"
      "=> ");
  Tick(f, 2);
  EXPECT_EQ(Written(), "\x06");
  EXPECT_FALSE(f.FSession.FTransfer);
  EXPECT_EQ(f.FSession.FOutputOwner, ooNobody);
  EXPECT_EQ(f.StatusBar->PanelText(spTransfer), "XMODEM received in.bin, 128 bytes");
  EXPECT_TRUE(ui.boxes.empty());
  EXPECT_EQ(RowText(f, 0).substr(0, 3), "=> ");
  QFile in(dir.filePath("in.bin"));
  ASSERT_TRUE(in.open(QIODevice::ReadOnly));
  EXPECT_EQ(in.readAll().toStdString(), std::string(100, 'A') + std::string(28, '\x1a'));

  // The port is the keys' again.
  f.FormKeyPress(&f, key);
  EXPECT_EQ(Written(), "x");
}

// The far end's answers drive a transfer, not Timer1: with its next tick an
// hour away, the receiver's 'C' and each ACK bring the next block through the
// reader's wake-up, and the last ACK ends the send.
TEST_F(TransferWindowTest, EachAnswerBringsTheNextBlockAtOnce) {
  const QString path = dir.filePath(QStringLiteral("out.bin"));
  QFile out(path);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(std::string(300, 'B').c_str(), 300);
  out.close();
  TMainForm& f = Start();
  f.Timer1.start(std::chrono::hours(1));
  ASSERT_TRUE(f.FSession.StartSend(tpXmodem, {path}));
  Tick(f);
  // Events only, with a deadline: what the device's answer sets off.
  auto written = [&](std::size_t count) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (com2->written.size() < count && std::chrono::steady_clock::now() < end) {
      QCoreApplication::processEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return Written();
  };
  const std::string answers[] = {"C", "\x06", "\x06"};
  for (BYTE block = 1; block <= 3; ++block) {
    SCOPED_TRACE(block);
    com2->Deliver(answers[block - 1]);
    const std::string sent = written(133);
    ASSERT_EQ(sent.size(), 133u);
    EXPECT_EQ(BYTE(sent[1]), block);
  }
  com2->Deliver("\x06");
  EXPECT_EQ(written(1), "\x04");
  com2->Deliver("\x06");
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (f.FSession.FTransfer && std::chrono::steady_clock::now() < end) {
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_FALSE(f.FSession.FTransfer);
  EXPECT_EQ(f.StatusBar->PanelText(spTransfer), "XMODEM sent out.bin, 300 bytes");
}

// A failure ends with its reason in the panel and a box that names the file;
// a cancel from the menu tells the device and needs no box.
TEST_F(TransferWindowTest, FailuresAndCancel) {
  TMainForm& f = Start();
  dialogs.folders.push_back(dir.path().toStdString());
  f.TransferMenu->ReceiveYmodem1->trigger();
  Tick(f);
  EXPECT_EQ(Written(), "C");
  com2->Deliver(Block(0,
                      std::string("a\x1b"
                                  "b\0"
                                  "5\0",
                                  6),
                      0));
  TickToEnd(f);
  EXPECT_EQ(Written(), std::string(5, '\x18'));
  EXPECT_EQ(f.StatusBar->PanelText(spTransfer), "YMODEM stopped: file name refused");
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].text, "The YMODEM receive of a?b stopped: file name refused.");
  EXPECT_EQ(ui.boxes[0].flags, MB_OK | MB_ICONHAND);

  ui.boxes.clear();
  dialogs.folders.push_back(dir.path().toStdString());
  f.TransferMenu->ReceiveYmodem1->trigger();
  Tick(f);
  EXPECT_EQ(Written(), "C");
  f.TransferMenu->CancelTransfer1->trigger();
  EXPECT_EQ(f.StatusBar->PanelText(spTransfer), "YMODEM stopped: cancelled");
  TickToEnd(f);
  EXPECT_EQ(Written(), std::string(5, '\x18'));
  EXPECT_TRUE(ui.boxes.empty());
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
            QStringList{QStringLiteral("vellix.ini")});

  // The device goes away under a transfer: it ends at once, in the port's box.
  dialogs.folders.push_back(dir.path().toStdString());
  f.TransferMenu->ReceiveYmodem1->trigger();
  Tick(f);
  com2->vanished = true;
  Tick(f);
  EXPECT_FALSE(f.FSession.FTransfer);
  EXPECT_EQ(f.StatusBar->PanelText(spTransfer), "YMODEM stopped: the device went away");
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].text, "The device went away: the YMODEM receive stopped.");
}

// "**" ZDLE "B00" from the device starts a ZMODEM receive into the folder
// the terminal started in, unless ZMODEM=0; the panel says so.
TEST_F(TransferWindowTest, ZmodemStartFromTheDevice) {
  if (!TZmodemSession::Available()) GTEST_SKIP() << "lrzsz is not installed";
  const std::string start = std::string(
      "rz\r**\x18"
      "B00000000000000\r\n\x11",
      21);
  for (const bool on : {true, false}) {
    SCOPED_TRACE(on);
    TMainForm& f = on ? Start() : (Discard(), Start("ZMODEM=0\n"));
    com2->Deliver(start.substr(0, 5));
    Tick(f);
    com2->Deliver(start.substr(5));
    Tick(f);
    if (!on) {
      EXPECT_FALSE(f.FSession.FTransfer);
      continue;
    }
    ASSERT_TRUE(f.FSession.FTransfer);
    EXPECT_STREQ(f.FSession.FTransfer->Protocol(), "ZMODEM");
    EXPECT_EQ(f.StatusBar->PanelText(spTransfer),
              "ZMODEM receive started by the device, into " + QDir::currentPath());
    // What came before the start is on the screen.
    EXPECT_EQ(RowText(f, 0).substr(0, 4),
              "**\x18"
              "B");
    // rz answers; a cancel sends the abort and ends it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (com2->written.empty() && std::chrono::steady_clock::now() < deadline) {
      QCoreApplication::processEvents();
      Tick(f);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(Written().substr(0, 4),
              "**\x18"
              "B");
    f.TransferMenu->CancelTransfer1->trigger();
    while (f.FSession.FTransfer && std::chrono::steady_clock::now() < deadline) {
      QCoreApplication::processEvents();
      clock.now += 500;
      Tick(f);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_FALSE(f.FSession.FTransfer);
    const std::string abort = std::string(8, '\x18') + std::string(10, '\x08');
    EXPECT_NE(Written().find(abort), std::string::npos);
    EXPECT_EQ(
        QDir(QDir::currentPath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList{QStringLiteral("vellix.ini")});
  }
}

}  // namespace

// A port lost under a running transfer, through scripted devices: a file
// send or a paste ends at once with the error text and a box saying how far
// it got, a capture stops with its file kept, and nothing of the transfer
// reaches the device that comes back or the port opened in its place.
#include "support/form_fixture.h"

#include <QFile>

#include <functional>
#include <string>

namespace {

std::string ReadAll(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return "<unreadable>";
  return f.readAll().toStdString();
}

class PortLossTest : public FormFixture {
 protected:
  TMainForm& Start() {
    WriteSettings("[SETTINGS]\nCTSCTRL=0\n");
    com3 = testing_seams::ScriptedSerial::Attach("COM3");
    TMainForm& f = Create();
    f.Timer1.stop();  // ticks are driven by the test
    return f;
  }

  // A file of size bytes, sent through the command.
  void SendFile(TMainForm& f, std::size_t size) {
    QFile out(dir.filePath("fw.bin"));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(std::string(size, 'F').data(), static_cast<qint64>(size));
    out.close();
    dialogs.Confirm(out.fileName().toStdString());
    f.SendaFileClick(f.SendaFile);
    ASSERT_EQ(f.FSession.FOutputOwner, ooSendFile);
  }

  // Each capture starts a fresh cap.log.
  void Capture(TMainForm& f) {
    QFile::remove(dir.filePath("cap.log"));
    dialogs.Confirm(dir.filePath("cap.log").toStdString());
    f.ReceFileBtnClick(f.ReceFileBtn);
    ASSERT_NE(f.FCaptureFile, INVALID_HANDLE_VALUE);
  }

  std::shared_ptr<testing_seams::ScriptedSerial> com3;
};

TEST_F(PortLossTest, SendPasteAndCaptureEndWhenThePortIsLost) {
  struct Case {
    const char* name;
    bool paste;
    // Loses the port; the device that then comes back or takes over.
    std::function<void(testing_seams::ScriptedSerial& com2, TMainForm&)> lose;
    const char* cause;
  };
  const Case cases[] = {
      {"send, device gone", false,
       [](testing_seams::ScriptedSerial& com2, TMainForm& f) {
         com2.vanished = true;
         f.Timer1Timer(&f);
         com2.vanished = false;  // plugged back in at the same path
       },
       "The device went away"},
      {"paste, device gone", true,
       [](testing_seams::ScriptedSerial& com2, TMainForm& f) {
         com2.vanished = true;
         f.Timer1Timer(&f);
         com2.vanished = false;
       },
       "The device went away"},
      {"send, another port", false,
       [](testing_seams::ScriptedSerial&, TMainForm& f) { f.ChangePort("COM3"); },
       "The port was closed"},
      {"paste, another device chosen for the port", true,
       [](testing_seams::ScriptedSerial&, TMainForm& f) {
         f.DeviceItem->ChangeDevice("/dev/ttyUSB7");  // the scripted COM2 opens again
       },
       "The port was closed"},
      {"send, a rate the device refuses", false,
       [](testing_seams::ScriptedSerial& com2, TMainForm& f) {
         com2.setStateError = ERROR_INVALID_PARAMETER;
         f.ChangeBaud("9600");
         com2.setStateError = 0;
         f.ChangeBaud("19200");  // opened again
       },
       "The port was closed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Discard();
    TMainForm& f = Start();
    Capture(f);
    if (c.paste) {
      f.PasteText(QString(3000, QLatin1Char('p')));
      ASSERT_EQ(f.FSession.FOutputOwner, ooPaste);
    } else {
      SendFile(f, 200000);
      f.Timer1Timer(&f);  // the first block; a paste sends its own at once
    }
    com2->Deliver("abc");
    f.Timer1Timer(&f);
    const std::size_t sent = com2->written.size();
    ASSERT_EQ(sent, 2048u);  // two steps of 1024
    ui.Clear();

    c.lose(*com2, f);

    EXPECT_EQ(f.FSession.FOutputOwner, ooNobody);
    EXPECT_EQ(f.FSendFile, INVALID_HANDLE_VALUE);
    EXPECT_EQ(f.FCaptureFile, INVALID_HANDLE_VALUE);
    EXPECT_EQ(f.SendaFile->Caption(), "Send a file");
    EXPECT_EQ(f.ReceFileBtn->Caption(), "Receive to file");
    EXPECT_EQ(f.StatusBar->PanelText(spTransfer), "Error");
    const std::string what =
        c.paste ? " after 2,048 of 3,000 bytes of the paste." : " after 2,048 of 200,000 bytes.";
    // After the open-error box of a refused rate, when there is one.
    ASSERT_FALSE(ui.boxes.empty());
    const std::size_t boxes = ui.boxes.size();
    EXPECT_EQ(ui.boxes.back().text,
              std::string(c.cause) + what + "\n\r" + c.cause +
                  ": the capture to cap.log stopped after 3 bytes; the file is "
                  "kept.");
    EXPECT_EQ(ui.boxes.back().caption, "Error");
    EXPECT_EQ(ReadAll(dir.filePath("cap.log")), "abc");

    ASSERT_TRUE(f.FPort->IsOpen()) << "the port is in use again";
    com2->Deliver("xyz");
    for (int i = 0; i < 5; ++i) f.Timer1Timer(&f);
    EXPECT_EQ(com2->written.size(), sent) << "more of the transfer reached the device";
    EXPECT_TRUE(com3->written.empty()) << "the transfer went on on the new port";
    EXPECT_EQ(ReadAll(dir.filePath("cap.log")), "abc");
    EXPECT_EQ(ui.boxes.size(), boxes);
  }
}

}  // namespace

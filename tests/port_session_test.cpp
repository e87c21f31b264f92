// A port session on its own, as a run without a window drives it: over the
// scripted device, with a host that records what the session tells it, no
// window and no widgets (this suite links the session's library and Qt Core
// only). It sends a file, captures what arrives while the screen gets it,
// and receives a YMODEM file.
#include "session/PortSession.h"
#include "support/recording_session_host.h"
#include "testing/scripted_serial.h"
#include "testing/stepping_clock.h"
#include "transfer/XYModemBlock.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

namespace {

std::string ReadAll(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return "<missing>";
  return file.readAll().toStdString();
}

std::string Block(BYTE number, const std::string& data, BYTE pad = xymodem::PAD) {
  std::vector<BYTE> frame;
  xymodem::AppendBlock(&frame, number, reinterpret_cast<const BYTE*>(data.data()), data.size(),
                       true, pad);
  return std::string(frame.begin(), frame.end());
}

class PortSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    device = testing_seams::ScriptedSerial::Attach("COM2");
    TLineSettings line;
    line.CtsFlow = false;
    session.FPort->SetPortName("COM2");
    session.FPort->SetBaudName("115200");
    session.FPort->SetLine(line);
    session.FSendChunk = session.SendChunkSize();
    ASSERT_TRUE(session.Open());
  }
  void TearDown() override {
    session.StopAll(QStringLiteral("the test ended"));
    session.FPort.reset();
    testing_seams::ScriptedSerial::DetachAll();
  }

  // One poll tick, as the window runs it.
  void Tick() {
    const TDrained drained = session.DrainInput();
    session.Tick(!drained.leftOver);
    session.AfterTick();
  }
  // What the session wrote to the device since the last call.
  std::string Written() {
    std::string bytes(device->written.begin(), device->written.end());
    device->written.clear();
    return bytes;
  }

  QTemporaryDir dir;
  testing_seams::SteppingClock clock;
  std::shared_ptr<testing_seams::ScriptedSerial> device;
  RecordingSessionHost host;
  TPortSession session{host};
};

TEST_F(PortSessionTest, SendsAFileInBlocksOfTheRate) {
  // 2048 bytes a tick at 230400: three ticks for 5000 bytes, the last finds
  // the end.
  session.ChangeRate("230400");
  std::string bytes;
  for (int i = 0; i < 5000; ++i) bytes += static_cast<char>(i * 7);
  const QString path = dir.filePath("fw.bin");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes.data(), static_cast<qint64>(bytes.size()));
  file.close();

  ASSERT_TRUE(session.OpenSendFile(QFile::encodeName(path).constData()));
  EXPECT_EQ(session.FOutputOwner, ooSendFile);
  EXPECT_EQ(session.FSendName, "fw.bin");
  std::vector<std::size_t> sizes;
  for (int i = 0; i < 4 && session.FSendFile != INVALID_HANDLE_VALUE; ++i) {
    Tick();
    sizes.push_back(Written().size());
  }
  EXPECT_EQ(sizes, (std::vector<std::size_t>{2048, 2048, 904, 0}));
  EXPECT_EQ(session.FSendFile, INVALID_HANDLE_VALUE);
  EXPECT_EQ(session.FOutputOwner, ooNobody);
  EXPECT_EQ(host.texts.back(), "OK");
  EXPECT_EQ(host.running, (std::vector<TRunning>{rnSend, rnSend}));
  EXPECT_EQ(host.bells, 2);  // the stop and the end
  EXPECT_TRUE(host.failures.empty());
}

TEST_F(PortSessionTest, CapturesWhatTheScreenGets) {
  const QString path = dir.filePath("capture.bin");
  ASSERT_TRUE(session.OpenCaptureFile(QFile::encodeName(path).constData()));
  EXPECT_EQ(session.FCaptureName, "capture.bin");
  const std::string first = "boot\r\n", second(40000, 'x');  // the second takes two blocks
  device->Deliver(first);
  Tick();
  device->Deliver(second);
  Tick();
  EXPECT_EQ(host.screen, first + second);
  EXPECT_EQ(session.FCapturedBytes, first.size() + second.size());
  session.StopCapture();
  EXPECT_EQ(ReadAll(path), first + second);
  EXPECT_EQ(host.running, (std::vector<TRunning>{rnCapture, rnCapture}));
}

TEST_F(PortSessionTest, ReceivesAYmodemFileInPlaceOfTheScreen) {
  ASSERT_TRUE(session.StartReceive(tpYmodem, dir.path()));
  EXPECT_EQ(session.FOutputOwner, ooTransfer);
  Tick();
  EXPECT_EQ(Written(), "C");

  const std::string data(1500, 'D');
  const std::string header(
      "data.bin\0"
      "1500",
      13);
  device->Deliver(Block(0, header, 0));
  Tick();
  EXPECT_EQ(Written(),
            "\x06"
            "C");
  device->Deliver(Block(1, data.substr(0, 1024)));
  device->Deliver(Block(2, data.substr(1024)));
  Tick();
  EXPECT_EQ(Written(), "\x06\x06");
  device->Deliver("\x04");
  Tick();
  EXPECT_EQ(Written(), "\x15");
  device->Deliver("\x04");
  Tick();
  EXPECT_EQ(Written(),
            "\x06"
            "C");
  // The empty header ends the batch; what follows is the screen's again.
  device->Deliver(Block(0, std::string(), 0) + "$ ");
  Tick();
  Tick();
  EXPECT_EQ(Written(), "\x06");
  EXPECT_FALSE(session.FTransfer);
  EXPECT_EQ(session.FOutputOwner, ooNobody);
  EXPECT_EQ(host.texts.back(), "YMODEM received data.bin, 1500 bytes");
  EXPECT_EQ(ReadAll(dir.filePath("data.bin")), data);
  EXPECT_EQ(host.screen, "$ ");
  EXPECT_EQ(host.running, (std::vector<TRunning>{rnTransfer, rnTransfer}));
  EXPECT_TRUE(host.failures.empty());
}

}  // namespace

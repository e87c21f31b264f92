// The window with a network port: the status text while it connects and once
// open, the lines of a plain TCP port, a failed connect's box, a network
// path typed into the device picker; through ser2net, the rate and framing
// changed on the open port and a server that goes and comes back, and a
// change the server refuses after the command returned.
#include "support/form_fixture.h"
#include "support/loopback.h"
#include "support/network_servers.h"
#include "support/pty.h"

#include "win32/comm_device.h"

#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

class NetworkWindowTest : public FormFixture {
 protected:
  void TearDown() override {
    FormFixture::TearDown();
    if (listener >= 0) ::close(listener);
  }

  // Ticks the window until its status text is text (and more holds) or the
  // time is up.
  bool TickUntil(
      TMainForm& f, const std::string& text,
      const std::function<bool()>& more = [] { return true; },
      std::chrono::milliseconds limit = 10s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (f.FStatusText.toStdString() != text || !more()) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      f.Timer1Timer(&f);
      std::this_thread::sleep_for(5ms);  // a nap between looks, not a timing
    }
    return true;
  }

  int listener = -1;
  int port = 0;
};

TEST_F(NetworkWindowTest, APlainTcpPortShowsTcpAndHasNoLines) {
  listener = loopback::Listen(&port);
  ASSERT_GE(listener, 0);
  win32::SetPortOverlay("COM3", "tcp://127.0.0.1:" + std::to_string(port));
  TMainForm& f = Create();
  f.ChangePort("COM3");
  ASSERT_TRUE(f.FPort->IsOpen());
  EXPECT_TRUE(TickUntil(f, "COM3/tcp enabled")) << f.FStatusText.toStdString();
  EXPECT_FALSE(f.ToggleDTR->isEnabled());
  EXPECT_FALSE(f.ToggleRTS->isEnabled());
  EXPECT_TRUE(f.Send1->isEnabled());
}

TEST_F(NetworkWindowTest, AnRfc2217PortSaysConnectingUntilTheServerAgrees) {
  listener = loopback::Listen(&port);
  ASSERT_GE(listener, 0);
  win32::SetPortOverlay("COM3", "rfc2217://127.0.0.1:" + std::to_string(port));
  TMainForm& f = Create();
  f.ChangePort("COM3");
  ASSERT_TRUE(f.FPort->IsOpen());
  const std::string connecting = std::string("COM3/") + f.FPort->Baud() + " connecting";
  EXPECT_EQ(f.FStatusText.toStdString(), connecting);
  f.Timer1Timer(&f);
  EXPECT_EQ(f.FStatusText.toStdString(), connecting);  // the server never answers telnet
  EXPECT_TRUE(f.ToggleDTR->isEnabled());
}

TEST_F(NetworkWindowTest, ARefusedConnectClosesThePortAndNamesHostAndPort) {
  listener = loopback::Listen(&port);
  ::close(listener);  // nothing listens there now
  listener = -1;
  win32::SetPortOverlay("COM3", "rfc2217://127.0.0.1:" + std::to_string(port));
  TMainForm& f = Create();
  ui.Clear();
  f.ChangePort("COM3");
  const std::string disabled = std::string("COM3/") + f.FPort->Baud() + " disabled";
  EXPECT_TRUE(TickUntil(f, disabled)) << f.FStatusText.toStdString();
  EXPECT_FALSE(f.FPort->IsOpen());
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes.back().text, "Cannot open COM3.\n\rCOM3: the connection to 127.0.0.1:" +
                                      std::to_string(port) + " was refused.");
  EXPECT_EQ(ui.boxes.back().caption, "Error");
}

// A server whose telnet negotiation is broken is named as such at once, not
// as one that did not answer.
TEST_F(NetworkWindowTest, ABrokenNegotiationIsToldAsSuch) {
  namespace telnet = win32::telnet;
  network_servers::ScriptedServer broken(
      {telnet::kIac, telnet::kSb, telnet::kComPort, 101, telnet::kIac, 7});
  win32::SetPortOverlay("COM3", broken.Path("rfc2217"));
  TMainForm& f = Create();
  ui.Clear();
  f.ChangePort("COM3");
  const std::string disabled = std::string("COM3/") + f.FPort->Baud() + " disabled";
  EXPECT_TRUE(TickUntil(
      f, disabled, [] { return true; }, 5s))
      << f.FStatusText.toStdString();
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes.back().text,
            "Cannot open COM3.\n\rCOM3: " + broken.Path("rfc2217").substr(10) +
                " answered with a broken telnet negotiation.");
}

TEST_F(NetworkWindowTest, ANetworkPathTypedIntoTheDevicePickerOpensIt) {
  listener = loopback::Listen(&port);
  ASSERT_GE(listener, 0);
  TMainForm& f = Create();
  win32::SetPortOverlay("COM2", "");  // COM2 leads where the settings say
  const std::string path = "tcp://127.0.0.1:" + std::to_string(port);
  dialogs.devicePaths.push_back(path);
  f.DeviceItem->Device1->trigger();
  ASSERT_TRUE(f.FPort->IsOpen());
  EXPECT_TRUE(TickUntil(f, "COM2/tcp enabled")) << f.FStatusText.toStdString();
  char mapped[64] = {};
  GetCommPortPathA("COM2", mapped, sizeof mapped);
  EXPECT_EQ(std::string(mapped), path);
}

// Through ser2net's rfc2217 accepter in front of a pseudo-terminal: each
// rate and framing chosen on the open port runs on the device and in the
// status, with no box; the server gone, the port reads "disconnected", and
// once it is back (tried every 2 s) the device runs the last settings again.
class Ser2netWindowTest : public NetworkWindowTest {
 protected:
  void SetUp() override {
    NetworkWindowTest::SetUp();
    if (loopback::Ser2netProgram().empty()) GTEST_SKIP() << "ser2net is not installed";
    ASSERT_TRUE(server.Start());
    win32::SetPortOverlay("COM3", server.Path(true));
    WriteSettings("[SETTINGS]\nCTSCTRL=0\n");
  }
  void TearDown() override {
    NetworkWindowTest::TearDown();
    win32::SetPortOverlay("COM3", "");
  }

  // What the device runs (a master reads its slave's settings).
  termios DeviceLine() {
    termios line{};
    tcgetattr(device.master, &line);
    return line;
  }
  bool DeviceRuns(speed_t speed, bool twoStopBits) {
    const termios line = DeviceLine();
    return cfgetospeed(&line) == speed && ((line.c_cflag & CSTOPB) != 0) == twoStopBits;
  }

  PtyPair raw, device;
  network_servers::Ser2net server{raw.slavePath, device.slavePath};
};

TEST_F(Ser2netWindowTest, ChangesOnTheOpenPortRunAndALostServerComesBack) {
  TMainForm& f = Create();
  f.ChangePort("COM3");
  ASSERT_TRUE(TickUntil(f, "COM3/115200 enabled", [&] { return DeviceRuns(B115200, false); }))
      << f.FStatusText.toStdString();
  ui.Clear();
  struct Row {
    const char* rate;
    speed_t speed;
  };
  for (const Row& row : {Row{"230400", B230400}, Row{"115200", B115200}, Row{"3000000", B3000000},
                         Row{"9600", B9600}}) {
    SCOPED_TRACE(row.rate);
    f.ChangeBaud(row.rate);
    EXPECT_TRUE(TickUntil(f, std::string("COM3/") + row.rate + " enabled", [&] {
      return DeviceRuns(row.speed, false);
    })) << f.FStatusText.toStdString();
    EXPECT_TRUE(f.FPort->IsOpen());
  }
  TLineSettings line = f.FPort->Line();
  line.DataBits = 7;
  line.Parity = 'E';
  line.StopBits = 2;
  f.LineMenu->ChangeLine(line, "7E2");
  EXPECT_TRUE(TickUntil(f, "COM3/9600/7E2 enabled", [&] { return DeviceRuns(B9600, true); }))
      << f.FStatusText.toStdString();
  EXPECT_TRUE(ui.boxes.empty()) << ui.boxes.front().text;

  server.Stop();
  EXPECT_TRUE(TickUntil(f, "COM3/9600/7E2 disconnected")) << f.FStatusText.toStdString();
  termios forgot = DeviceLine();  // the device forgets meanwhile
  cfsetspeed(&forgot, B115200);
  forgot.c_cflag &= ~CSTOPB;
  tcsetattr(device.master, TCSANOW, &forgot);
  ASSERT_TRUE(server.Start());
  EXPECT_TRUE(TickUntil(
      f, "COM3/9600/7E2 enabled", [&] { return DeviceRuns(B9600, true); }, 6s))
      << f.FStatusText.toStdString();
  EXPECT_TRUE(ui.boxes.empty());
}

// A server that answers a rate with another (as one whose device cannot run
// it): the status goes back to the rate the far port runs, and a box says
// what the device did not take.
TEST_F(NetworkWindowTest, ARateTheServerRefusesIsToldAndTheStatusShowsWhatRuns) {
  using network_servers::Bytes;
  network_servers::ScriptedServer server(
      {win32::telnet::kIac, win32::telnet::kDo, win32::telnet::kComPort}, false,
      [](const win32::TelnetCodec::ComPortMessage& m) -> std::optional<Bytes> {
        if (m.command == win32::comport::kSetBaudRate && m.value == Bytes{0, 0x2D, 0xC6, 0xC0})
          return Bytes{0, 1, 0xC2, 0};  // 3000000 asked, 115200 it stays
        return m.value;
      });
  WriteSettings("[SETTINGS]\nCTSCTRL=0\n");
  win32::SetPortOverlay("COM3", server.Path("rfc2217"));
  TMainForm& f = Create();
  f.ChangePort("COM3");
  ASSERT_TRUE(TickUntil(f, "COM3/115200 enabled")) << f.FStatusText.toStdString();
  ui.Clear();
  f.ChangeBaud("3000000");
  EXPECT_EQ(f.FStatusText.toStdString(), "COM3/3000000 enabled");  // asked, not yet answered
  EXPECT_TRUE(TickUntil(f, "COM3/115200 enabled", [&] { return !ui.boxes.empty(); }))
      << f.FStatusText.toStdString();
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].text,
            "Cannot change the line settings of COM3.\n\rThe device does not take 3000000 "
            "baud; it runs on as before.");
  EXPECT_TRUE(f.FPort->IsOpen());
  EXPECT_TRUE(f.RateItem("115200")->isChecked());
  EXPECT_FALSE(f.RateItem("3000000")->isChecked());
  win32::SetPortOverlay("COM3", "");
}

}  // namespace

// The window with a network port: the status text while it connects and once
// open, the lines of a plain TCP port, a failed connect's box, and a network
// path typed into the device picker.
#include "support/form_fixture.h"
#include "support/loopback.h"

#include "win32/comm_device.h"

#include <unistd.h>

#include <chrono>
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

  // Ticks the window until its status text is text or 10 s passed.
  bool TickUntil(TMainForm& f, const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (f.FStatusText.toStdString() != text) {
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

}  // namespace

// The serial port's events as the window receives them: a modem-line change
// reported by the port's device reaches OnModemChange on the window's thread,
// once per arming, played by the scripted device.
#include <windows.h>

#include "testing/scripted_serial.h"
#include "vcl/comm_notifier.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <memory>

namespace {

using testing_seams::ScriptedSerial;

class ModemEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    dev = ScriptedSerial::Attach("COM2");
    port = CreateFileA("COM2", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(port, INVALID_HANDLE_VALUE);
    notifier.OnModemChange = [this] { ++changes; };
  }
  void TearDown() override {
    CloseHandle(port);
    ScriptedSerial::DetachAll();
  }

  // What the window does when told: reads the lines.
  DWORD ReadLines() {
    DWORD lines = 0;
    GetCommModemStatus(port, &lines);
    return lines;
  }

  std::shared_ptr<ScriptedSerial> dev;
  HANDLE port = INVALID_HANDLE_VALUE;
  TCommNotifier notifier;
  int changes = 0;
};

TEST_F(ModemEvents, AChangeReachesTheWindowOncePerArming) {
  EXPECT_EQ(ReadLines(), 0u);
  ASSERT_TRUE(notifier.ArmModem(port));
  dev->ChangeModemLines(MS_CTS_ON);
  EXPECT_EQ(changes, 0) << "posted to the window's thread, not called in place";
  QCoreApplication::processEvents();
  EXPECT_EQ(changes, 1);

  dev->ChangeModemLines(MS_CTS_ON | MS_DSR_ON);
  QCoreApplication::processEvents();
  EXPECT_EQ(changes, 1) << "not armed again yet";
  ASSERT_TRUE(notifier.ArmModem(port));
  QCoreApplication::processEvents();
  EXPECT_EQ(changes, 2) << "the lines changed before it was armed again";

  EXPECT_EQ(ReadLines(), MS_CTS_ON | MS_DSR_ON);
  ASSERT_TRUE(notifier.ArmModem(port));
  dev->ChangeModemLines(MS_CTS_ON | MS_DSR_ON);
  QCoreApplication::processEvents();
  EXPECT_EQ(changes, 2) << "the same lines again are no change";
}

// A device that cannot tell of changes is heard as a refusal: at once, or at
// the next arming after one last call.
TEST_F(ModemEvents, ADeviceThatCannotTellIsPolledInstead) {
  ASSERT_TRUE(notifier.ArmModem(port));
  dev->CannotWatchModemLines();
  QCoreApplication::processEvents();
  EXPECT_EQ(changes, 1);
  EXPECT_FALSE(notifier.ArmModem(port));
  dev->ChangeModemLines(MS_RLSD_ON);
  QCoreApplication::processEvents();
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(ReadLines(), static_cast<DWORD>(MS_RLSD_ON)) << "read by polling";
}

// A notifier gone or a port closed with a hook armed: the device lets go of
// it and calls nothing afterwards.
TEST_F(ModemEvents, NothingIsCalledAfterTheNotifierOrThePortIsGone) {
  {
    TCommNotifier gone;
    int called = 0;
    gone.OnModemChange = [&] { ++called; };
    ASSERT_TRUE(gone.ArmModem(port));
  }
  dev->ChangeModemLines(MS_CTS_ON);
  QCoreApplication::processEvents();

  EXPECT_EQ(ReadLines(), MS_CTS_ON);
  ASSERT_TRUE(notifier.ArmModem(port));
  ASSERT_TRUE(CloseHandle(port));
  port = INVALID_HANDLE_VALUE;
  dev->ChangeModemLines(MS_DSR_ON);
  QCoreApplication::processEvents();
  EXPECT_EQ(changes, 0);
}

}  // namespace

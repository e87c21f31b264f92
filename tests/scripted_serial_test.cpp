// The scripted serial device as the window's tests see it: through the
// communications calls of windows.h.
#include <windows.h>

#include "testing/scripted_serial.h"
#include "support/vanished_calls.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using testing_seams::ScriptedSerial;

// A test attaches the device before it opens the port, so the script can be set through dev first,
// and the calls made on the handle are then checked through the same dev.
class Scripted : public ::testing::Test {
 protected:
  void SetUp() override { dev = ScriptedSerial::Attach("COM2"); }
  void TearDown() override {
    // A test that closes the port itself must set port back to INVALID_HANDLE_VALUE, or it would
    // be closed a second time here.
    if (port != INVALID_HANDLE_VALUE) {
      // A close error still scripted by the test would make this close fail and leave the handle
      // open.
      dev->closeError = 0;
      CloseHandle(port);
    }
    ScriptedSerial::DetachAll();
  }
  HANDLE Open() {
    // The result is stored even when the open fails; port is then INVALID_HANDLE_VALUE and
    // TearDown has nothing to close.
    port = CreateFileA("COM2", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    return port;
  }

  std::shared_ptr<ScriptedSerial> dev;
  HANDLE port = INVALID_HANDLE_VALUE;
};

TEST_F(Scripted, PlaysTheScriptAndRecordsTheCalls) {
  ASSERT_NE(Open(), INVALID_HANDLE_VALUE);
  EXPECT_TRUE(dev->isOpen);
  ASSERT_TRUE(SetupComm(port, 32000, 4096));
  // MAXDWORD with two zeros makes a read return at once with what is queued; 10 and 5 are the
  // write multiplier and constant.
  COMMTIMEOUTS timeouts{MAXDWORD, 0, 0, 10, 5};
  ASSERT_TRUE(SetCommTimeouts(port, &timeouts));
  DCB dcb{};
  dcb.BaudRate = 56001;
  ASSERT_TRUE(SetCommState(port, &dcb));
  EXPECT_EQ(dev->inQueueSize, 32000u);
  EXPECT_EQ(dev->outQueueSize, 4096u);
  EXPECT_EQ(dev->timeouts.WriteTotalTimeoutMultiplier, 10u);
  EXPECT_EQ(dev->lastDcb.BaudRate, 56001u);
  EXPECT_EQ(dev->setStateCalls, 1);

  // Input: counted by ClearCommError, taken by ReadFile, never waited for.
  dev->Deliver(std::string("hi"));
  // More than the 4096 given to SetupComm: the fill is reported as scripted, not cut to the
  // queue's size.
  dev->outQueueFill = 5000;
  COMSTAT stat{};
  ASSERT_TRUE(ClearCommError(port, nullptr, &stat));
  EXPECT_EQ(stat.cbInQue, 2u);
  EXPECT_EQ(stat.cbOutQue, 5000u);
  char got[4] = {};
  DWORD read = 0;
  ASSERT_TRUE(ReadFile(port, got, 4, &read, nullptr));
  EXPECT_EQ(std::string(got, read), "hi");
  // An empty queue is a successful read of zero bytes, not a failure.
  ASSERT_TRUE(ReadFile(port, got, 1, &read, nullptr));
  EXPECT_EQ(read, 0u);

  // Output: each write takes what the script allows, then everything.
  dev->writeAccepts = {1, 0};
  // Starts at a value no write here can give, so the count must come from the call.
  DWORD written = 99;
  ASSERT_TRUE(WriteFile(port, "abc", 3, &written, nullptr));
  EXPECT_EQ(written, 1u);
  ASSERT_TRUE(WriteFile(port, "de", 2, &written, nullptr));
  EXPECT_EQ(written, 0u);
  ASSERT_TRUE(WriteFile(port, "fg", 2, &written, nullptr));
  EXPECT_EQ(written, 2u);
  // "a" is from the first write, nothing from "de", and both bytes of "fg" once the list is used
  // up; writeSizes holds the lengths asked for, not those taken.
  EXPECT_EQ(std::string(dev->written.begin(), dev->written.end()), "afg");
  EXPECT_EQ(dev->writeSizes, (std::vector<DWORD>{3, 2, 2}));

  // Lines.
  dev->modemStatus = MS_CTS_ON | MS_RLSD_ON;
  DWORD lines = 0;
  ASSERT_TRUE(GetCommModemStatus(port, &lines));
  EXPECT_EQ(lines, MS_CTS_ON | MS_RLSD_ON);
  EXPECT_TRUE(EscapeCommFunction(port, SETDTR));
  EXPECT_TRUE(EscapeCommFunction(port, SETBREAK));
  EXPECT_TRUE(dev->breakOn);
  dev->escapeError = ERROR_GEN_FAILURE;
  // Cleared so that the code read below can only come from the refused call.
  SetLastError(0);
  EXPECT_FALSE(EscapeCommFunction(port, CLRBREAK));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_GEN_FAILURE));
  EXPECT_TRUE(dev->breakOn) << "a refused CLRBREAK leaves the break on";
  dev->escapeError = 0;
  EXPECT_TRUE(EscapeCommFunction(port, CLRBREAK));
  EXPECT_FALSE(dev->breakOn);
  // CLRBREAK appears twice because the refused call is recorded too.
  EXPECT_EQ(dev->escapes, (std::vector<DWORD>{SETDTR, SETBREAK, CLRBREAK, CLRBREAK}));
}

TEST_F(Scripted, ScriptedFailuresCarryTheirCodes) {
  dev->openError = ERROR_ACCESS_DENIED;
  SetLastError(0);
  EXPECT_EQ(Open(), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  // A refused open is not counted.
  EXPECT_EQ(dev->opens, 0);

  dev->openError = 0;
  ASSERT_NE(Open(), INVALID_HANDLE_VALUE);
  dev->setStateError = ERROR_INVALID_HANDLE;
  dev->statusError = ERROR_GEN_FAILURE;
  dev->failReads = true;
  dev->Deliver(std::vector<std::uint8_t>{0x00, 0xFF});
  DCB dcb{};
  EXPECT_FALSE(SetCommState(port, &dcb));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  COMSTAT stat{};
  EXPECT_FALSE(ClearCommError(port, nullptr, &stat));
  std::uint8_t byte = 0;
  // Starts nonzero to show that a failed read sets the count to 0; the two delivered bytes stay
  // queued.
  DWORD read = 7;
  EXPECT_FALSE(ReadFile(port, &byte, 1, &read, nullptr));
  EXPECT_EQ(read, 0u);
  EXPECT_EQ(dev->input.size(), 2u);

  // A failed close keeps the handle usable; the next close releases it.
  dev->closeError = 0x1F;
  SetLastError(0);
  EXPECT_FALSE(CloseHandle(port));
  EXPECT_EQ(GetLastError(), 0x1Fu);
  EXPECT_TRUE(dev->isOpen);
  DWORD written = 0;
  EXPECT_TRUE(WriteFile(port, "x", 1, &written, nullptr));
  dev->closeError = 0;
  EXPECT_TRUE(CloseHandle(port));
  // The handle is already released, so closing it again fails with ERROR_INVALID_HANDLE.
  EXPECT_FALSE(CloseHandle(port));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  port = INVALID_HANDLE_VALUE;
  // Of the three closes only the one that succeeded counts.
  EXPECT_EQ(dev->closes, 1);
  EXPECT_FALSE(dev->isOpen);
}

TEST_F(Scripted, AVanishedDeviceKeepsItsQueueAndRefusesTheRest) {
  ASSERT_NE(Open(), INVALID_HANDLE_VALUE);
  DCB dcb{};
  dcb.BaudRate = 9600;
  ASSERT_TRUE(SetCommState(port, &dcb));
  dev->Deliver(std::string("ab"));
  dev->modemStatus = MS_CTS_ON;
  dev->outQueueFill = 7;
  dev->vanished = true;

  DWORD errors = 0;
  COMSTAT stat{};
  ASSERT_TRUE(ClearCommError(port, &errors, &stat));
  // The call itself succeeds; the loss shows only in the error flags, and input that arrived
  // earlier can still be read.
  EXPECT_EQ(errors, CE_IOE);
  EXPECT_EQ(stat.cbInQue, 2u);
  char got[2] = {};
  DWORD read = 0;
  ASSERT_TRUE(ReadFile(port, got, 2, &read, nullptr));
  EXPECT_EQ(std::string(got, read), "ab");

  // Differs from the 9600 set earlier, so a rate change that got through would show in lastDcb.
  dcb.BaudRate = 1200;
  ExpectDeviceCallsRefusedWhileGone(port, dcb);
  EXPECT_TRUE(dev->written.empty());
  EXPECT_EQ(dev->lastDcb.BaudRate, 9600u);

  // Back again: the same handle works and reports no error.
  dev->vanished = false;
  ASSERT_TRUE(ClearCommError(port, &errors, &stat));
  EXPECT_EQ(errors, 0u);
  // The fill set before the device vanished is still there.
  EXPECT_EQ(stat.cbOutQue, 7u);
  DWORD written = 0;
  EXPECT_TRUE(WriteFile(port, "y", 1, &written, nullptr));
  EXPECT_EQ(written, 1u);
}

TEST_F(Scripted, AttachingAgainReplacesOnlyThatName) {
  auto com5 = ScriptedSerial::Attach("COM5");
  // dev still points to the replaced device, whose open count must stay 0 while the new one takes
  // the open.
  auto fresh = ScriptedSerial::Attach("COM2");
  ASSERT_NE(Open(), INVALID_HANDLE_VALUE);
  EXPECT_EQ(fresh->opens, 1);
  EXPECT_EQ(dev->opens, 0);
  HANDLE five =
      CreateFileA("COM5", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(five, INVALID_HANDLE_VALUE);
  EXPECT_EQ(com5->opens, 1);
  // Closed here because TearDown closes only port.
  EXPECT_TRUE(CloseHandle(five));
}

}  // namespace

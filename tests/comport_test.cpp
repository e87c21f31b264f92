// TComPort against the scripted serial device: configuration, the rate table,
// every error path, the remembered line states and the queue counts.
#include "port/ComPort.h"
#include "testing/recording_ui_host.h"
#include "testing/scripted_serial.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using testing_seams::ScriptedSerial;

class ComPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    com3 = ScriptedSerial::Attach("COM3");
    port.SetPortName("COM3");
    port.SetBaudName("9600");
  }
  void TearDown() override {
    com3->closeError = 0;
    port.Close();
    ScriptedSerial::DetachAll();
  }

  testing_seams::RecordingUiHost ui;
  std::shared_ptr<ScriptedSerial> com3;
  TComPort port;
};

using Escapes = std::vector<DWORD>;

TEST_F(ComPortTest, NewObjectIsClosedAndTouchesNoDevice) {
  TComPort fresh;
  EXPECT_STREQ(fresh.Name(), "");
  EXPECT_STREQ(fresh.Baud(), "");
  EXPECT_EQ(fresh.IsOpen(), 0);
  EXPECT_EQ(fresh.DTR(), 0);
  EXPECT_EQ(fresh.RTS(), 0);

  // Closed: queues read 0 without asking the device, lines read off, a
  // raise is refused (0) and a refused drop counts the line as raised.
  EXPECT_EQ(port.InQueue(), 0u);
  EXPECT_EQ(port.OutQueueFree(), 0u);
  EXPECT_EQ(com3->statusCalls, 0);
  EXPECT_EQ(port.GetCTS() + port.GetDSR() + port.GetDCD(), 0);
  EXPECT_EQ(port.ReadByte(), 0);
  EXPECT_EQ(port.WriteByte('x'), 0);
  EXPECT_EQ(port.SetDTR(), 0);
  EXPECT_EQ(port.DTR(), 0);
  EXPECT_EQ(port.ClearRTS(), 0);
  EXPECT_EQ(port.RTS(), 1);
  EXPECT_EQ(port.Close(), 1);
  EXPECT_TRUE(ui.boxes.empty());
  EXPECT_EQ(com3->opens, 0);
}

// A name that does not fit is kept cut for the messages, but never opens:
// what is left of it may be another port's name.
TEST_F(ComPortTest, TextsLongerThanTheirArraysAreCut) {
  const std::string fits(sizeof port.FName - 1, 'P');
  auto device = ScriptedSerial::Attach(fits);
  port.SetPortName(fits.c_str());
  ASSERT_GE(port.Open(), 0);
  port.Close();
  port.SetPortName((fits + "2").c_str());
  EXPECT_EQ(port.FName, fits);
  EXPECT_EQ(port.Open(), -1);
  EXPECT_EQ(port.LastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(device->opens, 1);
  port.SetPortName("COM3");  // a name that fits opens again
  EXPECT_GE(port.Open(), 0);
  port.Close();

  port.SetBaudName("1234567890");
  EXPECT_STREQ(port.FBaud, "12345678");
  port.SetBaudName(nullptr);
  EXPECT_STREQ(port.FBaud, "");
  port.SetBaudName("4800");
  EXPECT_EQ(port.SetBaud(port.FBaud), -1);  // its own text: unchanged
  EXPECT_STREQ(port.FBaud, "4800");
}

// What a port with its own defaults and a chosen flow control gives the
// device: queue sizes, time-outs and the line settings, then DTR and RTS.
TEST_F(ComPortTest, OpenConfiguresTheDevice) {
  struct Case {
    const char* name;
    int setCtsFlow;  // -1: left at its default
    DWORD cts;
  };
  for (const Case& c : {Case{"default", -1, 1}, Case{"any nonzero", 7, 1}, Case{"off", 0, 0}}) {
    SCOPED_TRACE(c.name);
    if (c.setCtsFlow >= 0) port.SetCtsFlow(c.setCtsFlow);
    com3->escapes.clear();
    const std::int32_t handle = port.Open();
    ASSERT_GE(handle, 0);
    EXPECT_EQ(handle, static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(port.FHandle)));
    EXPECT_EQ(com3->inQueueSize, 32000u);
    EXPECT_EQ(com3->outQueueSize, 4096u);
    const COMMTIMEOUTS& t = com3->timeouts;
    EXPECT_EQ(std::vector<DWORD>({t.ReadIntervalTimeout, t.ReadTotalTimeoutMultiplier,
                                  t.ReadTotalTimeoutConstant, t.WriteTotalTimeoutMultiplier,
                                  t.WriteTotalTimeoutConstant}),
              std::vector<DWORD>({MAXDWORD, 0, 0, 10, 5}));

    const DCB& d = com3->lastDcb;
    const struct {
      const char* member;
      DWORD actual, expected;
    } members[] = {
        {"BaudRate", d.BaudRate, 9600},
        {"fBinary", d.fBinary, 1},
        {"fParity", d.fParity, 0},
        {"fOutxCtsFlow", d.fOutxCtsFlow, c.cts},
        {"fOutxDsrFlow", d.fOutxDsrFlow, 0},
        {"fDtrControl", d.fDtrControl, DTR_CONTROL_ENABLE},
        {"fDsrSensitivity", d.fDsrSensitivity, 0},
        {"fTXContinueOnXoff", d.fTXContinueOnXoff, 0},
        {"fOutX", d.fOutX, 0},
        {"fInX", d.fInX, 0},
        {"fErrorChar", d.fErrorChar, 0},
        {"fNull", d.fNull, 0},
        {"fRtsControl", d.fRtsControl, RTS_CONTROL_HANDSHAKE},  // also without CTS flow
        {"fAbortOnError", d.fAbortOnError, 0},
        {"wReserved", d.wReserved, 0},
        {"XonLim", d.XonLim, 320},     // a hundredth of the input queue
        {"XoffLim", d.XoffLim, 3200},  // a tenth of it
        {"ByteSize", d.ByteSize, 8},
        {"Parity", d.Parity, NOPARITY},
        {"StopBits", d.StopBits, ONESTOPBIT},
    };
    for (const auto& m : members) EXPECT_EQ(m.actual, m.expected) << m.member;

    EXPECT_EQ(com3->escapes, (Escapes{SETDTR, SETRTS}));
    EXPECT_NE(port.DTR(), 0);
    EXPECT_NE(port.RTS(), 0);
    EXPECT_EQ(port.Close(), 1);
    EXPECT_EQ(port.DTR(), 0);
    EXPECT_EQ(port.RTS(), 0);
  }
}

// A baud text of decimal digits runs the device at exactly that rate, on
// open and on a change of the open port; any other text is refused before
// the device is touched, and the port is closed, rather than run at some
// other rate.
TEST_F(ComPortTest, EachBaudTextRunsTheDeviceAtItsRate) {
  struct Row {
    const char* baud;
    DWORD rate;  // 0: refused
  };
  const Row rows[] = {
      {"110", 110},         {"9600", 9600},     {"14400", 14400},   {"56000", 56000},
      {"115200", 115200},   {"115201", 115201}, {"460800", 460800}, {"1500000", 1500000},
      {"3000000", 3000000}, {"1", 1},           {"abc", 0},         {"", 0},
      {"9600 ", 0},         {"096", 0},         {"-9600", 0},       {"12345678", 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string("baud \"") + r.baud + "\"");
    port.SetBaudName(r.baud);
    const int setStates = com3->setStateCalls;
    if (r.rate == 0) {
      EXPECT_EQ(port.Open(), -1);
      EXPECT_EQ(port.LastError(), oeBaudRate);
      EXPECT_EQ(com3->setStateCalls, setStates);
      EXPECT_EQ(port.IsOpen(), 0);
      // A change of an open port to it closes the port the same way.
      port.SetBaudName("300");
      ASSERT_GE(port.Open(), 0);
      EXPECT_EQ(port.SetBaud(r.baud), -1);
      EXPECT_EQ(port.LastError(), oeBaudRate);
      EXPECT_EQ(port.IsOpen(), 0);
      continue;
    }
    ASSERT_GE(port.Open(), 0);
    EXPECT_EQ(com3->lastDcb.BaudRate, r.rate);
    ASSERT_GE(port.SetBaud("300"), 0);
    ASSERT_GE(port.SetBaud(r.baud), 0);
    EXPECT_EQ(com3->lastDcb.BaudRate, r.rate);
    port.Close();
  }
}

// Each framing reaches the DCB whole, on open and on the open port in place
// (no close, no second open, the lines left as they were).
TEST_F(ComPortTest, LineSettingsReachTheDcb) {
  struct Row {
    const char* name;
    TLineSettings line;
    BYTE byteSize, parity, stopBits;
    DWORD fOutX, fCts;
  };
  const Row rows[] = {
      {"8N1", {}, 8, NOPARITY, ONESTOPBIT, 0, 1},
      {"7E1", {7, 'E', 1, false, true}, 7, EVENPARITY, ONESTOPBIT, 0, 1},
      {"8O2", {8, 'O', 2, false, false}, 8, ODDPARITY, TWOSTOPBITS, 0, 0},
      {"5N1 XON/XOFF", {5, 'N', 1, true, false}, 5, NOPARITY, ONESTOPBIT, 1, 0},
      {"8M1", {8, 'M', 1, false, true}, 8, MARKPARITY, ONESTOPBIT, 0, 1},
      {"8S1", {8, 'S', 1, false, true}, 8, SPACEPARITY, ONESTOPBIT, 0, 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    for (bool inPlace : {false, true}) {
      if (inPlace) {
        ASSERT_GE(port.Open(), 0);
        port.ClearRTS();
        EXPECT_EQ(port.SetLine(r.line), 0);
      } else {
        EXPECT_EQ(port.SetLine(r.line), 0);
        ASSERT_GE(port.Open(), 0);
      }
      const DCB& d = com3->lastDcb;
      EXPECT_EQ(d.ByteSize, r.byteSize);
      EXPECT_EQ(d.Parity, r.parity);
      EXPECT_EQ(d.StopBits, r.stopBits);
      EXPECT_EQ(d.fOutX, r.fOutX);
      EXPECT_EQ(d.fInX, r.fOutX);
      EXPECT_EQ(d.fOutxCtsFlow, r.fCts);
      EXPECT_EQ(d.BaudRate, 9600u);
      EXPECT_EQ(port.IsOpen(), 1);
      if (inPlace) {
        EXPECT_EQ(port.RTS(), 0);
      }
      port.Close();
      port.SetLine(TLineSettings{});
    }
  }
}

// A refused setting leaves the port open with the settings it had; a device
// gone keeps the new ones for when it is back.
TEST_F(ComPortTest, RefusedLineSettingKeepsThePortAndItsSettings) {
  ASSERT_GE(port.Open(), 0);
  const TLineSettings before = port.Line();
  com3->setStateError = ERROR_INVALID_PARAMETER;
  EXPECT_EQ(port.SetLine({5, 'M', 1, false, true}), -1);
  EXPECT_EQ(port.LastError(), static_cast<std::int32_t>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(port.IsOpen(), 1);
  EXPECT_TRUE(port.Line() == before);
  EXPECT_EQ(com3->closes, 0);
  com3->setStateError = 0;

  com3->vanished = true;
  EXPECT_EQ(port.SetLine({7, 'E', 1, false, true}), 0);
  EXPECT_EQ(port.Line().DataBits, 7);
}

// A device that comes back gets the line settings as they are now and DTR
// and RTS as last asked for, whatever happened to them while it was away.
TEST_F(ComPortTest, ReattachRestoresSettingsAndLines) {
  struct Case {
    bool dtr, rts;
  };
  for (const Case c : {Case{false, true}, Case{true, false}, Case{false, false}}) {
    SCOPED_TRACE(std::to_string(c.dtr) + std::to_string(c.rts));
    ASSERT_GE(port.Open(), 0);
    if (!c.dtr) port.ClearDTR();
    if (!c.rts) port.ClearRTS();
    com3->vanished = true;
    EXPECT_EQ(port.InQueue(), 0u);
    EXPECT_EQ(port.Detached(), 1);
    port.SetLine({7, 'O', 2, false, true});
    com3->vanished = false;
    com3->escapes.clear();
    port.InQueue();
    EXPECT_EQ(port.Detached(), 0);
    EXPECT_EQ(com3->lastDcb.ByteSize, 7);
    EXPECT_EQ(com3->lastDcb.Parity, ODDPARITY);
    EXPECT_EQ(com3->lastDcb.StopBits, TWOSTOPBITS);
    EXPECT_EQ(com3->escapes, (Escapes{c.dtr ? DWORD{SETDTR} : DWORD{CLRDTR},
                                      c.rts ? DWORD{SETRTS} : DWORD{CLRRTS}}));
    EXPECT_EQ(port.DTR(), c.dtr ? 1 : 0);
    EXPECT_EQ(port.RTS(), c.rts ? 1 : 0);
    port.Close();
    port.SetLine(TLineSettings{});
  }
}

// The break goes to the device as SETBREAK and CLRBREAK; without a port it
// is refused.
TEST_F(ComPortTest, BreakReachesTheDevice) {
  EXPECT_EQ(port.SetBreak(), 0);
  ASSERT_GE(port.Open(), 0);
  com3->escapes.clear();
  EXPECT_EQ(port.SetBreak(), 1);
  EXPECT_TRUE(com3->breakOn);
  EXPECT_EQ(port.ClearBreak(), 1);
  EXPECT_FALSE(com3->breakOn);
  EXPECT_EQ(com3->escapes, (Escapes{SETBREAK, CLRBREAK}));
}

TEST_F(ComPortTest, CreateFileFailureKeepsItsCode) {
  struct Case {
    const char* name;
    DWORD scripted;
    std::int32_t expected;
  };
  const Case cases[] = {
      {"COM3", ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED},
      {"COM3", 1234, 1234},
      {"COM3", ERROR_INVALID_HANDLE, ERROR_INVALID_HANDLE},  // -9 is for SetCommState only
      {"COM12", 0, ERROR_FILE_NOT_FOUND},                    // not a port anywhere
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scripted);
    com3->openError = c.scripted;
    port.SetPortName(c.name);
    EXPECT_EQ(port.Open(), -1);
    EXPECT_EQ(port.LastError(), c.expected);
    EXPECT_EQ(port.IsOpen(), 0);
  }
  EXPECT_TRUE(com3->escapes.empty());
  EXPECT_EQ(com3->setStateCalls, 0);
  EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(ComPortTest, SetCommStateFailureClosesThePort) {
  struct Case {
    DWORD scripted;
    std::int32_t expected;
  };
  const Case cases[] = {{ERROR_INVALID_HANDLE, -9}, {ERROR_INVALID_PARAMETER, 87}, {31, 31}};
  for (bool viaSetBaud : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.scripted << (viaSetBaud ? " SetBaud" : " Open"));
      com3->setStateError = 0;
      if (viaSetBaud) {
        ASSERT_GE(port.Open(), 0);
      }
      com3->escapes.clear();
      const int closesBefore = com3->closes;
      com3->setStateError = c.scripted;
      EXPECT_EQ(viaSetBaud ? port.SetBaud("4800") : port.Open(), -1);
      EXPECT_EQ(port.LastError(), c.expected);
      EXPECT_EQ(port.IsOpen(), 0);
      EXPECT_EQ(com3->closes, closesBefore + 1);
      EXPECT_EQ(com3->escapes, (Escapes{CLRDTR, CLRRTS})) << "lines dropped, never raised";
      EXPECT_EQ(port.DTR() + port.RTS(), 0);
    }
  }
  EXPECT_STREQ(port.FBaud, "4800");
  EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(ComPortTest, SetBaudOnClosedAndOpenPorts) {
  com3->openError = 77;
  ASSERT_EQ(port.Open(), -1);
  com3->openError = 0;
  EXPECT_EQ(port.SetBaud("57600"), -1);
  EXPECT_STREQ(port.FBaud, "57600");
  EXPECT_EQ(port.LastError(), 77) << "a closed port leaves the last error alone";
  EXPECT_EQ(com3->setStateCalls, 0);

  const std::int32_t handle = port.Open();
  ASSERT_GE(handle, 0);
  EXPECT_EQ(com3->lastDcb.BaudRate, 57600u);
  port.ClearDTR();
  com3->escapes.clear();
  EXPECT_EQ(port.SetBaud("2400"), handle);
  EXPECT_EQ(com3->opens, 1) << "no reopen";
  EXPECT_EQ(com3->setStateCalls, 2);
  EXPECT_EQ(com3->lastDcb.BaudRate, 2400u);
  EXPECT_TRUE(com3->escapes.empty()) << "the lines stay as they were set";
  EXPECT_EQ(port.DTR(), 0);
  EXPECT_EQ(port.RTS(), 1);

  // Open on an open port closes it first and gives a fresh handle.
  com3->escapes.clear();
  const std::int32_t again = port.Open();
  ASSERT_GE(again, 0);
  EXPECT_NE(again, handle);
  EXPECT_EQ(com3->closes, 1);
  EXPECT_EQ(com3->escapes, (Escapes{CLRDTR, CLRRTS, SETDTR, SETRTS}));
}

TEST_F(ComPortTest, CloseFailureShowsTheCodeAndKeepsTheHandle) {
  ASSERT_GE(port.Open(), 0);
  const HANDLE handle = port.FHandle;
  for (DWORD code : {0x1Fu, 0xABCu, 5u}) {
    com3->closeError = code;
    const int statusBefore = com3->statusCalls;
    EXPECT_EQ(port.Close(), 0);
    EXPECT_EQ(port.IsOpen(), 1);
    EXPECT_EQ(port.FHandle, handle);
    EXPECT_EQ(com3->statusCalls, statusBefore + 1) << "ClearCommError before the box";
  }
  ASSERT_EQ(ui.boxes.size(), 3u);
  EXPECT_EQ(ui.boxes[0].text, "Close COM Error: 1F");
  EXPECT_EQ(ui.boxes[1].text, "Close COM Error: ABC");
  EXPECT_EQ(ui.boxes[2].text, "Close COM Error: 5");
  EXPECT_EQ(ui.boxes[0].caption, "COM3");
  EXPECT_EQ(ui.boxes[0].flags, MB_TASKMODAL | MB_ICONINFORMATION);
  EXPECT_EQ(ui.boxes[0].owner, nullptr);

  // A port that will not close is not opened over: its handle would be lost.
  EXPECT_EQ(port.Open(), -1);
  EXPECT_EQ(port.LastError(), 5);
  EXPECT_EQ(port.FHandle, handle);
  EXPECT_EQ(com3->opens, 1);

  com3->closeError = 0;
  EXPECT_EQ(port.Close(), 1);
  EXPECT_EQ(port.IsOpen(), 0);
}

TEST_F(ComPortTest, RefusedSettingsWithAHandleThatWillNotClose) {
  // Open and SetBaud both fail with their own code; the failing close shows its
  // box and keeps the handle, and no line is raised.
  for (bool viaSetBaud : {false, true}) {
    SCOPED_TRACE(viaSetBaud ? "SetBaud" : "Open");
    com3->setStateError = 0;
    com3->closeError = 0;
    port.Close();
    if (viaSetBaud) {
      ASSERT_GE(port.Open(), 0);
    }
    ui.boxes.clear();
    com3->escapes.clear();
    com3->setStateError = ERROR_INVALID_HANDLE;
    com3->closeError = 0x57;
    EXPECT_EQ(viaSetBaud ? port.SetBaud("2400") : port.Open(), -1);
    EXPECT_EQ(port.LastError(), -9);
    EXPECT_EQ(port.IsOpen(), 1);
    EXPECT_EQ(com3->escapes, (Escapes{CLRDTR, CLRRTS}));
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "Close COM Error: 57");
    EXPECT_EQ(ui.boxes[0].caption, "COM3");
  }
  com3->setStateError = 0;
}

TEST_F(ComPortTest, DestructionDropsTheLinesAndCloses) {
  {
    TComPort scoped;
    scoped.SetPortName("COM3");
    scoped.SetBaudName("9600");
    ASSERT_GE(scoped.Open(), 0);
    com3->escapes.clear();
  }
  EXPECT_EQ(com3->escapes, (Escapes{CLRDTR, CLRRTS}));
  EXPECT_EQ(com3->closes, 1);
  EXPECT_FALSE(com3->isOpen);
}

TEST_F(ComPortTest, RememberedLineStates) {
  ASSERT_GE(port.Open(), 0);
  struct Line {
    const char* name;
    int (TComPort::*raise)();
    int (TComPort::*drop)();
    int (TComPort::*state)() const;
  };
  const Line lines[] = {{"DTR", &TComPort::SetDTR, &TComPort::ClearDTR, &TComPort::DTR},
                        {"RTS", &TComPort::SetRTS, &TComPort::ClearRTS, &TComPort::RTS}};
  for (const Line& l : lines) {
    SCOPED_TRACE(l.name);
    com3->escapeError = 0;
    EXPECT_NE((port.*l.raise)(), 0);
    EXPECT_NE((port.*l.state)(), 0);
    EXPECT_EQ((port.*l.drop)(), 1);
    EXPECT_EQ((port.*l.state)(), 0);

    com3->escapeError = ERROR_INVALID_FUNCTION;
    EXPECT_EQ((port.*l.raise)(), 0) << "refused raise: counted as dropped";
    EXPECT_EQ((port.*l.state)(), 0);
    EXPECT_EQ((port.*l.drop)(), 0) << "refused drop: counted as raised";
    EXPECT_EQ((port.*l.state)(), 1);
  }
  com3->escapeError = 0;
}

TEST_F(ComPortTest, BytesQueuesAndModemLines) {
  ASSERT_GE(port.Open(), 0);
  com3->Deliver(std::string("A\0B", 3));
  EXPECT_EQ(port.InQueue(), 3u);
  EXPECT_EQ(port.ReadByte(), 'A');
  EXPECT_EQ(port.ReadByte(), 0);
  EXPECT_EQ(port.ReadByte(), 'B');
  EXPECT_EQ(port.InQueue(), 0u);
  EXPECT_EQ(port.ReadByte(), 0) << "empty queue";

  com3->Deliver("Z");
  com3->failReads = true;
  EXPECT_EQ(port.ReadByte(), 0);
  com3->failReads = false;
  EXPECT_EQ(port.ReadByte(), 'Z');

  struct Fill {
    DWORD waiting;
    WORD free;
  };
  // More waiting than the queue's size (a network port holds up to 64 KiB)
  // leaves no room.
  for (const Fill f :
       {Fill{0, 4096}, Fill{100, 3996}, Fill{4096, 0}, Fill{5000, 0}, Fill{65536, 0}}) {
    com3->outQueueFill = f.waiting;
    EXPECT_EQ(port.OutQueueFree(), f.free) << f.waiting << " waiting";
  }
  com3->statusError = ERROR_GEN_FAILURE;
  com3->Deliver("xy");
  EXPECT_EQ(port.InQueue(), 0u);
  EXPECT_EQ(port.OutQueueFree(), 0u);
  com3->statusError = 0;

  com3->writeAccepts = {0, 1, 3};
  EXPECT_EQ(port.WriteByte('a'), 0) << "time-out before the byte went";
  EXPECT_EQ(port.WriteByte('b'), 1);
  EXPECT_EQ(port.Write(5, "hello"), 3u);
  EXPECT_EQ(port.Write(2, "ok"), 2u);
  EXPECT_EQ(std::string(com3->written.begin(), com3->written.end()), "bhelok");

  struct Modem {
    DWORD status;
    int cts, dsr, dcd;
  };
  const Modem modems[] = {{0, 0, 0, 0},
                          {MS_CTS_ON, 1, 0, 0},
                          {MS_DSR_ON, 0, 1, 0},
                          {MS_RLSD_ON | MS_RING_ON, 0, 0, 1},
                          {MS_CTS_ON | MS_DSR_ON | MS_RLSD_ON, 1, 1, 1}};
  for (const Modem& m : modems) {
    com3->modemStatus = m.status;
    EXPECT_EQ(port.GetCTS(), m.cts) << m.status;
    EXPECT_EQ(port.GetDSR(), m.dsr) << m.status;
    EXPECT_EQ(port.GetDCD(), m.dcd) << m.status;
  }
}

}  // namespace

// The script's functions against the scripted device, on a port session
// without a window: the script's waits are driven by the stepping clock and
// by calling the session's tick and the runner's Tick, as the event loop
// would.
#include "script/ScriptRunner.h"
#include "session/PortSession.h"
#include "support/recording_session_host.h"
#include "testing/scripted_serial.h"
#include "testing/stepping_clock.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <string>
#include <vector>

namespace {

class RecordingScriptHost final : public TScriptHost {
 public:
  void ScriptLog(const std::string& text) override { logs.push_back(text); }
  void ScriptLineChanged() override { ++lineChanges; }
  void ScriptEnded(int code, const std::string& error) override {
    ended = true;
    exitCode = code;
    this->error = error;
  }
  std::vector<std::string> logs;
  int lineChanges = 0;
  bool ended = false;
  int exitCode = -1;
  std::string error;
};

class ScriptApi : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    device = testing_seams::ScriptedSerial::Attach("COM2");
    session.FPort->SetPortName("COM2");
    session.FPort->SetBaudName("115200");
    ASSERT_TRUE(session.Open());
    host.onReceived = [this](const BYTE* bytes, DWORD count) { runner.Feed(bytes, count); };
  }
  void TearDown() override {
    runner.Stop(0, "the test ended");
    session.StopAll(QStringLiteral("the test ended"));
    session.FPort.reset();
    testing_seams::ScriptedSerial::DetachAll();
  }

  // Writes the script and starts it; its path for the error texts.
  std::string Run(const std::string& text) {
    path = dir.filePath("t.lua").toStdString();
    QFile file(QString::fromStdString(path));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.data(), static_cast<qint64>(text.size()));
    file.close();
    runner.Start(path);
    Turn();
    return path;
  }
  // One turn of the event loop: the session's tick, then the script.
  void Turn() {
    const TDrained drained = session.DrainInput();
    session.Tick(!drained.leftOver);
    session.AfterTick();
    runner.Tick();
  }
  void Deliver(const std::string& bytes) {
    device->Deliver(bytes);
    Turn();
  }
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
  RecordingScriptHost scriptHost;
  TScriptRunner runner{session, scriptHost};
  std::string path;
};

// expect with one and several patterns, matches split across blocks, the
// bytes that came before the call, and the consuming rule: a match takes the
// text up to its end, so the next expect sees only what follows.
TEST_F(ScriptApi, ExpectMatchesWhatArrivedAndConsumesUpToTheMatch) {
  const struct {
    const char* name;
    const char* script;
    std::vector<std::string> blocks;
    std::vector<std::string> logs;
  } cases[] = {
      {"split across blocks",
       "log(table.concat({expect('=> ')}, ' '))",
       {"U-Boot 2024.01\r\n=", "", "> "},
       {"1 => "}},
      {"first to arrive wins",
       "log(table.concat({expect({'=> ', 'login: *'})}, ' '))",
       {"x login: ab => "},
       {"2 login: "}},
      {"a Lua pattern",
       "log(select(2, expect('Linux (%d+%.%d+)')))",
       {"Linux 6.1.0\n"},
       {"Linux 6.1"}},
      {"consumed up to the match",
       "log(select(2, expect('a%d'))) log(select(2, expect('a%d'))) "
       "log(tostring(expect('a1', 0)))",
       {"a1a2"},
       {"a1", "a2", "nil"}},
      {"bytes before the call", "sleep(100) log(select(2, expect('ready', 0)))", {"ready"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    scriptHost = RecordingScriptHost();
    Run(c.script);
    for (const std::string& block : c.blocks) Deliver(block);
    std::vector<std::string> logs = c.logs;
    if (std::string(c.name) == "bytes before the call") {
      EXPECT_TRUE(scriptHost.logs.empty());  // still asleep
      clock.now += 100;
      Turn();
      logs = {"ready"};
    }
    EXPECT_EQ(scriptHost.logs, logs);
    EXPECT_TRUE(scriptHost.ended) << scriptHost.error;
    EXPECT_EQ(scriptHost.exitCode, 0);
  }
}

// Run by the event loop alone: bytes that arrive wake an expect with a long
// time-out at once, and the script goes on to its end.
TEST_F(ScriptApi, ArrivingBytesWakeTheExpectFromTheEventLoop) {
  Run("log(select(2, expect('=> ', 600000)))");
  device->Deliver(std::string("=> "));
  const TDrained drained = session.DrainInput();  // the session's tick alone
  EXPECT_EQ(drained.received, 3u);
  for (int i = 0; i < 10 && !scriptHost.ended; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(scriptHost.logs, std::vector<std::string>{"=> "});
  EXPECT_TRUE(scriptHost.ended);
}

// A time-out gives nil at its time, not before, and the script goes on; an
// expect without one waits until Stop, which ends it at once.
TEST_F(ScriptApi, ExpectTimesOutAndStopEndsAWaitingScript) {
  Run("log(tostring(expect({'never', 'nor'}, 500))) expect('forever')");
  clock.now += 499;
  Deliver("something else");
  EXPECT_TRUE(scriptHost.logs.empty());
  clock.now += 1;
  Turn();
  EXPECT_EQ(scriptHost.logs, std::vector<std::string>{"nil"});
  clock.now += 100000;
  Deliver("more");
  EXPECT_FALSE(scriptHost.ended);
  runner.Stop(130, "stopped");
  EXPECT_TRUE(scriptHost.ended);
  EXPECT_EQ(scriptHost.exitCode, 130);
  EXPECT_FALSE(runner.Running());
}

// A script that computes without end still yields: Stop ends it between two
// of its slices.
TEST_F(ScriptApi, StopEndsAScriptThatNeverYields) {
  Run("local n = 0 while true do n = n + 1 end");
  EXPECT_TRUE(runner.Running());
  runner.Tick();
  runner.Stop(143, "stopped");
  EXPECT_TRUE(scriptHost.ended);
  EXPECT_EQ(scriptHost.exitCode, 143);
}

// send goes out as typed; dtr, rts and brk reach the device's calls; modem
// reads its lines; line{} changes the rate and framing as the menus do.
TEST_F(ScriptApi, LineCallsReachTheDevice) {
  device->modemStatus = MS_CTS_ON | MS_RLSD_ON;
  device->escapes.clear();  // the open's
  Run("send('loady\\r\\0') dtr(false) rts(true) brk() "
      "local m = modem() log(tostring(m.dsr) .. tostring(m.cts) .. tostring(m.dcd) .. "
      "tostring(m.ri)) "
      "log(tostring(line{baud=9600, databits=7, parity='even', stopbits=2, flow='soft'}))");
  EXPECT_EQ(Written(), std::string("loady\r\0", 7));
  EXPECT_EQ(device->escapes, (std::vector<DWORD>{CLRDTR, SETRTS, SETBREAK}));
  clock.now += 250;  // the break ends as Line > Send break's does
  Turn();
  EXPECT_EQ(device->escapes.back(), static_cast<DWORD>(CLRBREAK));
  EXPECT_EQ(scriptHost.logs, (std::vector<std::string>{"falsetruetruefalse", "true"}));
  EXPECT_EQ(device->lastDcb.BaudRate, 9600u);
  EXPECT_EQ(device->lastDcb.ByteSize, 7);
  EXPECT_EQ(device->lastDcb.Parity, EVENPARITY);
  EXPECT_EQ(device->lastDcb.StopBits, TWOSTOPBITS);
  EXPECT_TRUE(device->lastDcb.fOutX);
  EXPECT_FALSE(device->lastDcb.fOutxCtsFlow);
  EXPECT_GE(scriptHost.lineChanges, 3);
  EXPECT_EQ(scriptHost.exitCode, 0) << scriptHost.error;
}

// How a script ends: its end (0), exit(N) (also os.exit and inside pcall),
// and errors with the file and line (a syntax error, error(), a runtime
// error, a bad line{} value, a malformed pattern), each ending it with 1.
TEST_F(ScriptApi, EndsWithItsExitCodeOrTheErrorsFileAndLine) {
  const struct {
    const char* script;
    int code;
    const char* error;  // after "<path>:"
  } cases[] = {
      {"log('x')", 0, ""},
      {"\nexit(4)\nerror('not reached')", 4, ""},
      {"os.exit(5)", 5, ""},
      {"pcall(function() exit(6) end) error('not reached')", 6, ""},
      {"\n\nerror('boom')", 1, "3: boom"},
      {"local t = nil\nlocal x = t.field", 1, "2: attempt to index a nil value (local 't')"},
      {"x = = 1", 1, "1: unexpected symbol near '='"},
      {"\nline{parity='purple'}", 1, "2: bad argument #-1 to 'line' (invalid option 'purple')"},
      {"\n\n\n\nexpect('%', 0)", 1, "5: malformed pattern (ends with '%')"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    scriptHost = RecordingScriptHost();
    Run(c.script);
    EXPECT_TRUE(scriptHost.ended);
    EXPECT_EQ(scriptHost.exitCode, c.code);
    EXPECT_EQ(scriptHost.error, c.code == 1 ? path + ":" + c.error : "");
    EXPECT_FALSE(runner.Running());
  }
}

}  // namespace

// Network ports end to end: against a real ser2net whose device is a
// pseudo-terminal the test holds, and against small servers of the test's own
// for what a pseudo-terminal cannot show (modem lines) and for servers that
// misbehave. Every wait is for a condition, with a deadline.
#include <windows.h>

#include <gtest/gtest.h>

#include "win32/comm_device.h"
#include "win32/name_lookup.h"
#include "win32/telnet_codec.h"

#include "support/loopback.h"
#include "support/network_servers.h"
#include "support/pty.h"

#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
using win32::TelnetCodec;
namespace telnet = win32::telnet;
namespace comport = win32::comport;

using loopback::FreePort;
using loopback::Listen;
using loopback::Ser2netProgram;
using network_servers::Answerer;
using network_servers::ScriptedServer;
using network_servers::Ser2net;
using network_servers::WaitFor;

const Bytes kAcceptComPort = {telnet::kIac, telnet::kDo, telnet::kComPort};

class NetworkPortTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    win32::ClearCommSeams();
    win32::SetNameResolver(nullptr);
  }

  // Opens path as COM7, as the window opens a port: the line settings are
  // given at once, while the port still connects.
  HANDLE Open(const std::string& path) {
    win32::SetPortOverlay("COM7", path);
    handle_ = CreateFileA("\\\\.\\COM7", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                          nullptr);
    if (handle_ == INVALID_HANDLE_VALUE) return handle_;
    COMMTIMEOUTS timeouts{MAXDWORD, 0, 0, 0, 5000};
    SetCommTimeouts(handle_, &timeouts);
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    BuildCommDCBA("9600,N,8,1", &dcb);
    EXPECT_TRUE(SetCommState(handle_, &dcb));
    return handle_;
  }

  COMMLINK Link() {
    COMMLINK link{};
    EXPECT_TRUE(GetCommLink(handle_, &link));
    return link;
  }

  COMMCONFIRM Confirm() {
    COMMCONFIRM confirm{};
    EXPECT_TRUE(GetCommConfirm(handle_, &confirm));
    return confirm;
  }

  // Changes the line settings of the open port to mode ("115200,E,7,2"); the
  // call returns without waiting for the server.
  void Change(const char* mode, bool ctsFlow = false) {
    DCB dcb{};
    ASSERT_TRUE(GetCommState(handle_, &dcb));
    ASSERT_TRUE(BuildCommDCBA(mode, &dcb));
    dcb.fOutxCtsFlow = ctsFlow ? 1 : 0;
    ASSERT_TRUE(SetCommState(handle_, &dcb)) << GetLastError();
  }

  // Waits until the server answered every change.
  bool Answered() {
    return WaitFor([&] { return Link().Unconfirmed == 0; }, 10s);
  }

  // Waits for the connect's outcome.
  COMMLINK Settled() {
    WaitFor([&] { return Link().State != COMMLINK_CONNECTING; }, 15s);
    return Link();
  }

  bool Detached() {
    DWORD errors = 0;
    COMSTAT stat{};
    return ClearCommError(handle_, &errors, &stat) && (errors & CE_IOE) != 0;
  }

  Bytes ReadPort(std::size_t count) {
    Bytes got;
    WaitFor(
        [&] {
          std::uint8_t buffer[512];
          DWORD read = 0;
          ReadFile(handle_, buffer, sizeof buffer, &read, nullptr);
          got.insert(got.end(), buffer, buffer + read);
          return got.size() >= count;
        },
        10s);
    return got;
  }

  void WritePort(const Bytes& bytes) {
    DWORD written = 0;
    ASSERT_TRUE(
        WriteFile(handle_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    ASSERT_EQ(written, bytes.size());
  }

  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

Bytes AllByteValues() {
  Bytes all(256);
  for (int i = 0; i < 256; ++i) all[i] = static_cast<std::uint8_t>(i);
  return all;
}

std::string AsString(const Bytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

class Ser2netTest : public NetworkPortTest {
 protected:
  void SetUp() override {
    if (Ser2netProgram().empty()) GTEST_SKIP() << "ser2net is not installed";
    ASSERT_GE(rawPty_.master, 0);
    ASSERT_GE(pty_.master, 0);
    ASSERT_TRUE(server_.Start());
  }

  termios PtyLine() {
    termios line{};
    tcgetattr(pty_.master, &line);  // a master reads its slave's settings
    return line;
  }

  PtyPair rawPty_;  // behind tcp://
  PtyPair pty_;     // behind rfc2217://
  Ser2net server_{rawPty_.slavePath, pty_.slavePath};
};

TEST_F(Ser2netTest, EveryByteValuePassesBothWaysOverBothSchemes) {
  for (bool rfc2217 : {false, true}) {
    SCOPED_TRACE(rfc2217 ? "rfc2217" : "tcp");
    ASSERT_NE(Open(server_.Path(rfc2217)), INVALID_HANDLE_VALUE);
    const COMMLINK link = Settled();
    ASSERT_EQ(link.State, DWORD{COMMLINK_OPEN}) << link.Error;
    EXPECT_EQ(link.Kind, rfc2217 ? DWORD{COMMLINK_RFC2217} : DWORD{COMMLINK_TCP});
    PtyPair& device = rfc2217 ? pty_ : rawPty_;
    WritePort(AllByteValues());
    EXPECT_EQ(device.Read(256), AsString(AllByteValues()));
    const Bytes all = AllByteValues();
    ASSERT_EQ(::write(device.master, all.data(), all.size()), 256);
    EXPECT_EQ(ReadPort(256), all);
    CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }
}

// The rate chosen before the connection stands reaches the device at once;
// every change on the open port applies as ser2net confirms it, and what it
// confirmed is what the port reports. A pseudo-terminal keeps 8 data bits
// without parity whatever it is given (the scripted servers below see those
// two arrive).
TEST_F(Ser2netTest, RateAndFramingReachTheDeviceAndAreConfirmed) {
  ASSERT_NE(Open(server_.Path(true)), INVALID_HANDLE_VALUE);  // 9600 while connecting
  ASSERT_EQ(Settled().State, DWORD{COMMLINK_OPEN});
  termios line{};
  EXPECT_TRUE(WaitFor([&] { return cfgetospeed(&(line = PtyLine())) == B9600; }, 5s))
      << "the far port runs " << cfgetospeed(&line);
  struct Row {
    const char* mode;
    speed_t speed;
    bool twoStopBits;
  };
  const Row rows[] = {
      {"230400,N,8,1", B230400, false},   {"115200,N,8,1", B115200, false},
      {"3000000,N,8,1", B3000000, false}, {"9600,E,7,2", B9600, true},
      {"19200,N,8,1", B19200, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.mode);
    Change(row.mode);
    ASSERT_TRUE(Answered());
    const COMMCONFIRM confirm = Confirm();
    EXPECT_TRUE(confirm.Known);
    DCB asked{};
    GetCommState(handle_, &asked);
    EXPECT_EQ(confirm.Confirmed.BaudRate, asked.BaudRate);
    EXPECT_EQ(confirm.Confirmed.StopBits, asked.StopBits);
    EXPECT_EQ(confirm.Refusals, 0u);
    line = PtyLine();
    EXPECT_EQ(cfgetospeed(&line), row.speed);
    EXPECT_EQ((line.c_cflag & CSTOPB) != 0, row.twoStopBits);
    EXPECT_EQ(Link().State, DWORD{COMMLINK_OPEN});
  }
}

TEST_F(Ser2netTest, ALostServerIsADisconnectedPortThatReconnectsWithItsSettings) {
  ASSERT_NE(Open(server_.Path(true)), INVALID_HANDLE_VALUE);
  ASSERT_EQ(Settled().State, DWORD{COMMLINK_OPEN});
  DCB dcb{};
  ASSERT_TRUE(GetCommState(handle_, &dcb));
  ASSERT_TRUE(BuildCommDCBA("19200,N,8,2", &dcb));
  ASSERT_TRUE(SetCommState(handle_, &dcb));

  server_.Stop();
  EXPECT_TRUE(WaitFor([&] { return Detached(); }, 2s));
  EXPECT_EQ(Link().State, DWORD{COMMLINK_DISCONNECTED});
  DWORD written = 0;
  EXPECT_FALSE(WriteFile(handle_, "x", 1, &written, nullptr));
  EXPECT_EQ(GetLastError(), DWORD{ERROR_DEVICE_NOT_CONNECTED});

  // The device forgets the settings meanwhile; the reconnect gives them back.
  termios line = PtyLine();
  cfsetspeed(&line, B9600);
  line.c_cflag &= ~CSTOPB;
  tcsetattr(pty_.master, TCSANOW, &line);

  // Tried again every 2 s: back within one try of the server's return.
  ASSERT_TRUE(server_.Start());
  EXPECT_TRUE(WaitFor([&] { return !Detached() && Link().State == COMMLINK_OPEN; }, 6s));
  EXPECT_TRUE(WaitFor([&] { return cfgetospeed(&(line = PtyLine())) == B19200; }, 5s))
      << cfgetospeed(&line) << " link " << Link().State;
  EXPECT_TRUE(line.c_cflag & CSTOPB);
  WritePort({'u', 'p'});
  EXPECT_EQ(pty_.Read(2), "up");
}

TEST_F(NetworkPortTest, AConnectThatFailsSaysWhy) {
  ScriptedServer closesAtOnce({}, true);
  ScriptedServer refusesControl({telnet::kIac, telnet::kDont, telnet::kComPort});
  // Options nobody asked for, broken subnegotiations and stray commands, then
  // the end of the connection.
  ScriptedServer garbage({telnet::kIac,
                          telnet::kWill,
                          99,
                          telnet::kIac,
                          telnet::kSb,
                          telnet::kComPort,
                          200,
                          telnet::kIac,
                          7,
                          telnet::kIac,
                          telnet::kSb,
                          1,
                          2,
                          3,
                          telnet::kIac,
                          0xF3,
                          'j',
                          'u',
                          'n',
                          'k',
                          telnet::kIac},
                         true);
  // A broken subnegotiation and nothing more: no reason to wait 10 s.
  ScriptedServer broken({telnet::kIac, telnet::kSb, telnet::kComPort, 101, telnet::kIac, 7});
  struct Row {
    const char* name;
    std::string path;
    DWORD error;
  };
  const Row rows[] = {
      {"refused", "rfc2217://127.0.0.1:" + std::to_string(FreePort()), WSAECONNREFUSED},
      {"no such host", "tcp://no-such-host.invalid:7000", WSAHOST_NOT_FOUND},
      {"closed at once", closesAtOnce.Path("rfc2217"), WSAECONNRESET},
      {"no serial control", refusesControl.Path("rfc2217"), ERROR_NOT_SUPPORTED},
      {"garbage", garbage.Path("rfc2217"), ERROR_BAD_NET_RESP},
      {"broken subnegotiation", broken.Path("rfc2217"), ERROR_BAD_NET_RESP},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_NE(Open(row.path), INVALID_HANDLE_VALUE);
    const COMMLINK link = Settled();
    EXPECT_EQ(link.State, DWORD{COMMLINK_FAILED});
    EXPECT_EQ(link.Error, row.error);
    EXPECT_TRUE(CloseHandle(handle_));
    handle_ = INVALID_HANDLE_VALUE;
  }
}

TEST_F(NetworkPortTest, ModemStateDrivesTheLinesAndLineCallsReachTheServer) {
  // Stray commands, the agreement, and the device's first bytes at once.
  Bytes greeting = {telnet::kIac, telnet::kWill, 99, telnet::kIac, telnet::kNop};
  greeting.insert(greeting.end(), kAcceptComPort.begin(), kAcceptComPort.end());
  greeting.insert(greeting.end(), {'h', 'i', telnet::kIac, telnet::kIac});
  ScriptedServer server(greeting);
  ASSERT_NE(Open(server.Path("rfc2217")), INVALID_HANDLE_VALUE);
  ASSERT_EQ(Settled().State, DWORD{COMMLINK_OPEN});
  EXPECT_EQ(ReadPort(3), (Bytes{'h', 'i', 0xFF}));

  std::atomic<int> changes{0};
  ASSERT_TRUE(win32::NotifyCommModemChange(handle_, [&] { ++changes; }));
  Bytes notice;
  TelnetCodec::EncodeComPort(comport::kNotifyModemState + comport::kServerReply,
                             {comport::kModemCts | comport::kModemDsr}, &notice);
  server.Send(notice);
  EXPECT_TRUE(WaitFor([&] { return changes > 0; }, 5s));
  DWORD lines = 0;
  EXPECT_TRUE(GetCommModemStatus(handle_, &lines));
  EXPECT_EQ(lines, DWORD{MS_CTS_ON | MS_DSR_ON});

  for (DWORD function : {SETDTR, CLRRTS, SETBREAK, CLRBREAK}) {
    EXPECT_TRUE(EscapeCommFunction(handle_, function));
  }
  // The settings of the open (no flow control), then the four calls.
  const Bytes expected = {comport::kControlNoFlow, comport::kControlDtrOn, comport::kControlRtsOff,
                          comport::kControlBreakOn, comport::kControlBreakOff};
  EXPECT_TRUE(
      WaitFor([&] { return server.Received(comport::kSetControl).size() >= expected.size(); }, 5s));
  EXPECT_EQ(server.Received(comport::kSetControl), expected);

  Change("38400,M,7,2", true);
  ASSERT_TRUE(Answered());
  EXPECT_EQ(Confirm().Confirmed.BaudRate, 38400u);
  EXPECT_EQ(server.Received(comport::kSetDataSize).back(), 7);
  EXPECT_EQ(server.Received(comport::kSetParity).back(), comport::kParityMark);
  EXPECT_EQ(server.Received(comport::kSetStopSize).back(), comport::kStopTwo);
  EXPECT_EQ(server.Received(comport::kSetControl).back(), comport::kControlHardware);
}

std::uint32_t RateOf(const Bytes& value) {
  return value.size() == 4 ? std::uint32_t{value[0]} << 24 | std::uint32_t{value[1]} << 16 |
                                 std::uint32_t{value[2]} << 8 | value[3]
                           : 0;
}

// A change the server's port does not take: it answers otherwise, or not at
// all (ser2net's way with a value its device refuses). The caller never
// waits; the refusal is counted and said, and the far port goes back to what
// it ran.
TEST_F(NetworkPortTest, ARefusedChangeIsToldAndTheFarPortPutBack) {
  struct Row {
    const char* name;
    const char* mode;
    Answerer answer;
    DWORD refusedFields;
  };
  const Row rows[] = {
      {"56000 runs as 57600", "56000,N,8,1",
       [](const TelnetCodec::ComPortMessage& m) -> std::optional<Bytes> {
         if (m.command == comport::kSetBaudRate && RateOf(m.value) == 56000)
           return Bytes{0, 0, 0xE1, 0x00};
         return m.value;
       },
       COMMFIELD_RATE},
      {"no mark parity", "9600,M,8,1",
       [](const TelnetCodec::ComPortMessage& m) -> std::optional<Bytes> {
         if (m.command == comport::kSetParity && m.value == Bytes{comport::kParityMark})
           return Bytes{comport::kParityNone};
         return m.value;
       },
       COMMFIELD_PARITY},
      {"1.5 stop bits unanswered", "9600,N,5,1.5",
       [](const TelnetCodec::ComPortMessage& m) -> std::optional<Bytes> {
         if (m.command == comport::kSetStopSize && m.value == Bytes{comport::kStopOneAndHalf})
           return std::nullopt;
         return m.value;
       },
       COMMFIELD_STOPBITS},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ScriptedServer server(kAcceptComPort, false, row.answer);
    ASSERT_NE(Open(server.Path("rfc2217")), INVALID_HANDLE_VALUE);  // 9600,N,8,1
    ASSERT_EQ(Settled().State, DWORD{COMMLINK_OPEN});
    ASSERT_TRUE(Answered());
    ASSERT_TRUE(Confirm().Known);

    Change(row.mode);
    DCB asked{};
    GetCommState(handle_, &asked);
    EXPECT_EQ(Link().Unconfirmed, 1u) << "the call waited for the server";
    EXPECT_TRUE(WaitFor([&] { return Link().Refusals == 1; }, 10s));
    ASSERT_TRUE(Answered());  // the far port put back
    const COMMCONFIRM confirm = Confirm();
    EXPECT_EQ(confirm.Refusals, 1u);
    EXPECT_EQ(confirm.RefusedFields, row.refusedFields);
    EXPECT_EQ(confirm.Refused.BaudRate, asked.BaudRate);
    EXPECT_EQ(confirm.Refused.Parity, asked.Parity);
    EXPECT_TRUE(confirm.Known);
    EXPECT_EQ(confirm.Confirmed.BaudRate, 9600u);
    EXPECT_EQ(confirm.Confirmed.Parity, NOPARITY);
    EXPECT_EQ(confirm.Confirmed.ByteSize, 8);
    EXPECT_EQ(confirm.Confirmed.StopBits, ONESTOPBIT);
    EXPECT_EQ(server.RatesAsked().back(), 9600u);
    EXPECT_EQ(server.Received(comport::kSetParity).back(), comport::kParityNone);
    EXPECT_EQ(server.Received(comport::kSetStopSize).back(), comport::kStopOne);
    EXPECT_EQ(Link().State, DWORD{COMMLINK_OPEN});
    CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }
}

// Closing a port while its name is looked up does not wait for the resolver
// (whose own time-outs may run long): the lookup is left to end by itself.
TEST_F(NetworkPortTest, CloseDoesNotWaitForTheNameLookup) {
  struct Gate {
    std::mutex lock;
    std::condition_variable changed;
    bool entered = false;
    bool released = false;
  };
  // Shared with the lookup's thread, which may outlive the test's frame.
  const auto gate = std::make_shared<Gate>();
  win32::SetNameResolver([gate](const char*, const char*, const addrinfo*, addrinfo**) {
    std::unique_lock<std::mutex> guard(gate->lock);
    gate->entered = true;
    gate->changed.notify_all();
    gate->changed.wait(guard, [&] { return gate->released; });
    return EAI_NONAME;
  });
  ASSERT_NE(Open("tcp://slow.example:7000"), INVALID_HANDLE_VALUE);
  {
    std::unique_lock<std::mutex> guard(gate->lock);
    ASSERT_TRUE(gate->changed.wait_for(guard, 10s, [&] { return gate->entered; }));
  }
  EXPECT_EQ(Link().State, DWORD{COMMLINK_CONNECTING});
  auto closing = std::async(std::launch::async, [this] { return CloseHandle(handle_); });
  const bool closedFirst = closing.wait_for(10s) == std::future_status::ready;
  {
    std::lock_guard<std::mutex> guard(gate->lock);
    gate->released = true;
  }
  gate->changed.notify_all();
  EXPECT_TRUE(closedFirst) << "the close waited for the lookup";
  EXPECT_TRUE(closing.get());
  handle_ = INVALID_HANDLE_VALUE;
}

TEST_F(NetworkPortTest, APlainTcpPortHasNoLines) {
  ScriptedServer server({});
  ASSERT_NE(Open(server.Path("tcp")), INVALID_HANDLE_VALUE);
  const COMMLINK link = Settled();
  ASSERT_EQ(link.State, DWORD{COMMLINK_OPEN});
  EXPECT_EQ(link.Kind, DWORD{COMMLINK_TCP});
  DWORD lines = 0;
  EXPECT_FALSE(GetCommModemStatus(handle_, &lines));
  EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_FUNCTION});
  EXPECT_FALSE(EscapeCommFunction(handle_, SETDTR));
  EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_FUNCTION});
  EXPECT_FALSE(win32::NotifyCommModemChange(handle_, [] {}));
  // A 0xFF goes out as it is: no telnet on a plain port.
  WritePort({0xFF, 'a'});
  server.Send({0xFF, 'b'});
  EXPECT_EQ(ReadPort(2), (Bytes{0xFF, 'b'}));
}

}  // namespace

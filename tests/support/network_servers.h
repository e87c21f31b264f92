// Servers on 127.0.0.1 for the network-port tests: a real ser2net in front
// of pseudo-terminals the test holds, started and ended by its process id,
// and a scripted rfc2217 server of the test's own for what ser2net does not
// show (modem lines, refusals, servers that misbehave).
#pragma once

#include "win32/telnet_codec.h"

#include "support/loopback.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace network_servers {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
using win32::TelnetCodec;
namespace comport = win32::comport;
using loopback::FreePort;
using loopback::Listen;
using loopback::Listening;
using loopback::Ser2netProgram;

// Waits until cond holds or the time is up; true when it held.
inline bool WaitFor(const std::function<bool()>& cond, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!cond()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(5ms);  // a nap between looks, not a timing
  }
  return true;
}

// ser2net on 127.0.0.1 with a tcp and an rfc2217 accepter, each in front of
// a device of its own (ser2net holds a device a moment after a connection
// ends); started and ended by its process id.
class Ser2net {
 public:
  Ser2net(const std::string& rawDevice, const std::string& controlDevice)
      : tcpPort_(FreePort()), rfc2217Port_(FreePort()) {
    const std::string config = dir_.filePath("ser2net.yaml").toStdString();
    std::ofstream out(config);
    out << "connection: &raw\n"
        << "  accepter: tcp,127.0.0.1," << tcpPort_ << "\n"
        << "  connector: serialdev," << rawDevice << ",9600n81,local\n"
        << "connection: &control\n"
        << "  accepter: telnet(rfc2217),tcp,127.0.0.1," << rfc2217Port_ << "\n"
        << "  connector: serialdev," << controlDevice << ",115200n81,local\n";
    config_ = config;
  }
  ~Ser2net() { Stop(); }

  bool Start() {
    const std::string program = Ser2netProgram();
    const std::string pidFile = dir_.filePath("ser2net.pid").toStdString();
    pid_ = ::fork();
    if (pid_ == 0) {
      const int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, 1);
      ::dup2(null, 2);
      ::execl(program.c_str(), "ser2net", "-n", "-u", "-c", config_.c_str(), "-P", pidFile.c_str(),
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    return pid_ > 0 && WaitFor([&] { return Listening(tcpPort_) && Listening(rfc2217Port_); }, 10s);
  }

  void Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

  std::string Path(bool rfc2217) const {
    return rfc2217 ? "rfc2217://127.0.0.1:" + std::to_string(rfc2217Port_)
                   : "tcp://127.0.0.1:" + std::to_string(tcpPort_);
  }

 private:
  QTemporaryDir dir_;
  std::string config_;
  int tcpPort_;
  int rfc2217Port_;
  pid_t pid_ = -1;
};

// What a scripted server answers to a command: the value, or nothing.
using Answerer = std::function<std::optional<Bytes>(const TelnetCodec::ComPortMessage&)>;

// A server of the test's own for one connection: sends greeting, then
// answers every COM-PORT-OPTION command it receives with what answer gives
// (by default the value asked for, as ser2net does) and records it.
// closeAfterGreeting ends the connection at once.
class ScriptedServer {
 public:
  ScriptedServer(Bytes greeting, bool closeAfterGreeting = false, Answerer answer = nullptr)
      : greeting_(std::move(greeting)),
        closeAfterGreeting_(closeAfterGreeting),
        answer_(std::move(answer)) {
    listener_ = Listen(&port_);
    thread_ = std::thread([this] { Run(); });
  }
  ~ScriptedServer() {
    stop_ = true;
    thread_.join();
    if (client_ >= 0) ::close(client_);
    ::close(listener_);
  }

  std::string Path(const char* scheme) const {
    return std::string(scheme) + "://127.0.0.1:" + std::to_string(port_);
  }

  void Send(const Bytes& bytes) {
    ASSERT_TRUE(WaitFor(
        [&] {
          std::lock_guard<std::mutex> guard(lock_);
          return client_ >= 0;
        },
        5s));
    std::lock_guard<std::mutex> guard(lock_);
    ASSERT_EQ(::send(client_, bytes.data(), bytes.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(bytes.size()));
  }

  // The rates of the SET-BAUDRATE commands received so far.
  std::vector<std::uint32_t> RatesAsked() {
    std::lock_guard<std::mutex> guard(lock_);
    std::vector<std::uint32_t> rates;
    for (const auto& m : messages_) {
      if (m.command == comport::kSetBaudRate && m.value.size() == 4)
        rates.push_back(std::uint32_t{m.value[0]} << 24 | std::uint32_t{m.value[1]} << 16 |
                        std::uint32_t{m.value[2]} << 8 | m.value[3]);
    }
    return rates;
  }

  // The values of the one-byte commands of that number received so far.
  Bytes Received(std::uint8_t command) {
    std::lock_guard<std::mutex> guard(lock_);
    Bytes values;
    for (const auto& message : messages_) {
      if (message.command == command && message.value.size() == 1)
        values.push_back(message.value[0]);
    }
    return values;
  }

 private:
  void Run() {
    pollfd wait{listener_, POLLIN, 0};
    while (!stop_ && ::poll(&wait, 1, 20) <= 0) {
    }
    if (stop_) return;
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (!greeting_.empty()) ::send(fd, greeting_.data(), greeting_.size(), MSG_NOSIGNAL);
    if (closeAfterGreeting_) {
      // The client's opening is read first: a socket closed with bytes
      // unread resets the connection, and the client might see the reset
      // before the greeting.
      pollfd opening{fd, POLLIN, 0};
      std::uint8_t ignored[256];
      if (::poll(&opening, 1, 2000) > 0) (void)::recv(fd, ignored, sizeof ignored, 0);
      ::close(fd);
      return;
    }
    {
      std::lock_guard<std::mutex> guard(lock_);
      client_ = fd;
    }
    TelnetCodec parser;  // reads the client's subnegotiations
    while (!stop_) {
      pollfd in{fd, POLLIN, 0};
      if (::poll(&in, 1, 20) <= 0) continue;
      std::uint8_t raw[4096];
      const ssize_t n = ::recv(fd, raw, sizeof raw, 0);
      if (n <= 0) break;
      std::uint8_t data[4096];
      Bytes ignored;
      std::vector<TelnetCodec::ComPortMessage> messages;
      parser.Decode(raw, static_cast<std::size_t>(n), data, &ignored, &messages);
      std::lock_guard<std::mutex> guard(lock_);
      for (const auto& message : messages) {
        const std::optional<Bytes> value = answer_ ? answer_(message) : message.value;
        if (value) {
          Bytes answer;
          TelnetCodec::EncodeComPort(message.command + comport::kServerReply, *value, &answer);
          ::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
        }
        messages_.push_back(message);
      }
    }
  }

  const Bytes greeting_;
  const bool closeAfterGreeting_;
  const Answerer answer_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::mutex lock_;
  int client_ = -1;  // under lock_
  std::vector<TelnetCodec::ComPortMessage> messages_;
  std::thread thread_;
};

}  // namespace network_servers

/*
 * Puts a ser2net process between a serial device and a local TCP port, from a configuration file
 * written into a temporary folder. Start returns the address only after the port answers, and Stop
 * undoes both process and folder, so it serves restart, time-out and destruction alike.
 */
#include "ser2net_bridge.h"

#include "support/loopback.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

using loopback::FreePort;
using loopback::Listening;

Ser2netBridge::~Ser2netBridge() {
  Stop();
}

std::string Ser2netBridge::Start(const std::string& device) {
  Stop();
  const std::string program = loopback::Ser2netProgram();
  const int port = FreePort();
  char folderTemplate[] = "/tmp/brakmo-ser2net-XXXXXX";
  // mkdtemp comes last, so no folder is left when the program or port is missing.
  if (program.empty() || port == 0 || mkdtemp(folderTemplate) == nullptr) return std::string();
  folder_ = folderTemplate;
  const std::string config = folder_ + "/ser2net.yaml";
  const std::string pidFile = folder_ + "/ser2net.pid";
  {
    // The inner scope closes the stream, so the file is complete before ser2net reads it.
    std::ofstream out(config);
    out << "connection: &bench\n  accepter: tcp,127.0.0.1," << port << "\n  connector: serialdev,"
        << device << ",115200n81,local\n";
  }
  pid_ = fork();
  if (pid_ == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 1);
    dup2(null, 2);
    execl(program.c_str(), "ser2net", "-n", "-u", "-c", config.c_str(), "-P", pidFile.c_str(),
          static_cast<char*>(nullptr));
    // Reached only when execl failed; _exit skips the exit handlers copied from the parent.
    _exit(127);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (pid_ > 0 && !Listening(port)) {
    if (std::chrono::steady_clock::now() >= deadline) {
      Stop();
      return std::string();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return pid_ > 0 ? "tcp://127.0.0.1:" + std::to_string(port) : std::string();
}

void Ser2netBridge::Stop() {
  // The guard matters: kill with -1 would signal every process it may.
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  pid_ = -1;
  if (!folder_.empty()) {
    // rmdir takes only an empty folder, so the files go first.
    std::remove((folder_ + "/ser2net.yaml").c_str());
    std::remove((folder_ + "/ser2net.pid").c_str());
    rmdir(folder_.c_str());
    folder_.clear();
  }
}

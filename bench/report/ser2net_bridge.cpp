#include "ser2net_bridge.h"

#include <arpa/inet.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

// A port nothing listens on (for a moment): bound, then released.
int FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    port = ntohs(address.sin_port);
  close(fd);
  return port;
}

bool Listening(int port) {
  std::ifstream table("/proc/net/tcp");
  char wanted[32];
  std::snprintf(wanted, sizeof wanted, "0100007F:%04X", port);
  std::string line;
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state;
    fields >> slot >> local >> remote >> state;
    if (local == wanted && state == "0A") return true;
  }
  return false;
}

std::string Program() {
  for (const char* path : {"/usr/sbin/ser2net", "/usr/bin/ser2net"}) {
    if (access(path, X_OK) == 0) return path;
  }
  return std::string();
}

}  // namespace

Ser2netBridge::~Ser2netBridge() {
  Stop();
}

std::string Ser2netBridge::Start(const std::string& device) {
  Stop();
  const std::string program = Program();
  const int port = FreePort();
  char folderTemplate[] = "/tmp/brakmo-ser2net-XXXXXX";
  if (program.empty() || port == 0 || mkdtemp(folderTemplate) == nullptr) return std::string();
  folder_ = folderTemplate;
  const std::string config = folder_ + "/ser2net.yaml";
  const std::string pidFile = folder_ + "/ser2net.pid";
  {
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
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  pid_ = -1;
  if (!folder_.empty()) {
    std::remove((folder_ + "/ser2net.yaml").c_str());
    std::remove((folder_ + "/ser2net.pid").c_str());
    rmdir(folder_.c_str());
    folder_.clear();
  }
}

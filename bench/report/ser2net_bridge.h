// ser2net in front of a pseudo-terminal's slave, for the network-port run:
// a plain TCP accepter on 127.0.0.1 and a free port, started by Start and
// ended by its process id when the bridge goes.
#pragma once

#include <string>
#include <sys/types.h>

class Ser2netBridge {
 public:
  Ser2netBridge() = default;
  ~Ser2netBridge();
  Ser2netBridge(const Ser2netBridge&) = delete;
  Ser2netBridge& operator=(const Ser2netBridge&) = delete;

  // Starts ser2net for device; returns "tcp://127.0.0.1:PORT" once it
  // listens, "" when it could not be started (ser2net missing, no port).
  std::string Start(const std::string& device);
  void Stop();

 private:
  pid_t pid_ = -1;
  std::string folder_;
};

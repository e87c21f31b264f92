// The harness itself: a program whose first connection to the X server is
// refused, as a resetting server refuses it, is started once more and runs.
#include "x11/x_session.h"

#include <gtest/gtest.h>

#include <QFile>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace x11 {
namespace {

const QString kSocketFolder = QStringLiteral("/tmp/.X11-unix/X");

// A display of a free number whose socket closes the first connection it
// takes, after putting a link to the real display's socket in its own place:
// every later connection reaches the real server.
class RefusingDisplay {
 public:
  RefusingDisplay() {
    const QString real =
        kSocketFolder + qEnvironmentVariable("DISPLAY").section(':', 1).section('.', 0, 0);
    if (!QFile::exists(real)) {
      FWhy = "the display has no socket at " + real.toStdString();
      return;
    }
    FListener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // A number is free when no server holds its lock and its socket path
    // binds (a taken path refuses).
    for (int number = 900; number < 1000 && FListener >= 0 && FPath.empty(); ++number) {
      if (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(number))) continue;
      const std::string path = (kSocketFolder + QString::number(number)).toStdString();
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
      if (bind(FListener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) continue;
      FPath = path;
      FName = QLatin1Char(':') + QString::number(number);
    }
    if (FPath.empty() || listen(FListener, 4) != 0) {
      FWhy = "no display number in 900 ... 999 to listen on";
      return;
    }
    FServer = std::thread([this, real = real.toStdString()] {
      const int first = accept(FListener, nullptr, nullptr);
      if (first < 0) return;
      // The link is in place before the refused program sees its connection end.
      unlink(FPath.c_str());
      if (symlink(real.c_str(), FPath.c_str()) != 0) perror("symlink to the real display");
      close(first);
    });
  }
  ~RefusingDisplay() {
    if (FListener >= 0) shutdown(FListener, SHUT_RDWR);  // ends a waiting accept
    if (FServer.joinable()) FServer.join();
    if (FListener >= 0) close(FListener);
    if (!FPath.empty()) unlink(FPath.c_str());
  }
  RefusingDisplay(const RefusingDisplay&) = delete;
  RefusingDisplay& operator=(const RefusingDisplay&) = delete;

  bool Ready() const { return FWhy.empty(); }
  const std::string& Why() const { return FWhy; }
  const QString& Name() const { return FName; }

 private:
  std::string FPath, FWhy;
  QString FName;
  int FListener = -1;
  std::thread FServer;
};

class HarnessTest : public XSessionTest {};

TEST_F(HarnessTest, AProgramTheDisplayRefusedIsStartedOnceMore) {
  RefusingDisplay display;
  if (!display.Ready()) GTEST_SKIP() << display.Why();
  terminal = std::make_unique<TerminalUnderX>();
  terminal->SetDisplay(display.Name());
  QString why;
  ASSERT_TRUE(terminal->Start(&why)) << why.toStdString();
  EXPECT_EQ(terminal->Starts(), 2);
  // The second program is the one that runs: a key typed reaches the device.
  ASSERT_TRUE(terminal->Type(QStringLiteral("x")));
  EXPECT_EQ(terminal->ReadDevice(1), "x");
}

}  // namespace
}  // namespace x11

// A YMODEM receive chosen from the Transfer menu with the keyboard, its folder
// typed into the folder dialog, with lrzsz's sb at the far end of the line:
// the file arrives byte-identical in the folder typed.
#include "x11/x_session.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cerrno>
#include <random>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace x11 {
namespace {

class TransferMenuTest : public XSessionTest {};

// Moves what the terminal wrote to the far program, and what the program
// wrote to the terminal. The program's standard input and output are pipes,
// as a device's UART carries them: lrzsz flushes a terminal at its end,
// which would lose its last ACK on a pseudo-terminal.
void Relay(int line, QProcess& far) {
  char chunk[4096];
  ssize_t n;
  while ((n = ::read(line, chunk, sizeof chunk)) > 0)
    if (far.state() == QProcess::Running) far.write(chunk, n);
  far.waitForReadyRead(5);
  const QByteArray out = far.readAllStandardOutput();
  qsizetype done = 0;
  while (done < out.size()) {
    const ssize_t put =
        ::write(line, out.constData() + done, static_cast<size_t>(out.size() - done));
    if (put > 0) done += put;
    if (put < 0 && errno != EAGAIN) return;
  }
}

TEST_F(TransferMenuTest, YmodemReceiveFromTheMenuIntoATypedFolder) {
  if (QStandardPaths::findExecutable(QStringLiteral("sb")).isEmpty())
    GTEST_SKIP() << "lrzsz's sb is not installed";
  QTemporaryDir from, into;
  ASSERT_TRUE(from.isValid() && into.isValid());
  std::mt19937 random(7);
  QByteArray bytes(5000, '\0');
  for (char& b : bytes) b = static_cast<char>(random());
  {
    QFile file(from.filePath(QStringLiteral("fw.bin")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
  }

  ASSERT_TRUE(StartTerminal());
  TerminalUnderX& t = *terminal;
  const int line = t.DeviceMaster();
  ASSERT_EQ(::fcntl(line, F_SETFL, ::fcntl(line, F_GETFL) | O_NONBLOCK), 0);

  ASSERT_TRUE(t.Key("alt+t"));
  ASSERT_TRUE(t.WaitForShownWindows(2));
  // From "Send with XMODEM...": the three sends, "Receive with XMODEM...".
  ASSERT_TRUE(t.Key("Down Down Down Down Return"));
  const QString dialog = t.WaitForWindowTitled(QStringLiteral("^Receive with YMODEM$"));
  ASSERT_FALSE(dialog.isEmpty());
  ASSERT_TRUE(t.WaitForKeyboard(dialog));
  ASSERT_TRUE(t.Key("ctrl+a"));
  ASSERT_TRUE(t.Type(into.path()));
  ASSERT_TRUE(t.Key("Return"));
  ASSERT_TRUE(t.WaitForShownWindows(1)) << "the dialog or a box stayed";

  QProcess far;
  far.setWorkingDirectory(from.path());
  far.setStandardErrorFile(from.filePath(QStringLiteral("sb.log")));
  far.start(QStringLiteral("sb"), {QStringLiteral("-q"), QStringLiteral("fw.bin")});
  ASSERT_TRUE(far.waitForStarted(20000));
  const QString arrived = into.filePath(QStringLiteral("fw.bin"));
  const bool ended = WaitUntil(
      [&] {
        Relay(line, far);
        return far.state() == QProcess::NotRunning && QFile::exists(arrived);
      },
      std::chrono::milliseconds(120000));
  if (far.state() != QProcess::NotRunning) {
    far.kill();
    far.waitForFinished(10000);
  }
  ASSERT_TRUE(ended) << "sb: " << far.exitCode();
  EXPECT_EQ(far.exitCode(), 0);
  QFile file(arrived);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), bytes);
  EXPECT_TRUE(t.Running());
}

}  // namespace
}  // namespace x11

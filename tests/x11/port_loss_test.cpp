// A file send interrupted by its device going away, on a real X server: the
// device is one end of a socat cable whose process the test ends and starts
// again at the same link. The send ends with a box saying how far it got,
// and after the port is chosen again from the menu nothing more of the file
// reaches the device: only what is typed.
#include "x11/x_session.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace x11 {
namespace {

class PortLossTest : public XSessionTest {
 protected:
  // A null-modem cable: the terminal's end at device, the test's at far.
  bool StartCable() {
    cable.setProgram(QStringLiteral("socat"));
    cable.setArguments({QStringLiteral("pty,raw,echo=0,link=") + device,
                        QStringLiteral("pty,raw,echo=0,link=") + farLink});
    cable.start();
    if (!cable.waitForStarted(20000)) return false;
    if (!WaitUntil([&] { return QFileInfo::exists(device) && QFileInfo::exists(farLink); }))
      return false;
    far =
        ::open(QFile::encodeName(farLink).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    return far >= 0;
  }
  void EndCable() {
    if (far >= 0) ::close(far);
    far = -1;
    if (cable.state() != QProcess::NotRunning) {
      cable.terminate();
      if (!cable.waitForFinished(10000)) {
        cable.kill();
        cable.waitForFinished(10000);
      }
    }
  }
  void TearDown() override {
    XSessionTest::TearDown();
    EndCable();
  }
  // What reached the far end so far, added to got.
  void ReadFar(std::string* got) {
    char chunk[4096];
    ssize_t n;
    while (far >= 0 && (n = ::read(far, chunk, sizeof chunk)) > 0)
      got->append(chunk, static_cast<size_t>(n));
  }

  QTemporaryDir dir;
  const QString device = dir.filePath(QStringLiteral("ttyBoard"));
  const QString farLink = dir.filePath(QStringLiteral("far"));
  QProcess cable;
  int far = -1;
};

TEST_F(PortLossTest, SendCutByTheDeviceGoingAwayGoesNoFurther) {
  ASSERT_TRUE(dir.isValid());
  const QString firmware = dir.filePath(QStringLiteral("firmware.bin"));
  {
    QFile file(firmware);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(QByteArray(200000, 'F')), 200000);
  }
  ASSERT_TRUE(StartCable());
  ASSERT_TRUE(StartTerminal("COM=COM3\n[PORTS]\nCOM3=" + device.toStdString() + "\n"));
  TerminalUnderX& t = *terminal;

  ASSERT_TRUE(t.Key("alt+s"));
  const QString open = t.WaitForWindowTitled(QStringLiteral("^Open$"));
  ASSERT_FALSE(open.isEmpty());
  ASSERT_TRUE(t.WaitForKeyboard(open));
  ASSERT_TRUE(t.Type(firmware));
  ASSERT_TRUE(t.Key("Return"));

  // Part of the file on its way, then the device goes.
  std::string got;
  ASSERT_TRUE(WaitUntil([&] {
    ReadFar(&got);
    return got.size() >= 10000;
  })) << got.size();
  ASSERT_LT(got.size(), 200000u) << "the send was over before the device could go";
  EndCable();

  const QString box = t.WaitForWindowTitled(QStringLiteral("^Error$"));
  ASSERT_FALSE(box.isEmpty()) << "no box about the send";
  ASSERT_TRUE(t.WaitForKeyboard(box));
  ASSERT_TRUE(t.Key("Return"));
  ASSERT_TRUE(t.WaitForShownWindows(1));

  // The device back at the same path, chosen again: it hears only the keys.
  ASSERT_TRUE(StartCable());
  // Without a window manager nobody hands the keyboard back after a box.
  ASSERT_TRUE(RunTool(QStringLiteral("xdotool"),
                      {QStringLiteral("windowfocus"), QStringLiteral("--sync"), t.Window()}));
  ASSERT_TRUE(t.WaitForKeyboard(t.Window()));
  ASSERT_TRUE(t.Key("alt+c"));
  ASSERT_TRUE(t.WaitForShownWindows(2));
  ASSERT_TRUE(t.Key("Down Down Return"));  // COM3
  ASSERT_TRUE(t.WaitForShownWindows(1));
  ASSERT_TRUE(t.Type("ok"));
  std::string after;
  ASSERT_TRUE(WaitUntil([&] {
    ReadFar(&after);
    return after.size() >= 2;
  }));
  EXPECT_EQ(after.substr(0, 2), "ok") << after.size() << " bytes came after the device came back";
  EXPECT_TRUE(t.Running());
}

}  // namespace
}  // namespace x11

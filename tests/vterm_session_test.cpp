// Recorded sessions of real programs (vim, less, top, dialog on a terminal of
// 80 x 24 with TERM=xterm-256color, tests/data/sessions/record.py) replayed
// into the emulation's screen in blocks of several sizes, and compared row by
// row, and at the cursor, with the screen an independent emulator (pyte,
// tests/support/pyte_screen.py) makes of the same bytes.
#include "screen/VtermScreen.h"
#include "support/recording_host.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

namespace {

constexpr int kRows = 24;
const QString kSessions = QStringLiteral(QT_TESTCASE_SOURCEDIR "/tests/data/sessions/");
const QString kPyte = QStringLiteral(QT_TESTCASE_SOURCEDIR "/tests/support/pyte_screen.py");

// pyte's rows and a last line "cursor ROW COLUMN"; empty when it cannot run.
std::vector<std::string> PyteScreen(const QString& file, bool eightBit) {
  QProcess python;
  QStringList args = {kPyte, file, QString::number(kRows), QString::number(kDefaultColumns)};
  if (eightBit) args << QStringLiteral("--8bit");
  // Debian's own interpreter, which python3-pyte installs into.
  python.start(QStringLiteral("/usr/bin/python3"), args);
  if (!python.waitForFinished(60000) || python.exitCode() != 0) return {};
  std::vector<std::string> lines;
  for (const QByteArray& line : python.readAllStandardOutput().split('\n'))
    lines.push_back(line.toStdString());
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

TEST(VtermSession, RecordedProgramsLeaveTheScreenAnotherEmulatorLeaves) {
  const struct {
    const char* file;
    bool eightBit;  // pyte draws the line-drawing set only when reading 8-bit
  } sessions[] = {
      {"vim.bin", false}, {"less.bin", false}, {"top.bin", false}, {"dialog.bin", true}};
  for (const auto& s : sessions) {
    SCOPED_TRACE(s.file);
    QFile file(kSessions + QLatin1String(s.file));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    ASSERT_GT(bytes.size(), 1000);
    const std::vector<std::string> expected = PyteScreen(file.fileName(), s.eightBit);
    ASSERT_EQ(expected.size(), static_cast<std::size_t>(kRows + 1))
        << "python3-pyte did not give a screen";
    for (const int block : {static_cast<int>(bytes.size()), 4096, 97}) {
      SCOPED_TRACE("blocks of " + std::to_string(block));
      RecordingHost host;
      TVtermScreen screen(host, kRows);
      for (int at = 0; at < bytes.size(); at += block) {
        const int n = std::min(block, static_cast<int>(bytes.size()) - at);
        screen.Feed(reinterpret_cast<const std::uint8_t*>(bytes.constData()) + at,
                    static_cast<std::size_t>(n), 1);
      }
      for (int row = 0; row < kRows; ++row)
        EXPECT_EQ(RowText(screen, row), expected[row]) << "row " << row;
      const TCursor cursor = screen.Cursor();
      EXPECT_EQ("cursor " + std::to_string(cursor.row) + " " + std::to_string(cursor.column),
                expected[kRows]);
    }
  }
}

}  // namespace

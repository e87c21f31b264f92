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

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr int kRows = 24;
const QString kSessions = QStringLiteral(QT_TESTCASE_SOURCEDIR "/tests/data/sessions/");
const QString kPyte = QStringLiteral(QT_TESTCASE_SOURCEDIR "/tests/support/pyte_screen.py");

const QString kVttest = QStringLiteral(QT_TESTCASE_SOURCEDIR "/tests/data/vttest/");

// pyte's rows and a last line "cursor ROW COLUMN", for each cut when given;
// empty when it cannot run.
std::vector<std::string> PyteScreen(const QString& file, bool eightBit,
                                    const QString& cuts = QString()) {
  QProcess python;
  QStringList args = {kPyte, file, QString::number(kRows), QString::number(kDefaultColumns)};
  if (eightBit) args << QStringLiteral("--8bit");
  if (!cuts.isEmpty()) args << QStringLiteral("--cuts") << cuts;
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

// vttest's screens (menus 1, 2, 6 and 8 at 80 x 24, tests/data/vttest/
// record.py) compared with pyte's at each point vttest waited for Return.
// pyte 0.8 gets a few of them wrong itself: the borders of menu 1's first
// four screens (broken where vttest draws them with index and reverse index
// at the margins), and menu 8's insert-mode screens 4, 10 and 11 (its rows
// grow past the right margin). Those are left out of the comparison.
TEST(VtermSession, VttestScreensMatchAnotherEmulators) {
  const struct {
    const char* name;
    std::vector<std::size_t> pyteWrong;  // screens, from 1
  } menus[] = {{"menu1", {1, 2, 3, 4}}, {"menu2", {}}, {"menu6", {}}, {"menu8", {4, 10, 11}}};
  for (const auto& m : menus) {
    const char* menu = m.name;
    SCOPED_TRACE(menu);
    QFile file(kVttest + QLatin1String(menu) + QStringLiteral(".bin"));
    QFile cutsFile(kVttest + QLatin1String(menu) + QStringLiteral(".cuts"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    ASSERT_TRUE(cutsFile.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    std::vector<int> cuts;
    QStringList cutList;
    for (const QByteArray& line : cutsFile.readAll().split('\n')) {
      if (line.isEmpty()) continue;
      cuts.push_back(line.toInt());
      cutList << QString::fromLatin1(line);
    }
    ASSERT_FALSE(cuts.empty());
    const std::vector<std::string> expected =
        PyteScreen(file.fileName(), true, cutList.join(QLatin1Char(',')));
    ASSERT_EQ(expected.size(), cuts.size() * (kRows + 1)) << "python3-pyte did not give screens";
    RecordingHost host;
    TVtermScreen screen(host, kRows);
    int at = 0;
    for (std::size_t k = 0; k < cuts.size(); ++k) {
      SCOPED_TRACE("screen " + std::to_string(k + 1));
      screen.Feed(reinterpret_cast<const std::uint8_t*>(bytes.constData()) + at,
                  static_cast<std::size_t>(cuts[k] - at), 1);
      at = cuts[k];
      if (std::find(m.pyteWrong.begin(), m.pyteWrong.end(), k + 1) != m.pyteWrong.end()) continue;
      const std::size_t first = k * (kRows + 1);
      for (int row = 0; row < kRows; ++row)
        EXPECT_EQ(RowText(screen, row), expected[first + row]) << "row " << row;
      const TCursor cursor = screen.Cursor();
      EXPECT_EQ("cursor " + std::to_string(cursor.row) + " " + std::to_string(cursor.column),
                expected[first + kRows]);
    }
  }
}

}  // namespace

// What the window writes on its own faces reads on a real X server: the
// labels of the find and send-bytes bars below the black screen, and the
// caption of the send button while a send runs. "Reads" is measured on the
// pixels: the contrast between the area's background (its most common
// colour) and the ink that stands out most from it.
#include "x11/x_session.h"

#include "vcl/colors.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <map>
#include <string>

namespace x11 {
namespace {

// WCAG's bar for ordinary text.
constexpr double kReadable = 4.5;
// The status bar's height below the bars and the button panel; the panel's.
constexpr int kStatusBarHeight = 19;
constexpr int kPanelHeight = 33;

double InkContrast(const QImage& window, const QRect& area) {
  std::map<QRgb, int> counts;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) ++counts[window.pixel(x, y) | 0xFF000000u];
  if (counts.empty()) return 0;
  const QRgb background =
      std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
        return a.second < b.second;
      })->first;
  double most = 1;
  for (const auto& [colour, count] : counts)
    most = std::max(most, ContrastRatio(QColor(background), QColor(colour)));
  return most;
}

// The bar shown by chord, right above the status bar, reads in the areas its
// labels take: from the left edge, and from the right one (0: none).
void ExpectBarLabelsRead(TerminalUnderX& t, const QString& chord, const QString& typed,
                         int leftLabel, int rightLabel) {
  const QImage before = t.Grab();
  ASSERT_FALSE(before.isNull());
  ASSERT_TRUE(t.Key(chord));
  if (!typed.isEmpty()) {
    ASSERT_TRUE(t.Type(typed));
  }
  QImage after;
  std::map<int, double> contrast;
  // Typed at once, the result label may still be empty: waited for.
  WaitUntil([&] {
    after = t.Grab();
    if (after.isNull() || after.height() <= before.height()) return false;
    const int bottom = after.height() - kStatusBarHeight - 3;
    const int top = bottom - (after.height() - before.height()) + 5;
    contrast[0] = InkContrast(after, QRect(QPoint(3, top), QPoint(leftLabel, bottom)));
    if (rightLabel > 0)
      contrast[1] = InkContrast(
          after, QRect(QPoint(after.width() - rightLabel, top), QPoint(after.width() - 5, bottom)));
    return std::all_of(contrast.begin(), contrast.end(),
                       [](const auto& c) { return c.second >= kReadable; });
  });
  ASSERT_GT(after.height(), before.height()) << "the bar did not show";
  EXPECT_GE(contrast[0], kReadable) << "the label at the left";
  if (rightLabel > 0) {
    EXPECT_GE(contrast[1], kReadable) << "the label at the right";
  }
  ASSERT_TRUE(t.Key(QStringLiteral("Escape")));
  ASSERT_TRUE(WaitUntil([&] { return t.Grab().height() == before.height(); }));
}

TEST_F(XSessionTest, TheBarsLabelsReadOnTheirFace) {
  ASSERT_TRUE(StartTerminal());
  TerminalUnderX& t = *terminal;
  // "Find:", and "No match" for a word that is nowhere.
  ExpectBarLabelsRead(t, QStringLiteral("ctrl+shift+f"), QStringLiteral("nowhere"), 24, 55);
  // "Send bytes:".
  ExpectBarLabelsRead(t, QStringLiteral("ctrl+shift+h"), QString(), 40, 0);
}

TEST_F(XSessionTest, TheRunningSendsCaptionReads) {
  QTemporaryDir from;
  ASSERT_TRUE(from.isValid());
  // Far more than the line takes before the test ends: the device end is
  // never read, so the send stays running.
  const QString path = from.filePath(QStringLiteral("fw.bin"));
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(QByteArray(1 << 20, 'x')), 1 << 20);
  }
  ASSERT_TRUE(StartTerminal("PANEL=1\n"));
  TerminalUnderX& t = *terminal;
  // The send button as designed, inside its bevel.
  auto button = [](const QImage& window) {
    const int panelTop = window.height() - kStatusBarHeight - kPanelHeight;
    return QRect(356 + 4, panelTop + 4 + 4, 150 - 8, 25 - 8);
  };
  const QImage idle = t.Grab();
  ASSERT_FALSE(idle.isNull());
  ASSERT_TRUE(t.Key(QStringLiteral("alt+s")));
  ASSERT_TRUE(t.WaitForShownWindows(2)) << "no file dialog";
  QString dialog;
  for (const QString& id : t.ShownWindowIds())
    if (id != t.Window()) dialog = id;
  ASSERT_TRUE(t.WaitForKeyboard(dialog));
  ASSERT_TRUE(t.Type(path));
  ASSERT_TRUE(t.Key(QStringLiteral("Return")));
  ASSERT_TRUE(t.WaitForShownWindows(1)) << "the dialog or a box stayed";

  const std::string sent = t.ReadDevice(64);
  ASSERT_GE(sent.size(), 64u) << "the send did not start";
  ASSERT_EQ(sent.find_first_not_of('x'), std::string::npos);

  // Its caption changed from the idle one and reads.
  double contrast = 0;
  EXPECT_TRUE(WaitUntil([&] {
    const QImage window = t.Grab();
    if (window.isNull() || window.copy(button(window)) == idle.copy(button(idle))) return false;
    contrast = InkContrast(window, button(window));
    return contrast >= kReadable;
  })) << contrast;
}

}  // namespace
}  // namespace x11

// The COM menu's device dialog, opened from the keyboard or with the mouse:
// its path field has the keyboard with the port's device selected, so a typed
// pseudo-terminal's path replaces it and Enter opens it; typed keys then reach
// that pseudo-terminal, and a close the way a user closes the program writes
// the new device into [PORTS] and nothing else. A typed path that does not
// open leaves the file as it was.
#include "x11/x_session.h"

#include <gtest/gtest.h>

#include <string>

namespace x11 {
namespace {

struct OpenCase {
  const char* name;
  bool mouse;
};

void PrintTo(const OpenCase& c, std::ostream* os) {
  *os << c.name;
}

class DevicePickerTest : public XSessionTest, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(DevicePickerTest, TypedPseudoTerminalTakesTheKeysAndIsSavedAtClose) {
  PtyPair chosen;
  ASSERT_FALSE(chosen.slavePath.empty());
  ASSERT_TRUE(StartTerminal());
  TerminalUnderX& t = *terminal;
  const std::string before = t.SettingsFile().toStdString();

  if (GetParam().mouse) {
    ASSERT_TRUE(t.Click({16, 8}));  // the menu bar's first title, COM
    ASSERT_TRUE(t.WaitForShownWindows(2));
    QString menu;
    for (const QString& id : t.ShownWindowIds())
      if (id != t.Window()) menu = id;
    const QRect box = t.Geometry(menu);
    ASSERT_FALSE(box.isEmpty()) << "no open menu";
    ASSERT_TRUE(t.ClickIn(menu, {box.width() / 2, box.height() - 8}));  // its last item
  } else {
    ASSERT_TRUE(t.Key("alt+c"));
    ASSERT_TRUE(t.WaitForShownWindows(2));
    ASSERT_TRUE(t.Key("Up Return"));  // up from the first item wraps to the last
  }
  const QString dialog = t.WaitForWindowTitled(QStringLiteral("^Device for COM2$"));
  ASSERT_FALSE(dialog.isEmpty());
  ASSERT_TRUE(t.WaitForKeyboard(dialog));

  // No click into the field first: it has the keyboard, its text selected.
  ASSERT_TRUE(t.Type(QString::fromStdString(chosen.slavePath)));
  ASSERT_TRUE(t.Key("Return"));
  ASSERT_TRUE(t.WaitForShownWindows(1)) << "the dialog or an error box stayed";

  ASSERT_TRUE(t.Type("ok"));
  EXPECT_EQ(chosen.Read(2), "ok");

  ASSERT_TRUE(t.Close()) << t.Output().toStdString();
  std::string expected = before;
  const std::string old = "COM2=";
  const auto at = expected.find(old);
  ASSERT_NE(at, std::string::npos) << before;
  expected.replace(at + old.size(), expected.find('\n', at) - at - old.size(), chosen.slavePath);
  EXPECT_EQ(t.SettingsFile().toStdString(), expected);
  terminal.reset();
}

INSTANTIATE_TEST_SUITE_P(Opened, DevicePickerTest,
                         ::testing::Values(OpenCase{"FromTheKeyboard", false},
                                           OpenCase{"WithTheMouse", true}),
                         [](const ::testing::TestParamInfo<OpenCase>& info) {
                           return std::string(info.param.name);
                         });

// The box says the device cannot be opened; the next start must still find
// the device that worked.
TEST_F(XSessionTest, ARefusedDeviceIsNotSavedAtClose) {
  ASSERT_TRUE(StartTerminal());
  TerminalUnderX& t = *terminal;
  const QString before = t.SettingsFile();
  ASSERT_TRUE(t.Key("alt+c"));
  ASSERT_TRUE(t.WaitForShownWindows(2));
  ASSERT_TRUE(t.Key("Up Return"));
  const QString dialog = t.WaitForWindowTitled(QStringLiteral("^Device for COM2$"));
  ASSERT_FALSE(dialog.isEmpty());
  ASSERT_TRUE(t.WaitForKeyboard(dialog));
  ASSERT_TRUE(t.Type(QStringLiteral("/nonexistent/ttyUSB9")));
  ASSERT_TRUE(t.Key("Return"));
  const QString box = t.WaitForWindowTitled(QStringLiteral("^Error$"));
  ASSERT_FALSE(box.isEmpty()) << "no error box";
  ASSERT_TRUE(t.WaitForKeyboard(box));
  ASSERT_TRUE(t.Key("Return"));
  ASSERT_TRUE(t.WaitForShownWindows(1));
  ASSERT_TRUE(t.Close()) << t.Output().toStdString();
  EXPECT_EQ(t.SettingsFile().toStdString(), before.toStdString());
  terminal.reset();
}

}  // namespace
}  // namespace x11

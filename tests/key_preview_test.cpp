// Key preview: the translation of a stroke into a virtual-key code and a
// Windows-1252 byte, and the filter that gives the form every key first.
#include "vcl/key_preview.h"
#include "vcl/speed_button.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QTest>
#include <QWidget>

#include <vector>

namespace {

// Checks TKeyPreview at two levels. The table test hands ready-made key events to the static
// VirtualKey and CharOf and compares their results. The fixture tests show a real window, send it
// keys through QTest, and record what the handlers receive as Stroke entries in order of arrival.
// Where a key should or should not travel on, a test also looks at the control itself: its text,
// the focus, the button's clicks or a count of presses.
TEST(KeyTranslation, StrokesToVirtualKeysAndBytes) {
  struct Case {
    const char* name;
    int key;
    Qt::KeyboardModifiers mods;
    QString text;
    unsigned short vk;
    // An int, so that -1 stays distinct from the bytes 0x80 to 0xFF.
    int byte;  // -1: no character
  };
  // Some rows carry text that disagrees with the expected byte. Ctrl+Shift+A and Ctrl+Z have no
  // text, so their control codes must come from the key: 'A' is 0x41 and its low five bits give
  // 0x01, 'Z' is 0x5A and gives 0x1A. Delete and Alt+F do have text, yet must yield no character.
  // The euro sign, U+20AC, is 0x80 in Windows-1252.
  const Case cases[] = {
      {"Enter", Qt::Key_Return, Qt::NoModifier, "\r", VK_RETURN, 0x0D},
      {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, "\r", VK_RETURN, 0x0D},
      {"Backspace", Qt::Key_Backspace, Qt::NoModifier, "\b", VK_BACK, 0x08},
      {"Escape", Qt::Key_Escape, Qt::NoModifier, "\x1b", VK_ESCAPE, 0x1B},
      {"Tab", Qt::Key_Tab, Qt::NoModifier, "\t", VK_TAB, 0x09},
      {"Ctrl+C", Qt::Key_C, Qt::ControlModifier, "\x03", 'C', 0x03},
      {"Ctrl+Shift+A", Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier, "", 'A', 0x01},
      {"Ctrl+Z", Qt::Key_Z, Qt::ControlModifier, "", 'Z', 0x1A},
      {"a", Qt::Key_A, Qt::NoModifier, "a", 'A', 'a'},
      {"A", Qt::Key_A, Qt::ShiftModifier, "A", 'A', 'A'},
      {"7", Qt::Key_7, Qt::NoModifier, "7", '7', '7'},
      {"space", Qt::Key_Space, Qt::NoModifier, " ", 0x20, ' '},
      {"e acute", Qt::Key_Eacute, Qt::NoModifier, QString(QChar(0xE9)), 0, 0xE9},
      {"euro", Qt::Key_currency, Qt::NoModifier, QString(QChar(0x20AC)), 0, 0x80},
      {"no byte", Qt::Key_unknown, Qt::NoModifier, QString(QChar(0x4E2D)), 0, -1},
      {"Down", Qt::Key_Down, Qt::NoModifier, "", VK_DOWN, -1},
      {"Left", Qt::Key_Left, Qt::NoModifier, "", VK_LEFT, -1},
      {"F1", Qt::Key_F1, Qt::NoModifier, "", 0x70, -1},
      {"Delete", Qt::Key_Delete, Qt::NoModifier, "\x7f", 0x2E, -1},
      {"Alt+F", Qt::Key_F, Qt::AltModifier, "f", 'F', -1},
      {"Shift alone", Qt::Key_Shift, Qt::ShiftModifier, "", 0x10, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QKeyEvent event(QEvent::KeyPress, c.key, c.mods, c.text);
    EXPECT_EQ(TKeyPreview::VirtualKey(event), c.vk);
    EXPECT_EQ(TKeyPreview::CharOf(event), c.byte);
  }
}

// One handler call. The value is a virtual-key code for 'D' and 'U' but a byte for 'P', whose
// shift is recorded as 0 because OnKeyPress receives no shift state.
struct Stroke {
  char kind;  // 'D' down, 'P' press, 'U' up
  int value;
  TShiftState shift;
  bool operator==(const Stroke& o) const {
    return kind == o.kind && value == o.value && shift == o.shift;
  }
};

// Lets GoogleTest print a failed comparison as readable entries, with value 65 of kind 'D'
// starting "D:65/", instead of raw object bytes.
std::ostream& operator<<(std::ostream& os, const Stroke& s) {
  return os << s.kind << ':' << s.value << '/' << s.shift;
}

class KeyPreviewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window.resize(300, 100);
    edit = new QLineEdit(&window);  // owned by window
    edit->setGeometry(0, 50, 200, 20);
    other = new QLineEdit(&window);
    other->setGeometry(0, 75, 200, 20);
    button = new TSpeedButton(&window, 0, 0, 60, 25, "&Hex");
    button->OnClick = [this] { ++clicks; };
    preview = new TKeyPreview(&window);
    // The key comes by reference, and this recorder leaves it unchanged, so the stroke carries on
    // to OnKeyPress.
    preview->OnKeyDown = [this](unsigned short& key, TShiftState shift) {
      strokes.push_back({'D', key, shift});
    };
    preview->OnKeyPress = [this](char& key) {
      // Where char is signed, the byte 0x80 would be recorded as -128 without the cast.
      strokes.push_back({'P', static_cast<unsigned char>(key), 0});
    };
    preview->OnKeyUp = [this](unsigned short& key, TShiftState shift) {
      strokes.push_back({'U', key, shift});
    };
    window.show();
    window.activateWindow();
    // Focus counts only in the active window, so activation has to come before setFocus; a failure
    // here skips the test body.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    edit->setFocus();
    QApplication::processEvents();
  }

  QWidget window;
  QLineEdit* edit;
  QLineEdit* other;
  TSpeedButton* button;
  TKeyPreview* preview;
  std::vector<Stroke> strokes;
  int clicks = 0;
};

TEST_F(KeyPreviewTest, FormSeesKeysFirstAndTakesCharacters) {
  QTest::keyClick(edit, Qt::Key_A);
  QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);
  QTest::keyClick(edit, Qt::Key_Down);
  // QTest sends the modifier as strokes of its own around the key, hence two downs and two ups for
  // Ctrl+C. Ctrl's own down already reports ssCtrl, while its up reports 0.
  const std::vector<Stroke> expected = {
      {'D', 'A', 0},       {'P', 'a', 0},      {'U', 'A', 0},   // a
      {'D', 0x11, ssCtrl}, {'D', 'C', ssCtrl}, {'P', 0x03, 0},  // Ctrl+C
      {'U', 'C', ssCtrl},  {'U', 0x11, 0},                      //
      {'D', VK_DOWN, 0},   {'U', VK_DOWN, 0},                   // Down
  };
  EXPECT_EQ(strokes, expected);
  EXPECT_TRUE(edit->text().isEmpty()) << "consumed before the control saw it";
}

// A key OnKeyDown takes makes no character and goes no further.
TEST_F(KeyPreviewTest, AKeyTakenOnKeyDownMakesNoCharacter) {
  // This replaces the recorder from SetUp, so it has to store the stroke itself.
  preview->OnKeyDown = [this](unsigned short& key, TShiftState shift) {
    strokes.push_back({'D', key, shift});
    // Zeroing the key through the reference is how a handler takes it. The W that follows shows
    // that only this one stroke was stopped.
    if (key == 'V') key = 0;
  };
  QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
  QTest::keyClick(edit, Qt::Key_W);
  std::vector<int> bytes;
  for (const Stroke& s : strokes)
    if (s.kind == 'P') bytes.push_back(s.value);
  EXPECT_EQ(bytes, (std::vector<int>{'w'}));
  EXPECT_TRUE(edit->text().isEmpty());
}

// The second field gives Tab somewhere to go, so focus staying on the first means something.
TEST_F(KeyPreviewTest, TabSpaceAndEnterStayWithTheForm) {
  QTest::keyClick(edit, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), edit) << "Tab did not move the focus";
  QTest::keyClick(edit, Qt::Key_Space);
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(clicks, 0);
  std::vector<int> bytes;
  for (const Stroke& s : strokes)
    if (s.kind == 'P') bytes.push_back(s.value);
  EXPECT_EQ(bytes, (std::vector<int>{0x09, ' ', 0x0D}));
}

// Counts the key presses that reach a control.
class PressCounter : public QObject {
 public:
  int presses = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    presses += event->type() == QEvent::KeyPress;
    // Returning false lets the event continue, so counting does not change what the control
    // receives.
    return false;
  }
};

TEST_F(KeyPreviewTest, AltKeysGoOnToTheMenuAndAreReportedOnce) {
  PressCounter counter;
  edit->installEventFilter(&counter);
  QTest::keyClick(edit, Qt::Key_A);
  EXPECT_EQ(counter.presses, 0) << "a character is consumed";

  strokes.clear();
  QTest::keyClick(edit, Qt::Key_J, Qt::AltModifier);
  // The counter was still 0 after the plain A, so it needs no reset: one press is Alt itself, the
  // other J.
  EXPECT_EQ(counter.presses, 2) << "Alt and Alt+J reach the control";
  int downs = 0, presses = 0;
  for (const Stroke& s : strokes) {
    // Alt's own down has another value and is left out; a repeated report of J would make this 2.
    downs += s.kind == 'D' && s.value == 'J';
    presses += s.kind == 'P';
  }
  EXPECT_EQ(downs, 1);
  EXPECT_EQ(presses, 0);

  // A control that ignores the key passes it on to its parent: still one report.
  strokes.clear();
  QTest::keyClick(button, Qt::Key_J, Qt::AltModifier);
  downs = 0;
  for (const Stroke& s : strokes) downs += s.kind == 'D' && s.value == 'J';
  EXPECT_EQ(downs, 1) << "seen once although it travelled through two widgets";

  // A mnemonic still reaches its button (which clicks after its animation).
  QTest::keyClick(edit, Qt::Key_H, Qt::AltModifier);
  EXPECT_TRUE(QTest::qWaitFor([&] { return clicks == 1; }, 10000));
}

// While the menu bar has the keyboard, its keys are the menu's: Escape must
// not reach the port, nor the arrows the cursor.
TEST_F(KeyPreviewTest, KeysForTheMenuBarInKeyboardModeAreLeftToIt) {
  auto* bar = new QMenuBar(&window);  // owned by window
  bar->addMenu(QStringLiteral("&COM"))->addAction(QStringLiteral("COM&1"));
  bar->show();
  bar->setFocus();
  QApplication::processEvents();
  PressCounter counter;
  bar->installEventFilter(&counter);

  for (Qt::Key key : {Qt::Key_Right, Qt::Key_Down, Qt::Key_Escape}) QTest::keyClick(bar, key);

  // Read together with the count below: the handlers saw no down, character or up, yet all three
  // presses arrived at the bar.
  EXPECT_TRUE(strokes.empty());
  EXPECT_EQ(counter.presses, 3);
}

// The second window has no preview of its own, so its field must receive the character as if none
// existed.
TEST_F(KeyPreviewTest, KeysOfOtherWindowsAreNotSeen) {
  QWidget stranger;
  auto* field = new QLineEdit(&stranger);  // owned by stranger
  stranger.show();
  QTest::keyClick(field, Qt::Key_X);
  EXPECT_TRUE(strokes.empty());
  EXPECT_EQ(field->text(), QStringLiteral("x"));
}

}  // namespace

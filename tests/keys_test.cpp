// Keys typed into the window: bytes to the port, local echo, the down arrow.
#include "support/form_fixture.h"
#include "support/paint_counter.h"
#include "support/pty.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTest>
#include <QWindow>

#include <deque>
#include <string>
#include <vector>

namespace {

class KeysTest : public FormFixture {
 protected:
  TMainForm& CreateShown() {
    TMainForm& f = Create();
    f.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&f));
    QCoreApplication::processEvents();
    return f;
  }

  static void ClearScreen(TMainForm& f) {
    for (auto& cell : f.FTextScreen.FCells) cell = kBlankCell;
    f.FTextScreen.FCursor = 0;
  }
};

// Control characters and a Windows-1252 character travel through the key
// preview and the real port unchanged, without line-end conversion.
TEST_F(KeysTest, TypedBytesReachARealPseudoTerminalUnchanged) {
  PtyPair pty;
  ASSERT_FALSE(pty.slavePath.empty());
  WriteSettings("[SETTINGS]\nCOM=COM3\n[PORTS]\nCOM3=" + pty.slavePath + "\n");
  TMainForm& f = CreateShown();
  ASSERT_TRUE(f.FPort->IsOpen()) << pty.slavePath;

  QTest::keyClick(&f, Qt::Key_A);
  QTest::keyClick(&f, Qt::Key_Return);
  QTest::keyClick(&f, Qt::Key_Backspace);
  QTest::keyClick(&f, Qt::Key_Escape);
  QTest::keyClick(&f, Qt::Key_C, Qt::ControlModifier);
  QTest::sendKeyEvent(QTest::Click, &f, static_cast<Qt::Key>(0x20AC), QString(QChar(0x20AC)),
                      Qt::NoModifier);

  const std::string expected = "a\r\b\x1b\x03\x80";
  EXPECT_EQ(pty.Read(expected.size()), expected);
  EXPECT_TRUE(f.FTextScreen.FCells[0] == kBlankCell) << "echo is off";
}

TEST_F(KeysTest, EchoShowsTypedCharactersInTheLocalColourOpenOrClosed) {
  struct Case {
    const char* name;
    int echo, hex;
    bool open;
    const char* sent;
    std::uint16_t cell0;
    bool repainted;
  };
  const Case cases[] = {
      {"echo off", 0, 0, true, "a", kBlankCell, false},
      {"echo on", 1, 0, true, "a", 'a', true},
      {"echo on, hex on: no digit pair", 1, 1, true, "a", 'a', true},
      {"echo on, port closed", 1, 0, false, "", 'a', true},
      {"echo off, port closed", 0, 0, false, "", kBlankCell, false},
  };
  TMainForm& f = CreateShown();
  f.Timer1.stop();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.open) f.FPort->Close();
    ASSERT_EQ(f.FPort->IsOpen() != 0, c.open);
    ClearScreen(f);
    com2->written.clear();
    f.FEcho = c.echo;
    f.FHex = c.hex;
    PaintCounter paints(f.ClientArea);

    char key = 'a';
    f.FormKeyPress(&f, key);

    EXPECT_EQ(key, 'a');
    EXPECT_EQ(std::string(com2->written.begin(), com2->written.end()), c.sent);
    EXPECT_EQ(f.FTextScreen.FCells[0], c.cell0);
    EXPECT_EQ(f.FTextScreen.FCells[1], kBlankCell);
    EXPECT_EQ(paints.count > 0, c.repainted);
  }
}

// A key the port does not take sounds the default beep; one that is not
// written because the port is closed does not.
TEST_F(KeysTest, AKeyThatCannotBeWrittenBeeps) {
  struct Case {
    const char* name;
    bool vanished, closed;
    std::deque<DWORD> accepts;
    const char* sent;
    bool beeps;
  };
  const Case cases[] = {
      {"written", false, false, {}, "a", false},
      {"device gone", true, false, {}, "", true},
      {"the line took nothing in time", false, false, {0}, "", true},
      {"port closed", false, true, {}, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TMainForm& f = Recreate();
    f.Timer1.stop();
    if (c.closed) f.FPort->Close();
    com2->vanished = c.vanished;
    com2->writeAccepts = c.accepts;
    com2->written.clear();
    ui.Clear();

    char key = 'a';
    f.FormKeyPress(&f, key);

    EXPECT_EQ(std::string(com2->written.begin(), com2->written.end()), c.sent);
    EXPECT_EQ(ui.beeps, c.beeps ? std::vector<UINT>{0xFFFFFFFF} : std::vector<UINT>{});
  }
}

// The echo of Enter (and of the keypad's Enter) is a new line in every mode:
// the next typed line starts below, never over the last. Ctrl+M is a control
// code like the others and echoes as a CR.
TEST_F(KeysTest, EchoOfEnterIsANewLine) {
  struct Case {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    int hex;
    int startRow, startCol;
    int endCursor;
    bool scrolls;
  };
  TMainForm& f = CreateShown();
  f.Timer1.stop();
  f.FEcho = 1;
  const int last = f.FLines - 1;
  const Case cases[] = {
      {"Enter mid-screen", Qt::Key_Return, Qt::NoModifier, 0, 5, 10, 6 * kDefaultColumns, false},
      {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, 0, 5, 10, 6 * kDefaultColumns, false},
      {"Enter in hex mode: no dots", Qt::Key_Return, Qt::NoModifier, 1, 5, 10, 6 * kDefaultColumns,
       false},
      {"Enter on the last row", Qt::Key_Return, Qt::NoModifier, 0, last, 7, last * kDefaultColumns,
       true},
      {"Enter below the last row", Qt::Key_Return, Qt::NoModifier, 0, last + 1, 0,
       last * kDefaultColumns, true},
      {"Ctrl+M", Qt::Key_M, Qt::ControlModifier, 0, 5, 10, 5 * kDefaultColumns, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearScreen(f);
    f.FHex = c.hex;
    f.FTextScreen.FCells[kDefaultColumns] = 'X';  // row 1, column 0: shows a scroll
    f.FTextScreen.FCursor = c.startRow * kDefaultColumns + c.startCol;
    com2->written.clear();

    QTest::keyClick(&f, c.key, c.mods);

    EXPECT_EQ(f.FTextScreen.FCursor, c.endCursor);
    EXPECT_EQ(f.FTextScreen.FCells[0] == 'X', c.scrolls);
    EXPECT_EQ(std::string(com2->written.begin(), com2->written.end()), "\r");
    for (int i = 2 * kDefaultColumns; i < f.FLines * kDefaultColumns; ++i)
      ASSERT_EQ(f.FTextScreen.FCells[i], kBlankCell) << "cell " << i << " was written";
  }
}

// The down arrow moves to the first column of the next row, scrolling on the
// last row, whatever the shift state; other keys without a character do
// nothing. None of them sends anything.
TEST_F(KeysTest, DownArrowMovesToNextRowStartAndOtherKeysDoNothing) {
  struct Case {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    int startRow, startCol;
    int endRow;  // -1: the cursor stays
    bool scrolls;
  };
  TMainForm& f = CreateShown();
  f.Timer1.stop();
  const int last = f.FLines - 1;
  const Case cases[] = {
      {"down on row 5", Qt::Key_Down, Qt::NoModifier, 5, 10, 6, false},
      {"shift+down", Qt::Key_Down, Qt::ShiftModifier, 0, 3, 1, false},
      {"ctrl+down", Qt::Key_Down, Qt::ControlModifier, 2, 79, 3, false},
      {"down on the last row", Qt::Key_Down, Qt::NoModifier, last, 7, last, true},
      {"left", Qt::Key_Left, Qt::NoModifier, 5, 10, -1, false},
      {"up", Qt::Key_Up, Qt::NoModifier, 5, 10, -1, false},
      {"F1", Qt::Key_F1, Qt::NoModifier, 5, 10, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearScreen(f);
    f.FTextScreen.FCells[kDefaultColumns] = 'X';  // row 1, column 0: shows a scroll
    f.FTextScreen.FCursor = c.startRow * kDefaultColumns + c.startCol;
    com2->written.clear();

    QTest::keyClick(&f, c.key, c.mods);

    const int expected =
        c.endRow < 0 ? c.startRow * kDefaultColumns + c.startCol : c.endRow * kDefaultColumns;
    EXPECT_EQ(f.FTextScreen.FCursor, expected);
    EXPECT_EQ(f.FTextScreen.FCells[0] == 'X', c.scrolls);
    EXPECT_EQ(f.FTextScreen.FCells[kDefaultColumns] == 'X', !c.scrolls);
    EXPECT_TRUE(com2->written.empty());
  }
}

// However a menu was opened and closed, the keys go back to the port; while
// it is open they are the menu's. Events go through the window, so Qt routes
// them to the focus widget or the open menu as it does for real input.
TEST_F(KeysTest, KeysReturnToThePortWhenAMenuCloses) {
  struct Case {
    const char* name;
    std::vector<const char*> steps;  // key names, "click COM", "click screen"
  };
  const Case cases[] = {
      {"Alt+B, Down, Return", {"alt+b", "Down", "Return"}},
      {"Alt+C, Escape, Escape", {"alt+c", "Escape", "Escape"}},
      {"Alt+C, click on the screen", {"alt+c", "click screen"}},
      {"Alt, Escape", {"alt", "Escape"}},
      {"mouse, Escape", {"click COM", "Escape"}},
  };
  TMainForm& f = Create();
  f.show();
  f.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
  f.Timer1.stop();
  QWindow* window = f.windowHandle();
  const QPoint com =
      f.MainMenu1->mapTo(&f, f.MainMenu1->actionGeometry(f.COM1->menuAction()).center());
  const QPoint screen = f.ClientArea->mapTo(&f, f.ClientArea->rect().center());

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    com2->written.clear();
    for (const std::string step : c.steps) {
      if (step == "alt+b") QTest::keyClick(window, Qt::Key_B, Qt::AltModifier);
      if (step == "alt+c") QTest::keyClick(window, Qt::Key_C, Qt::AltModifier);
      if (step == "alt") QTest::keyClick(window, Qt::Key_Alt, Qt::AltModifier);
      if (step == "Down") QTest::keyClick(window, Qt::Key_Down);
      if (step == "Return") QTest::keyClick(window, Qt::Key_Return);
      if (step == "Escape") QTest::keyClick(window, Qt::Key_Escape);
      if (step == "click COM") QTest::mouseClick(window, Qt::LeftButton, {}, com);
      if (step == "click screen") QTest::mouseClick(window, Qt::LeftButton, {}, screen);
      QCoreApplication::processEvents();
    }
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_TRUE(f.ClientArea->hasFocus()) << "the screen holds the keyboard again";
    // Mnemonics of the menu bar: a bar that kept the keys would take them.
    for (Qt::Key key : {Qt::Key_S, Qt::Key_C, Qt::Key_B}) QTest::keyClick(window, key);
    EXPECT_EQ(std::string(com2->written.begin(), com2->written.end()), "scb")
        << "nothing typed while the menu was open reaches the port";
  }
}

}  // namespace

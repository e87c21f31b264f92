// The window in the terminal emulation mode (ANSI=2): the View menu's modes
// switched live and saved at close, replies and keys to the port, echo, the
// hex view, the kept rows and the alternate screen, copy, bracketed paste,
// mouse reports beside Shift selection, the caret, the bell, and what is
// painted.
#include "support/form_fixture.h"
#include "support/recording_host.h"
#include "support/steady_caret.h"

#include "screen/ColorTable.h"
#include "screen/VtermScreen.h"
#include "win32/caret_state.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QPaintEvent>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>

#include <string>
#include <vector>

namespace {

// The regions of the paint events a widget receives.
class PaintRegions : public QObject {
 public:
  explicit PaintRegions(QWidget* widget) { widget->installEventFilter(this); }
  std::vector<QRegion> regions;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint)
      regions.push_back(static_cast<QPaintEvent*>(event)->region());
    return false;
  }
};

class EmulationTest : public FormFixture {
 protected:
  // A shown, active window in the emulation, its timer stopped.
  TMainForm& Emulating(const std::string& more = std::string()) {
    WriteSettings("[SETTINGS]\nANSI=2\nCTSCTRL=0\nLINES=24\n" + more);
    TMainForm& f = Create();
    f.Timer1.stop();
    f.show();
    f.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&f));
    EXPECT_NE(f.FView.FVtermScreen, nullptr);
    return f;
  }

  void Receive(TMainForm& f, const std::string& bytes) {
    com2->Deliver(bytes);
    f.Timer1Timer(&f);
  }

  std::string Written() {
    std::string written(com2->written.begin(), com2->written.end());
    com2->written.clear();
    return written;
  }

  static std::string ShownRow(const TMainForm& f, int row) {
    TCell live[kMaxColumns];
    int width = 0;
    const TCell* cells = f.FView.ViewRow(row, live, &width);
    return CellsText(cells, width);
  }

  static std::string Settings(const QTemporaryDir& dir) {
    QFile file(dir.filePath("vellix.ini"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
  }

  SteadyCaret steady;
};

TEST_F(EmulationTest, TheViewMenuSwitchesModesLiveAndAChangedModeIsSavedAtClose) {
  WriteSettings("[SETTINGS]\nCTSCTRL=0\nLINES=3\n");
  TMainForm& f = Create();
  f.Timer1.stop();
  const auto checked = [&] {
    return std::vector<bool>{f.ViewMenu->PlainText1->isChecked(),
                             f.ViewMenu->AnsiCursor1->isChecked(),
                             f.ViewMenu->TerminalEmulation1->isChecked()};
  };
  EXPECT_EQ(checked(), (std::vector<bool>{true, false, false}));
  // The panel, Hex, Echo, a separator, the modes, a separator, "Timestamps",
  // "Classic colours", a separator, the three zoom items and "Reset size", a
  // separator, the plot's three items.
  EXPECT_EQ(f.ViewMenu->View1->actions().size(), 19);
  EXPECT_EQ(f.ViewMenu->TerminalEmulation1->text(), "Terminal emulation (xterm)");

  Receive(f, "kept\r\nshown\r\n\r\nlast");
  ASSERT_EQ(f.FView.FScrollback.Count(), 1);
  f.ViewMenu->TerminalEmulation1->trigger();
  EXPECT_EQ(f.FAnsi, 2);
  EXPECT_EQ(checked(), (std::vector<bool>{false, false, true}));
  EXPECT_EQ(f.FStatusText.toStdString(), "COM2/115200 enabled / xterm");
  EXPECT_EQ(ShownRow(f, 0), "") << "switching clears the screen";
  EXPECT_EQ(f.FView.FScrollback.Count(), 1) << "and keeps the kept rows";
  Receive(f, "\x1b[1mnow\x1b[0m");
  EXPECT_EQ(ShownRow(f, 0), "now");

  f.ViewMenu->AnsiCursor1->trigger();
  EXPECT_EQ(checked(), (std::vector<bool>{false, true, false}));
  EXPECT_EQ(f.FView.FVtermScreen, nullptr);
  EXPECT_EQ(f.FStatusText.toStdString(), "COM2/115200 enabled / Ansi");
  f.ViewMenu->TerminalEmulation1->trigger();
  CloseForm();
  EXPECT_NE(Settings(dir).find("ANSI=2"), std::string::npos) << Settings(dir);

  // The next start is in the emulation; going back to plain text is saved too.
  TMainForm& again = Create();
  EXPECT_NE(again.FView.FVtermScreen, nullptr);
  EXPECT_TRUE(again.ViewMenu->TerminalEmulation1->isChecked());
  again.ViewMenu->PlainText1->trigger();
  CloseForm();
  EXPECT_NE(Settings(dir).find("ANSI=0"), std::string::npos) << Settings(dir);
}

TEST_F(EmulationTest, RepliesGoToThePortAfterTheBlockThatAsked) {
  TMainForm& f = Emulating();
  Receive(f, "\x1b[5;10H\x1b[6n\x1b[c");
  EXPECT_EQ(Written(), "\x1b[5;10R\x1b[?62;6;22c");
}

// Through the key preview: the emulator's sequences, Backspace as DEL,
// characters as UTF-8, control codes as before.
TEST_F(EmulationTest, KeysAreEncodedByTheEmulator) {
  TMainForm& f = Emulating();
  QWindow* window = f.windowHandle();
  const struct {
    const char* mode;
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    QString text;
    std::string sent;
  } cases[] = {
      {"", Qt::Key_Up, Qt::NoModifier, QString(), "\x1b[A"},
      {"", Qt::Key_Home, Qt::NoModifier, QString(), "\x1b[H"},
      {"", Qt::Key_PageUp, Qt::NoModifier, QString(), "\x1b[5~"},
      {"", Qt::Key_F5, Qt::NoModifier, QString(), "\x1b[15~"},
      {"", Qt::Key_Backspace, Qt::NoModifier, QString(), "\x7f"},
      {"", Qt::Key_Return, Qt::NoModifier, QString(), "\r"},
      {"", Qt::Key_Tab, Qt::NoModifier, QString(), "\t"},
      {"", Qt::Key_Escape, Qt::NoModifier, QString(), "\x1b"},
      {"", Qt::Key_C, Qt::ControlModifier, QString(), "\x03"},
      {"", Qt::Key_A, Qt::NoModifier, QStringLiteral("a"), "a"},
      {"", static_cast<Qt::Key>(0xE9), Qt::NoModifier, QString(QChar(0xE9)), "\xc3\xa9"},
      {"", static_cast<Qt::Key>(0x142), Qt::NoModifier, QString(QChar(0x142)), "\xc5\x82"},
      {"\x1b[?1h", Qt::Key_Up, Qt::NoModifier, QString(), "\x1bOA"},
      {"\x1b[?1h", Qt::Key_Home, Qt::NoModifier, QString(), "\x1bOH"},
      // Alt sends ESC and the key's character; F10 is the program's.
      {"", Qt::Key_B, Qt::AltModifier, QStringLiteral("b"),
       "\x1b"
       "b"},
      {"", Qt::Key_B, Qt::AltModifier | Qt::ShiftModifier, QStringLiteral("B"),
       "\x1b"
       "B"},
      {"", Qt::Key_1, Qt::AltModifier, QStringLiteral("1"),
       "\x1b"
       "1"},
      {"", Qt::Key_Period, Qt::AltModifier, QStringLiteral("."), "\x1b."},
      {"", Qt::Key_B, Qt::AltModifier | Qt::ControlModifier, QString(), "\x1b\x02"},
      {"", Qt::Key_F10, Qt::NoModifier, QString(), "\x1b[21~"},
      // xterm's controls of Ctrl with a digit, Space and /.
      {"", Qt::Key_Space, Qt::ControlModifier, QStringLiteral(" "), std::string(1, '\0')},
      {"", Qt::Key_Slash, Qt::ControlModifier, QStringLiteral("/"), "\x1f"},
      {"", Qt::Key_2, Qt::ControlModifier, QStringLiteral("2"), std::string(1, '\0')},
      {"", Qt::Key_3, Qt::ControlModifier, QStringLiteral("3"), "\x1b"},
      {"", Qt::Key_6, Qt::ControlModifier, QStringLiteral("6"), "\x1e"},
      {"", Qt::Key_8, Qt::ControlModifier, QStringLiteral("8"), "\x7f"},
      // The keypad's Enter in application keypad mode, and out of it.
      {"\x1b=", Qt::Key_Enter, Qt::KeypadModifier, QStringLiteral("\r"), "\x1bOM"},
      {"\x1b>", Qt::Key_Enter, Qt::KeypadModifier, QStringLiteral("\r"), "\r"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sent);
    if (*c.mode) Receive(f, c.mode);
    Written();
    com2->writeSizes.clear();
    QTest::sendKeyEvent(QTest::Click, window, c.key, c.text, c.mods);
    EXPECT_EQ(Written(), c.sent);
    EXPECT_EQ(com2->writeSizes, std::vector<DWORD>{static_cast<DWORD>(c.sent.size())})
        << "a key's bytes in one write";
  }
  EXPECT_FALSE(f.MainMenu1->activeAction()) << "no key opened a menu";
  // Ctrl+Shift+F10 opens the first menu and sends nothing.
  QTest::keyClick(window, Qt::Key_F10, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(Written(), "");
  EXPECT_EQ(f.MainMenu1->activeAction(), f.MainMenu1->actions().value(0));
  QTest::keyClick(f.MainMenu1->actions().value(0)->menu(), Qt::Key_Escape);
  // Shift+PageUp still moves the view and sends nothing.
  QTest::keyClick(window, Qt::Key_PageUp, Qt::ShiftModifier);
  EXPECT_EQ(Written(), "");
}

// A mode switch in the middle of a full-screen program's colours and
// alternate screen leaves the new emulator nothing of them: later text is
// drawn in the default colours, visible.
TEST_F(EmulationTest, AModeSwitchLeavesNoPenBehind) {
  TMainForm& f = Emulating();
  Receive(f, "\x1b[?1049h\x1b[8;30;40;7mhidden");
  f.ViewMenu->SetScreenMode(1);
  Receive(f, "\x1b[1;1Hmode 1");
  f.ViewMenu->SetScreenMode(2);
  Receive(f, "\x1b[2;1Hshown");
  TCell cells[kMaxColumns];
  f.FView.FVtermScreen->ReadRow(1, cells);
  EXPECT_EQ(CellsText(cells), "shown");
  EXPECT_EQ(cells[0].fg, kColorDefaultText);
  EXPECT_EQ(cells[0].bg, kColorBackground);
  EXPECT_EQ(cells[0].ch & (caHidden | caReverse), 0u);
}

TEST_F(EmulationTest, EchoGoesThroughTheEmulatorInGreen) {
  TMainForm& f = Emulating("ECHO=1\n");
  Receive(f, "\x1b[1;31mprompt> ");
  QTest::keyClick(f.windowHandle(), Qt::Key_L);
  QTest::keyClick(f.windowHandle(), Qt::Key_S);
  QTest::keyClick(f.windowHandle(), Qt::Key_Return);
  Receive(f, "out");
  EXPECT_EQ(ShownRow(f, 0), "prompt> ls");
  EXPECT_EQ(ShownRow(f, 1), "out");
  TCell row[kDefaultColumns];
  f.FView.FVtermScreen->ReadRow(0, row);
  EXPECT_EQ(row[0].fg, 9) << "bold brightens red";
  EXPECT_EQ(row[8].fg, kColorLocal) << "typed text is green whatever the program set";
  EXPECT_NE(row[8].ch & caBold, 0u) << "in the program's other attributes";
  f.FView.FVtermScreen->ReadRow(1, row);
  EXPECT_EQ(row[0].fg, 9) << "and on the program's text after it";

  Receive(f, "\x1b[0m\r\n$ ");
  QTest::keyClick(f.windowHandle(), Qt::Key_X);
  f.FView.FVtermScreen->ReadRow(2, row);
  EXPECT_EQ(row[2].fg, kColorLocal);
  EXPECT_EQ(row[0].fg, kColorDefaultText) << "received text in the default colour is light grey";

  // Classic colours: the default text red as in the text modes, saved at
  // close; switched back, nothing is written.
  f.ViewMenu->ClassicColours1->trigger();
  EXPECT_TRUE(f.ViewMenu->ClassicColours1->isChecked());
  f.FView.FVtermScreen->ReadRow(2, row);
  EXPECT_EQ(row[0].fg, kColorReceived);
  CloseForm();
  EXPECT_NE(Settings(dir).find("CLASSICCOLOURS=1"), std::string::npos) << Settings(dir);
  TMainForm& again = Create();
  EXPECT_TRUE(again.ViewMenu->ClassicColours1->isChecked());
  again.ViewMenu->ClassicColours1->trigger();
  again.ViewMenu->ClassicColours1->trigger();
  CloseForm();
  EXPECT_NE(Settings(dir).find("CLASSICCOLOURS=1"), std::string::npos) << Settings(dir);
}

// Hex on shows the hex view from a blank screen while the emulator goes on
// being fed; hex off shows the program's screen as it is by then.
TEST_F(EmulationTest, HexShowsTheBytesAndOffShowsTheProgramsScreenAgain) {
  TMainForm& f = Emulating();
  Receive(f, "\x1b[2J\x1b[Hone");
  f.HexBtnClick(f.HexBtn);
  EXPECT_EQ(ShownRow(f, 0), "");
  Receive(f, "\x1b[2;1Htwo");
  EXPECT_EQ(ShownRow(f, 0).substr(0, 16),
            "\x1b"
            "1B [5B 232 ;3B ");
  f.HexBtnClick(f.HexBtn);
  EXPECT_EQ(ShownRow(f, 0), "one");
  EXPECT_EQ(ShownRow(f, 1), "two");
}

// Rows scrolled off the main screen are kept with their colours; the
// alternate screen adds none and leaving it shows the main screen again; a
// copy gives the characters, wide and line-drawing ones too.
TEST_F(EmulationTest, KeptRowsTheAlternateScreenAndCopy) {
  TMainForm& f = Emulating("SCROLLBACK=100\n");
  std::string rows = "\x1b[32mgreen\x1b[0m \xe4\xb8\xad\xe6\x96\x87 \x1b(0lqk\x1b(B\r\n";
  for (int i = 1; i < 24; ++i) rows += "row " + std::to_string(i) + "\r\n";
  Receive(f, rows);
  ASSERT_EQ(f.FView.FScrollback.Count(), 1);
  const TCell* kept = f.FView.FScrollback.Row(1);
  EXPECT_EQ(CellsText(kept), "green \u4e2d\u6587 \u250c\u2500\u2510");
  EXPECT_EQ(kept[0].fg, 2);

  Receive(f, "\x1b[?1049h" + std::string(30, '\n') + "alt");
  EXPECT_EQ(f.FView.FScrollback.Count(), 1);
  Receive(f, "\x1b[?1049l");
  EXPECT_EQ(ShownRow(f, 0), "row 1");

  f.FView.FSelAnchor = {0, 0};
  f.FView.FSelExtent = {1, 79};
  f.FView.FSelection = true;
  EXPECT_EQ(f.FView.SelectedText().toStdString(), "green \u4e2d\u6587 \u250c\u2500\u2510\nrow 1");
}

TEST_F(EmulationTest, PasteIsBracketedWhenTheProgramAsks) {
  TMainForm& f = Emulating();
  f.PasteText(QStringLiteral("a\u00e9\nb"));
  EXPECT_EQ(Written(), "a\xc3\xa9\rb");
  Receive(f, "\x1b[?2004h");
  f.PasteText(QStringLiteral("x\ny"));
  EXPECT_EQ(Written(), "\x1b[200~x\ry\x1b[201~");
  // A closing mark inside the text would end the bracket early.
  f.PasteText(QStringLiteral("rm -rf x\x1b[201~\nls"));
  EXPECT_EQ(Written(), "\x1b[200~rm -rf x\rls\x1b[201~");
}

// A click goes to a program that asked for mouse reports; Shift with a drag
// still selects and sends nothing; without reports a click only selects.
TEST_F(EmulationTest, MouseReportsAndShiftSelection) {
  TMainForm& f = Emulating();
  Receive(f, "hello world");
  QWidget* area = f.ClientArea;
  const auto centre = [&](int row, int column) {
    return QPoint(f.FCellWidth * (column + 1) + f.FCellWidth / 2,
                  f.FCellHeight * (row + 1) + f.FCellHeight / 2);
  };
  QTest::mouseClick(area, Qt::LeftButton, {}, centre(0, 2));
  EXPECT_EQ(Written(), "") << "no reports asked for";

  Receive(f, "\x1b[?1006;1000h");
  QTest::mouseClick(area, Qt::LeftButton, {}, centre(2, 3));
  EXPECT_EQ(Written(), "\x1b[<0;4;3M\x1b[<0;4;3m");
  // A wheel turn is reported at the cell under the pointer.
  QWheelEvent wheel(centre(4, 9), area->mapToGlobal(centre(4, 9)), QPoint(), QPoint(0, 120),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(area, &wheel);
  EXPECT_EQ(Written(), "\x1b[<64;10;5M");
  QTest::mouseClick(area, Qt::RightButton, {}, centre(0, 0));
  EXPECT_EQ(Written(), "\x1b[<2;1;1M\x1b[<2;1;1m");

  QTest::mousePress(area, Qt::LeftButton, Qt::ShiftModifier, centre(0, 0));
  QTest::mouseMove(area, centre(0, 4));
  QTest::mouseRelease(area, Qt::LeftButton, Qt::ShiftModifier, centre(0, 4));
  EXPECT_EQ(Written(), "");
  EXPECT_EQ(f.FView.SelectedText().toStdString(), "hello");
}

TEST_F(EmulationTest, TheCaretFollowsTheCursorAndHidesWithItAndTheBellBeeps) {
  TMainForm& f = Emulating();
  Receive(f, "\x1b[3;7H");
  win32::CaretInfo caret = win32::QueryCaret();
  ASSERT_TRUE(caret.exists);
  EXPECT_EQ(caret.x, f.FCellWidth * 7);
  EXPECT_EQ(caret.y, f.FCellHeight * 3);
  Receive(f, "\x1b[?25l");
  EXPECT_FALSE(win32::QueryCaret().exists);
  Receive(f, "\x1b[5;1H\x1b[?25h");
  caret = win32::QueryCaret();
  ASSERT_TRUE(caret.exists);
  EXPECT_TRUE(caret.visible);
  EXPECT_EQ(caret.y, f.FCellHeight * 5);

  ui.beeps.clear();
  Receive(f, "\a");
  EXPECT_EQ(ui.beeps.size(), 1u);
}

// Cells in their colours across the whole box, line-drawing characters that
// reach the box's edges, and after bytes only the rows they changed painted.
TEST_F(EmulationTest, CellsArePaintedInTheirColoursAndOnlyChangedRowsAgain) {
  TMainForm& f = Emulating();
  Receive(f, "\x1b[2;1H\x1b[48;5;21m  \x1b[0m\x1b[3;1H\x1b(0qqq\x1b(B");
  QCoreApplication::processEvents();
  const QImage image = f.ClientArea->grab().toImage();
  const QRgb blue = 0xFF000000u | CellRgb(21);
  const QRect blueBox(f.FCellWidth, 2 * f.FCellHeight, 2 * f.FCellWidth, f.FCellHeight);
  int inBlue = 0;
  for (int y = blueBox.top(); y <= blueBox.bottom(); ++y)
    for (int x = blueBox.left(); x <= blueBox.right(); ++x)
      inBlue += image.pixel(x, y) == blue ? 1 : 0;
  EXPECT_EQ(inBlue, blueBox.width() * blueBox.height()) << "the whole box, no gaps";
  // The horizontal line: one row of pixels lit from the first box's left
  // edge to the third box's right edge.
  bool lineAcross = false;
  for (int y = 3 * f.FCellHeight; y < 4 * f.FCellHeight && !lineAcross; ++y) {
    lineAcross = true;
    for (int x = f.FCellWidth; x < 4 * f.FCellWidth; ++x)
      lineAcross = lineAcross && qRed(image.pixel(x, y)) > 200;
  }
  EXPECT_TRUE(lineAcross);

  // The row with the x, and where the caret's bar was taken away.
  PaintRegions paints(f.ClientArea);
  Receive(f, "\x1b[10;5Hx");
  ASSERT_EQ(paints.regions.size(), 1u);
  const QRect row(0, 10 * f.FCellHeight, f.ClientArea->width(), f.FCellHeight);
  EXPECT_TRUE(paints.regions[0].contains(row));
  EXPECT_LE((paints.regions[0] - row).boundingRect().width(), 2);
}

}  // namespace

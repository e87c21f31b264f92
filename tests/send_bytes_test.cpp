// The send-bytes line and the F-key macros in the window: bytes out as typed
// keys, faults shown in place, history kept across starts, macros in every
// screen mode, the macros dialog saved on OK.
#include "app/SendBytesBar.h"
#include "support/form_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <string>

namespace {

// Types into the send-bytes line and presses F keys on a form, then compares the bytes gathered in
// com2->written, the fault or status text on show, and the settings file on disk. Settings are
// written before the form is created, and the line has to be opened before Enter can fill it.
// Because com2->written gathers bytes across steps, tests empty it before a step whose exact
// output matters.
class SendBytesTest : public FormFixture {
 protected:
  // Built from the iterator range so that zero bytes count: 01 03 00 00 00 0A C5 CD stays eight
  // bytes long.
  std::string Written() const { return std::string(com2->written.begin(), com2->written.end()); }
  // Reads the disk afresh on each call, so it shows only what has been saved by then. A file that
  // can't be opened gives an empty string, which would satisfy a check that something is absent;
  // pair such a check with one for text that must be there.
  std::string Settings() const {
    QFile file(dir.filePath("vellix.ini"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
  }
  // Opens the line with its key, as typed into the screen.
  static void OpenLine(TMainForm& f) {
    QTest::keyClick(f.ClientArea, Qt::Key_H, Qt::ControlModifier | Qt::ShiftModifier);
  }
  static void Enter(TMainForm& f, const QString& text) {
    QLineEdit* edit = f.FieldBars->SendBytesBar->Edit;
    // A refused text stays in the field, and typed keys would be added to it.
    edit->clear();
    // Typed through the window's keys where the test tool can type it.
    bool ascii = true;
    for (QChar ch : text) ascii = ascii && ch.unicode() < 0x80;
    if (ascii)
      QTest::keyClicks(edit, text);
    else
      edit->setText(text);
    QTest::keyClick(edit, Qt::Key_Return);
  }
};

TEST_F(SendBytesTest, ReturnSendsValidTextsOnceAndShowsABadTokenInPlace) {
  WriteSettings("[SETTINGS]\nCTSCTRL=0\n");
  TMainForm& f = Create();
  const int height = f.height();
  OpenLine(f);
  ASSERT_TRUE(f.FieldBars->SendBytesBar->isVisibleTo(&f));
  EXPECT_EQ(f.height(), height + f.FieldBars->SendBytesBar->height()) << "the screen lost rows";
  EXPECT_TRUE(Written().empty()) << "the key itself was sent";

  // Faults count columns from 1 and the selection counts from 0: in 01 0G the G is the fifth
  // character, so column 5 and selection start 4. A selected value of -1 leaves the selection
  // unchecked. The accented letter is two bytes of UTF-8 here but one character, U+00E9, and is
  // expected on the port as the single byte E9.
  const struct {
    const char* text;  // UTF-8
    std::string sent;
    QString fault;  // the start of the fault shown; empty when sent
    int selected;   // where the faulty character is selected, from 0
  } cases[] = {
      {"\"AT\" 0D 0A", "AT\r\n", {}, -1},
      {"0103000000 0AC5CD", std::string("\x01\x03\x00\x00\x00\x0A\xC5\xCD", 8), {}, -1},
      {"\"a\\tb\\\\\\\"\\x7F\"", "a\tb\\\"\x7F", {}, -1},
      {"\"\xc3\xa9\"", "\xE9", {}, -1},
      {"01 0G", "", QStringLiteral("column 5: not a hex digit"), 4},
      {"\"AT", "", QStringLiteral("column 1"), 0},
      {"012", "", QStringLiteral("column "), -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const QString text = QString::fromUtf8(c.text);
    // Without this, a refused text would be compared with the bytes of the row before it.
    com2->written.clear();
    Enter(f, text);
    EXPECT_EQ(Written(), c.sent);
    if (c.fault.isEmpty()) {
      EXPECT_TRUE(f.FieldBars->SendBytesBar->Fault->text().isEmpty())
          << f.FieldBars->SendBytesBar->Fault->text().toStdString();
      EXPECT_TRUE(f.FieldBars->SendBytesBar->Edit->text().isEmpty());
    } else {
      EXPECT_TRUE(f.FieldBars->SendBytesBar->Fault->text().startsWith(c.fault))
          << f.FieldBars->SendBytesBar->Fault->text().toStdString();
      EXPECT_EQ(f.FieldBars->SendBytesBar->Edit->text(), text) << "a bad text was lost";
      if (c.selected >= 0) EXPECT_EQ(f.FieldBars->SendBytesBar->Edit->selectionStart(), c.selected);
    }
  }

  // Escape gives the keys back to the screen: the next key is typed there.
  ASSERT_EQ(f.FieldBars->SendBytesBar->Edit->text(), "012");
  QTest::keyClick(f.FieldBars->SendBytesBar->Edit, Qt::Key_Escape);
  EXPECT_FALSE(f.FieldBars->SendBytesBar->isVisibleTo(&f));
  EXPECT_EQ(f.height(), height);
  com2->written.clear();
  QTest::keyClick(f.ClientArea, Qt::Key_Z);
  EXPECT_EQ(Written(), "z");

  // The text left unsent shows selected when the line opens again: what is
  // typed replaces it.
  OpenLine(f);
  EXPECT_EQ(f.FieldBars->SendBytesBar->Edit->selectedText(), "012");
  com2->written.clear();
  // Typed directly, not through Enter, which would clear the field and hide whether typing
  // replaces the selected text.
  QTest::keyClicks(f.FieldBars->SendBytesBar->Edit, QStringLiteral("\"ok\""));
  QTest::keyClick(f.FieldBars->SendBytesBar->Edit, Qt::Key_Return);
  EXPECT_EQ(Written(), "ok");
}

TEST_F(SendBytesTest, EchoShowsTheBytesAsItShowsTypedKeys) {
  WriteSettings("[SETTINGS]\nCTSCTRL=0\nECHO=1\n");
  TMainForm& f = Create();
  OpenLine(f);
  Enter(f, QStringLiteral("\"ok\""));
  EXPECT_EQ(Written(), "ok");
  // Only the low byte of a cell is compared with the character; the bits above it are left out.
  EXPECT_EQ(f.FTextScreen.FCells[0] & 0xFF, 'o');
  EXPECT_EQ(f.FTextScreen.FCells[1] & 0xFF, 'k');
}

TEST_F(SendBytesTest, UpAndDownBrowseTheLinesSentAndTheLastTwentyOutliveTheWindow) {
  WriteSettings("[SETTINGS]\nCTSCTRL=0\n");
  TMainForm& f = Create();
  OpenLine(f);
  for (int i = 1; i <= 22; ++i) Enter(f, QStringLiteral("\"line %1\"").arg(i));
  QLineEdit* edit = f.FieldBars->SendBytesBar->Edit;
  // An unsent draft: going Down past the newest line must bring it back.
  QTest::keyClicks(edit, QStringLiteral("typed"));
  const auto press = [&](Qt::Key key) {
    QTest::keyClick(edit, key);
    return edit->text();
  };
  EXPECT_EQ(press(Qt::Key_Up), "\"line 22\"");
  EXPECT_EQ(press(Qt::Key_Up), "\"line 21\"");
  EXPECT_EQ(press(Qt::Key_Down), "\"line 22\"");
  EXPECT_EQ(press(Qt::Key_Down), "typed");
  com2->written.clear();
  press(Qt::Key_Up);
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(Written(), "line 22") << "a line from the history is sent again";

  CloseForm();
  const std::string saved = Settings();
  EXPECT_NE(saved.find("[SENDHISTORY]"), std::string::npos) << saved;
  EXPECT_EQ(saved.find("\"line 2\""), std::string::npos) << "more than twenty kept";
  EXPECT_NE(saved.find("\"line 3\""), std::string::npos) << saved;

  TMainForm& again = Recreate();
  OpenLine(again);
  QTest::keyClick(again.FieldBars->SendBytesBar->Edit, Qt::Key_Up);
  EXPECT_EQ(again.FieldBars->SendBytesBar->Edit->text(), "\"line 22\"");
}

TEST_F(SendBytesTest, FKeysSendTheirMacrosInEveryModeAndABadOneSaysWhere) {
  // In the F3 macro the G is the seventh character, counting quotes and the space, hence column 7.
  // Its valid "AT" part must not go out either. With ANSI=2 the accented letter is expected as its
  // two UTF-8 bytes.
  const struct {
    const char* ansi;
    Qt::Key key;
    std::string sent;
    QString note;  // shown for a while in place of the status text; empty: none
  } cases[] = {
      {"0", Qt::Key_F2, "ver\r", {}},
      {"0", Qt::Key_F3, "", QStringLiteral("F3: bad macro at column 7")},
      {"0", Qt::Key_F5, "", {}},  // no macro and no byte of its own
      {"2", Qt::Key_F2, "ver\r", {}},
      {"2", Qt::Key_F5, "\x1b[15~", {}},  // no macro: the emulation's key
      {"2", Qt::Key_F12, "\xc3\xa9", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("ANSI=") + c.ansi + " key " + std::to_string(c.key - Qt::Key_F1 + 1));
    // Each row needs a new form for its own mode. Written() is compared below without a clear, so
    // the bytes of the previous row must be gone by then.
    Discard();
    WriteSettings(std::string("[SETTINGS]\nCTSCTRL=0\nANSI=") + c.ansi +
                  "\n[MACROS]\nF2=\"ver\\r\"\nF3=\"AT\" 0G\nF12=\"\xc3\xa9\"\n");
    TMainForm& f = Create();
    const QString status = f.FStatusText;
    QTest::keyClick(f.ClientArea, c.key);
    EXPECT_EQ(Written(), c.sent);
    EXPECT_EQ(f.StatusPanelText(), c.note.isEmpty() ? status : c.note);
    // The note covers only the panel's text; FStatusText keeps the port's status, which the panel
    // returns to afterwards.
    EXPECT_EQ(f.FStatusText, status) << "the port's status was replaced";
    if (c.note.isEmpty()) continue;
    // At most three seconds, then the port's status again.
    EXPECT_TRUE(f.StatusNoteTimer.isActive());
    EXPECT_TRUE(f.StatusNoteTimer.isSingleShot());
    EXPECT_LE(f.StatusNoteTimer.interval(), 3000);
    // Called directly so that the test need not wait for the timer.
    f.EndStatusNote();
    EXPECT_EQ(f.StatusPanelText(), status);
  }
}

TEST_F(SendBytesTest, TheMacrosDialogSavesOnOkAndCancelKeepsEverything) {
  WriteSettings("[SETTINGS]\nCTSCTRL=0\n[MACROS]\nF1=01\nF4=\"keep\"\n");
  TMainForm& f = Create();
  // One text for each F key from index 0: F1 is texts[0] and F4 is texts[3].
  QStringList texts(12);
  texts[0] = QStringLiteral("\"new\"");
  texts[3] = QStringLiteral("\"keep\"");
  // Answers are used in order: the empty one cancels the first dialog, the texts confirm the
  // second.
  dialogs.macroAnswers.push_back(std::nullopt);
  dialogs.macroAnswers.push_back(texts);

  f.MacroKeys->Macros1->trigger();
  ASSERT_EQ(dialogs.macroDialogsAt.size(), 1u);
  EXPECT_EQ(dialogs.macroDialogsAt[0].value(0), "01");
  // After the cancel F1 must still send its old macro, the single byte 01.
  QTest::keyClick(f.ClientArea, Qt::Key_F1);
  EXPECT_EQ(Written(), "\x01");

  f.MacroKeys->Macros1->trigger();
  com2->written.clear();
  QTest::keyClick(f.ClientArea, Qt::Key_F1);
  EXPECT_EQ(Written(), "new");
  // Read while the form is still open, so the macros must be saved on OK and not at closing.
  const std::string saved = Settings();
  EXPECT_NE(saved.find("F1=\"new\""), std::string::npos) << saved;
  EXPECT_NE(saved.find("F4=\"keep\""), std::string::npos) << saved;
}

}  // namespace

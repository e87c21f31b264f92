// The macros dialog: the component on a scripted host, and the desktop's
// dialog checked as keys are typed into it.
#include "testing/dialog_script.h"
#include "vcl/macros_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>

namespace {

// A stand-in for the byte syntax: a text is bad from its first "G".
QString FaultAtG(const QString& text) {
  // An empty result means the text is good. Columns count from 1, so the G of "0G", at index 1, is
  // reported as column 2.
  const int at = text.indexOf(QLatin1Char('G'));
  return at < 0 ? QString() : QStringLiteral("column %1: not a hex digit").arg(at + 1);
}

// Pads a short list with empty texts up to kLines, so a test names only the lines it cares about
// and can still compare whole lists.
QStringList Twelve(std::initializer_list<const char*> first) {
  QStringList texts;
  for (const char* t : first) texts.append(QString::fromUtf8(t));
  while (texts.size() < TMacroEditor::kLines) texts.append(QString());
  return texts;
}

TEST(MacrosDialogTest, ExecuteTakesTheHostsTextsOrLeavesThemOnCancel) {
  testing_seams::DialogScript script;
  TMacrosDialog dialog;
  dialog.Texts = Twelve({"01"});
  dialog.Check = FaultAtG;
  // Answers are used up in order: a list stands for OK, nullopt for Cancel. The second Execute()
  // must therefore leave in Texts what the first one put there.
  script.macroAnswers.push_back(Twelve({"02", "\"x\""}));
  script.macroAnswers.push_back(std::nullopt);
  EXPECT_TRUE(dialog.Execute());
  EXPECT_EQ(dialog.Texts, Twelve({"02", "\"x\""}));
  EXPECT_FALSE(dialog.Execute());
  EXPECT_EQ(dialog.Texts, Twelve({"02", "\"x\""}));
  ASSERT_EQ(script.macroDialogsAt.size(), 2u);
  EXPECT_EQ(script.macroDialogsAt[0], Twelve({"01"}));
  EXPECT_EQ(script.macroDialogsAt[1], Twelve({"02", "\"x\""}));
  // Two showings still give 12 faults, one for each line, and not 24.
  EXPECT_EQ(script.macroFaults.size(), 12u) << "the check reached the host";
}

class MacroEditorTest : public ::testing::Test {
 protected:
  void Show(const QStringList& texts) {
    editor = std::make_unique<TMacroEditor>(texts, FaultAtG);
    editor->show();
    editor->activateWindow();
    // Focus and typed keys depend on the window being active: until then
    // QApplication::focusWidget() may be null.
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor.get()));
  }
  QPushButton* Ok() const { return editor->Buttons->button(QDialogButtonBox::Ok); }

  std::unique_ptr<TMacroEditor> editor;
};

TEST_F(MacroEditorTest, LinesAreCheckedAsTypedAndOkWaitsForAllToBeGood) {
  Show(Twelve({"01", "", "0G"}));
  EXPECT_EQ(editor->Edits[0]->text(), "01");
  EXPECT_EQ(QApplication::focusWidget(), editor->Edits[0]);
  EXPECT_EQ(editor->Faults[2]->text(), "column 2: not a hex digit") << "a bad text from the file";
  EXPECT_FALSE(Ok()->isEnabled());

  // Fix F3, then break F2 while typing, as the user sees it.
  editor->Edits[2]->setFocus();
  // End puts the cursor behind the G wherever it stood, so Backspace turns "0G" into "0" and the A
  // makes it "0A".
  QTest::keyClick(editor->Edits[2], Qt::Key_End);
  QTest::keyClick(editor->Edits[2], Qt::Key_Backspace);
  QTest::keyClicks(editor->Edits[2], "A");
  EXPECT_EQ(editor->Faults[2]->text(), "");
  EXPECT_TRUE(Ok()->isEnabled());
  // The quote and the A take columns 1 and 2, so the G is at 3. One bad line is enough to hold
  // back OK, although the other lines are good.
  QTest::keyClicks(editor->Edits[1], "\"AG");
  EXPECT_EQ(editor->Faults[1]->text(), "column 3: not a hex digit");
  QTest::keyClick(editor->Edits[1], Qt::Key_Return);
  EXPECT_TRUE(editor->isVisible()) << "Enter does not take a bad line";

  // Backspace takes only the G, leaving "A behind its opening quote; the keys typed next complete
  // it to "AT" in quotes, and the same Return now closes the dialog.
  QTest::keyClick(editor->Edits[1], Qt::Key_Backspace);
  QTest::keyClicks(editor->Edits[1], "T\"");
  QTest::keyClick(editor->Edits[1], Qt::Key_Return);
  EXPECT_EQ(editor->result(), QDialog::Accepted);
  EXPECT_EQ(editor->Texts(), Twelve({"01", "\"AT\"", "0A"}));
}

// The desktop's host shows the editor, modal, and gives its texts on OK.
TEST(DesktopDialogHost, AsksForMacrosWithTheEditor) {
  // Drops any host set earlier, so that CurrentDialogHost() below is the desktop's own.
  SetDialogHost(nullptr);
  for (const bool accept : {true, false}) {
    // AskMacros() does not return until the dialog is closed, so the answer must come from inside
    // its event loop. The timer is started first and looks every 5 ms until the editor is the
    // active modal widget.
    auto* timer = new QTimer;
    timer->setInterval(std::chrono::milliseconds(5));
    QObject::connect(timer, &QTimer::timeout, [timer, accept] {
      auto* editor = dynamic_cast<TMacroEditor*>(QApplication::activeModalWidget());
      if (editor == nullptr) return;
      timer->stop();
      // The timer is still emitting its signal here, so its deletion is left to the event loop.
      timer->deleteLater();
      EXPECT_EQ(editor->Edits[0]->text(), "01");
      // The edit is made in both rounds: OK must return it as the twelfth text, and Cancel must
      // give nullopt rather than a list.
      editor->Edits[11]->setText("FF");
      if (accept)
        editor->accept();
      else
        editor->reject();
    });
    timer->start();
    const std::optional<QStringList> answer =
        CurrentDialogHost().AskMacros(Twelve({"01"}), FaultAtG);
    QStringList expected = Twelve({"01"});
    expected[11] = "FF";
    EXPECT_EQ(answer, accept ? std::optional<QStringList>(expected) : std::nullopt);
  }
}

}  // namespace

// The file dialogs: the checks their options make on the name the dialog host
// gives, scripted, and the desktop's host on Qt's file dialog.
#include "testing/dialog_script.h"
#include "vcl/dialogs.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace {

// Tests the file and folder dialogs and the host behind them. In DialogTest a DialogScript hands
// out queued answers; the dialog checks each against its options, asks again after a refusal, and
// treats an empty queue as a cancel, while the script records showings, refusals and overwrite
// questions for the test to compare. The last test uses the desktop's host with real Qt dialogs.
// Those calls block, so WhenOpen() has to be called before each one to answer it from inside its
// event loop.
constexpr TOpenOptions kCaptureOptions =
    ofOverwritePrompt | ofHideReadOnly | ofPathMustExist | ofNoReadOnlyReturn;

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    // Opening for writing creates the file, which is the existing name that the overwrite and
    // must-exist checks need.
    QFile f(dir.filePath("existing.log"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  // An empty name gives the temporary folder itself.
  std::string Path(const char* name) const { return dir.filePath(name).toStdString(); }

  QTemporaryDir dir;
  testing_seams::DialogScript script;
};

TEST_F(DialogTest, ScriptedAnswersCancelAndConfirm) {
  TOpenDialog open;
  script.Confirm(Path("any.bin"));
  script.Cancel();
  ASSERT_TRUE(open.Execute());
  EXPECT_EQ(open.FileName.toStdString(), Path("any.bin"));
  EXPECT_FALSE(open.Execute());
  EXPECT_FALSE(open.Execute()) << "no answer left: cancel";
  // The third showing counts too, although no answer was left for it.
  EXPECT_EQ(script.shown, 3);
  // A new TOpenDialog starts with these two options, and each of the three showings passes them to
  // the host.
  EXPECT_EQ(script.optionsSeen,
            (std::vector<unsigned>(3, static_cast<unsigned>(ofHideReadOnly | ofEnableSizing))));
  EXPECT_TRUE(script.refusals.empty());
}

TEST_F(DialogTest, SaveChecksRefuseNamesAndAskAgain) {
  enum Outcome { kAccepted, kExplained, kDeclined };
  struct Case {
    const char* name;
    std::string file;
    bool confirmOverwrite;
    TOpenOptions options;
    // kExplained means the user is told why the name was refused; kDeclined means the user refused
    // to overwrite, which is asked again without a message.
    Outcome outcome;
    bool asked;  // the overwrite question
  };
  const std::string missingFolder = Path("no-such-folder/capture.log");
  const std::string existing = Path("existing.log");
  // Several names come twice, with and without the option that refuses them, to show that the
  // option makes the difference. The last two rows pass no options, so a folder and an empty name
  // are refused regardless.
  const Case cases[] = {
      {"new file in an existing folder", Path("new.log"), true, kCaptureOptions, kAccepted, false},
      {"missing folder", missingFolder, true, kCaptureOptions, kExplained, false},
      {"missing folder without the check", missingFolder, true, ofOverwritePrompt, kAccepted,
       false},
      {"existing file, replacing confirmed", existing, true, kCaptureOptions, kAccepted, true},
      // The user said no: nothing to explain.
      {"existing file, replacing declined", existing, false, kCaptureOptions, kDeclined, true},
      {"declined without the prompt", existing, false, ofPathMustExist, kAccepted, false},
      // Root may write almost anywhere; these two refuse even root.
      {"read-only file", "/proc/sys/kernel/osrelease", true, ofNoReadOnlyReturn, kExplained, false},
      {"write-protected folder", "/proc/sys/kernel/new-file", true, ofNoReadOnlyReturn, kExplained,
       false},
      {"read-only file without the check", "/proc/sys/kernel/osrelease", true, ofPathMustExist,
       kAccepted, false},
      {"a folder is not a file", dir.path().toStdString(), true, 0, kExplained, false},
      {"empty name", "", true, 0, kExplained, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The script is shared by all rows, and an accepted row leaves its fallback answer in the
    // queue, which would otherwise answer the next row. optionsSeen is not cleared, so only its
    // last entry is compared below.
    script.answers.clear();
    script.refusals.clear();
    script.overwriteAsked.clear();
    script.shown = 0;
    TSaveDialog save;
    save.Options = c.options;
    script.Push({c.file, c.confirmOverwrite});
    // Taken only if the first name is refused. It passes under every option set here, so Execute()
    // succeeds in each row and FileName tells which answer was used.
    script.Confirm(Path("fallback.log"));
    ASSERT_TRUE(save.Execute());
    const bool accepted = c.outcome == kAccepted;
    EXPECT_EQ(save.FileName.toStdString(), accepted ? c.file : Path("fallback.log"));
    EXPECT_EQ(script.shown, accepted ? 1 : 2) << "a refused name asks again";
    EXPECT_EQ(script.refusals.size(), c.outcome == kExplained ? 1u : 0u);
    EXPECT_EQ(script.overwriteAsked,
              c.asked ? std::vector<std::string>{c.file} : std::vector<std::string>{});
    EXPECT_EQ(script.answers.size(), accepted ? 1u : 0u);
    EXPECT_EQ(script.optionsSeen.back(), c.options);
  }
}

TEST_F(DialogTest, RefusalsAreExplainedAsSentences) {
  TSaveDialog save;
  save.Options = kCaptureOptions;
  // Both names are refused in turn, then the queue is empty, so one Execute() gathers two messages
  // and ends as a cancel.
  script.Confirm("");
  script.Confirm(Path("no-such-folder/capture.log"));
  EXPECT_FALSE(save.Execute());
  EXPECT_EQ(script.refusals,
            (std::vector<std::string>{
                "No file name.", "The folder " + Path("no-such-folder") + " does not exist."}));
}

TEST_F(DialogTest, RefusedWithNothingLeftIsACancel) {
  TSaveDialog save;
  save.Options = kCaptureOptions;
  // The false is the user's no to the overwrite question. The dialog asks again, finds no answer
  // and cancels, leaving FileName empty.
  script.Push({Path("existing.log"), false});
  EXPECT_FALSE(save.Execute());
  EXPECT_EQ(script.overwriteAsked.size(), 1u);
  EXPECT_TRUE(save.FileName.isEmpty());
}

TEST_F(DialogTest, OpenDialogAsksNoOverwriteQuestion) {
  TOpenDialog open;
  open.Options = ofOverwritePrompt | ofFileMustExist;
  // A no is queued for the overwrite question, so accepting this name proves that an open dialog
  // never asks it, even with ofOverwritePrompt set.
  script.Push({Path("existing.log"), false});
  script.Push({Path("missing.bin"), true});
  ASSERT_TRUE(open.Execute());
  EXPECT_EQ(open.FileName.toStdString(), Path("existing.log"));
  EXPECT_TRUE(script.overwriteAsked.empty());
  EXPECT_FALSE(open.Execute()) << "a missing file is refused, nothing left";
  EXPECT_EQ(script.refusals.size(), 1u);
}

// Several files are checked one by one: one missing refuses the choice and
// asks again.
TEST_F(DialogTest, SeveralFilesAreEachChecked) {
  QFile(dir.filePath("second.bin")).open(QIODevice::WriteOnly);
  TOpenDialog open;
  open.Options = ofAllowMultiSelect | ofFileMustExist;
  // The existing file in this choice does not save it: neither name is kept, and Files holds only
  // the second choice.
  script.ConfirmFiles({Path("existing.log"), Path("missing.bin")});
  script.ConfirmFiles({Path("existing.log"), Path("second.bin")});
  ASSERT_TRUE(open.Execute());
  EXPECT_EQ(open.Files, (QStringList{dir.filePath("existing.log"), dir.filePath("second.bin")}));
  // With several files chosen, FileName is the first of them.
  EXPECT_EQ(open.FileName, dir.filePath("existing.log"));
  EXPECT_EQ(script.refusals, (std::vector<std::string>{Path("missing.bin") + " does not exist."}));
  EXPECT_FALSE(open.Execute()) << "nothing left: cancel";
}

TEST_F(DialogTest, FolderDialogTakesOnlyAFolder) {
  TFolderDialog folder;
  folder.Folder = dir.path();
  folder.Title = QStringLiteral("Receive with YMODEM");
  // The first answer is a file and is refused; the second is the temporary folder itself.
  script.folders = {Path("existing.log"), Path("")};
  ASSERT_TRUE(folder.Execute());
  EXPECT_EQ(folder.Folder.toStdString(), Path(""));
  EXPECT_EQ(script.refusals,
            (std::vector<std::string>{Path("existing.log") + " is not a folder."}));
  // Both showings start at the folder set above, so a refused answer does not move the starting
  // point.
  EXPECT_EQ(script.foldersAt, (std::vector<std::string>(2, dir.path().toStdString())));
  EXPECT_EQ(script.folderTitles[0], "Receive with YMODEM");
  EXPECT_FALSE(folder.Execute());
}

// Runs act on the modal widget of type W once it is open.
template <typename W>
void WhenOpen(std::function<void(W*)> act) {
  // Returns at once; the timer fires later, within the event loop of the dialog opened next. A
  // modal widget of another type is left alone and the polling goes on.
  auto* timer = new QTimer;
  timer->setInterval(std::chrono::milliseconds(5));
  QObject::connect(timer, &QTimer::timeout, [timer, act] {
    if (auto* widget = qobject_cast<W*>(QApplication::activeModalWidget())) {
      // Stopped before act runs, so that act cannot be called a second time if it lets events
      // through.
      timer->stop();
      timer->deleteLater();
      act(widget);
    }
  });
  timer->start();
}

TEST(DesktopDialogHost, AsksWithQtsFileDialogAndMessageBoxes) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString chosen = dir.filePath("chosen.log");
  SetDialogHost(nullptr);
  DialogHost& host = CurrentDialogHost();

  WhenOpen<QFileDialog>([&](QFileDialog* dialog) {
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    // The overwrite question is asked separately, through ConfirmOverwrite(), so Qt's own must be
    // off or the user would be asked twice.
    EXPECT_TRUE(dialog->testOption(QFileDialog::DontConfirmOverwrite));
    dialog->selectFile(chosen);
    // accept() is protected in QFileDialog but public in QDialog; as it is virtual, the file
    // dialog's version still runs.
    static_cast<QDialog*>(dialog)->accept();  // QFileDialog's own, through QDialog
  });
  EXPECT_EQ(host.AskFileName(true, kCaptureOptions, QString()), chosen);

  WhenOpen<QFileDialog>([](QFileDialog* dialog) {
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
    dialog->reject();
  });
  // The first argument picks the mode, true for saving and false for opening. A rejected dialog
  // gives no name, even though one was passed in.
  EXPECT_EQ(host.AskFileName(false, 0, chosen), std::nullopt);

  for (const auto button : {QMessageBox::Yes, QMessageBox::No}) {
    // Capturing the loop variable by reference works because ConfirmOverwrite() returns only after
    // the box is closed, within the same pass.
    WhenOpen<QMessageBox>([&](QMessageBox* box) {
      EXPECT_EQ(box->text(), chosen + " already exists.\nDo you want to replace it?");
      box->button(button)->click();
    });
    EXPECT_EQ(host.ConfirmOverwrite(chosen), button == QMessageBox::Yes);
  }

  // The append-or-replace question: Append is the default (Enter), Escape
  // cancels.
  struct Existing {
    const char* press;  // a button's text, or a key
    TExistingFile answer;
  };
  for (const Existing e : {Existing{"Append", efAppend}, Existing{"Replace", efReplace},
                           Existing{"Enter", efAppend}, Existing{"Escape", efCancel}}) {
    SCOPED_TRACE(e.press);
    WhenOpen<QMessageBox>([&](QMessageBox* box) {
      EXPECT_EQ(box->text(), chosen + " already exists.\nAppend to it or replace it?");
      const QString press = QString::fromLatin1(e.press);
      if (press == "Enter" || press == "Escape") {
        QTest::keyClick(box, press == "Enter" ? Qt::Key_Return : Qt::Key_Escape);
        return;
      }
      // The box outlives the click, since its event loop cannot return before this handler does,
      // so the loop may go on reading the other buttons.
      for (QAbstractButton* button : box->buttons())
        if (button->text() == press) button->click();
    });
    EXPECT_EQ(AskExistingFile(chosen), e.answer);
  }

  WhenOpen<QMessageBox>([](QMessageBox* box) {
    EXPECT_EQ(box->text(), "No file name.");
    box->accept();
  });
  // Nothing is returned to compare here; the text is checked in the handler above, which also
  // closes the box so that this call can return.
  host.ExplainRefusal("No file name.");
}

}  // namespace

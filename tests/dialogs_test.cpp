// Scripted file dialogs and the checks the save dialog's options make.
#include "vcl/dialogs.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <string>
#include <vector>

namespace {

constexpr TOpenOptions kCaptureOptions =
    ofOverwritePrompt | ofHideReadOnly | ofPathMustExist | ofNoReadOnlyReturn;

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    QFile f(dir.filePath("existing.log"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  std::string Path(const char* name) const { return dir.filePath(name).toStdString(); }

  QTemporaryDir dir;
  DialogScript script;
};

TEST_F(DialogTest, ScriptedAnswersCancelAndConfirm) {
  TOpenDialog open;
  script.Confirm(Path("any.bin"));
  script.Cancel();
  ASSERT_TRUE(open.Execute());
  EXPECT_EQ(open.FileName.toStdString(), Path("any.bin"));
  EXPECT_FALSE(open.Execute());
  EXPECT_FALSE(open.Execute()) << "no answer left: cancel";
  EXPECT_EQ(script.shown, 3);
  EXPECT_EQ(script.optionsSeen,
            (std::vector<unsigned>(3, static_cast<unsigned>(ofHideReadOnly | ofEnableSizing))));
  EXPECT_TRUE(script.refusals.empty());
}

TEST_F(DialogTest, SaveChecksRefuseNamesAndTakeTheNextAnswer) {
  struct Case {
    const char* name;
    std::string file;
    bool confirmOverwrite;
    TOpenOptions options;
    bool accepted;
  };
  const std::string missingFolder = Path("no-such-folder/capture.log");
  const Case cases[] = {
      {"new file in an existing folder", Path("new.log"), true, kCaptureOptions, true},
      {"missing folder", missingFolder, true, kCaptureOptions, false},
      {"missing folder without the check", missingFolder, true, ofOverwritePrompt, true},
      {"existing file, replacing confirmed", Path("existing.log"), true, kCaptureOptions, true},
      {"existing file, replacing declined", Path("existing.log"), false, kCaptureOptions, false},
      {"declined without the prompt", Path("existing.log"), false, ofPathMustExist, true},
      // Root may write almost anywhere; these two refuse even root.
      {"read-only file", "/proc/sys/kernel/osrelease", true, ofNoReadOnlyReturn, false},
      {"write-protected folder", "/proc/sys/kernel/new-file", true, ofNoReadOnlyReturn, false},
      {"read-only file without the check", "/proc/sys/kernel/osrelease", true, ofPathMustExist,
       true},
      {"a folder is not a file", dir.path().toStdString(), true, 0, false},
      {"empty name", "", true, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    script.answers.clear();
    script.refusals.clear();
    TSaveDialog save;
    save.Options = c.options;
    script.Push({c.file, c.confirmOverwrite});
    script.Confirm(Path("fallback.log"));
    ASSERT_TRUE(save.Execute());
    EXPECT_EQ(save.FileName.toStdString(), c.accepted ? c.file : Path("fallback.log"));
    EXPECT_EQ(script.refusals.size(), c.accepted ? 0u : 1u);
    EXPECT_EQ(script.answers.size(), c.accepted ? 1u : 0u);
    EXPECT_EQ(script.optionsSeen.back(), c.options);
  }
}

TEST_F(DialogTest, RefusedWithNothingLeftIsACancel) {
  TSaveDialog save;
  save.Options = kCaptureOptions;
  script.Push({Path("existing.log"), false});
  EXPECT_FALSE(save.Execute());
  EXPECT_EQ(script.refusals.size(), 1u);
  EXPECT_TRUE(save.FileName.isEmpty());
}

TEST_F(DialogTest, OpenDialogAsksNoOverwriteQuestion) {
  TOpenDialog open;
  open.Options = ofOverwritePrompt | ofFileMustExist;
  script.Push({Path("existing.log"), false});
  script.Push({Path("missing.bin"), true});
  ASSERT_TRUE(open.Execute());
  EXPECT_EQ(open.FileName.toStdString(), Path("existing.log"));
  EXPECT_FALSE(open.Execute()) << "a missing file is refused, nothing left";
  EXPECT_EQ(script.refusals.size(), 1u);
}

}  // namespace

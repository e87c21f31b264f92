// Capturing received bytes to a file through a scripted port: the bytes as
// they arrived whatever the screen makes of them, the command, write failures.
#include "support/form_fixture.h"

#include <QFile>

#include <csignal>
#include <optional>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace {

// The dialog's options are compared with this value for equality, so a flag too many, such as
// ofOverwritePrompt, fails a test as surely as a missing one.
constexpr unsigned kCaptureOptions = ofHideReadOnly | ofPathMustExist | ofNoReadOnlyReturn;

// The marker for a file that can't be opened keeps a missing file apart from an empty one; a test
// that expects "" therefore also proves that the file exists.
std::string ReadAll(const std::string& path) {
  QFile f(QFile::decodeName(path.c_str()));
  if (!f.open(QIODevice::ReadOnly)) return "<unreadable>";
  return f.readAll().toStdString();
}

// ASSERT_TRUE needs a function returning void, and its failure leaves only this helper: the
// calling test goes on. The file is closed, and its bytes flushed, when f goes out of scope.
void WriteAll(const std::string& path, const std::string& bytes) {
  QFile f(QFile::decodeName(path.c_str()));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

// Every byte value, then escape sequences the interpreter would swallow.
std::string Received() {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  // The length is given by hand and must follow any change to the text: 4 + 6 + 3 = 13 bytes for
  // the three sequences.
  bytes += std::string("\x1b[2J\x1b[5;7H\x1b[K", 13);
  // Without the length the string would end at the first NUL and add nothing. The whole comes to
  // 256 + 13 + 4 = 273 bytes.
  bytes += std::string("\0\0\r\n", 4);
  return bytes;
}

class CaptureTest : public FormFixture {
 protected:
  TMainForm& Start() {
    TMainForm& f = Create();
    f.Timer1.stop();  // ticks are driven by the test
    return f;
  }
  std::string Path(const char* name) const { return dir.filePath(name).toStdString(); }
  // Queues the dialog's answer first, because the click asks for it at once. Call it only while no
  // capture runs: the same button then stops the capture without a dialog, and the queued path
  // would be left over for a later one.
  void Capture(TMainForm& f, const std::string& path) {
    dialogs.Confirm(path);
    f.ReceFileBtnClick(f.ReceFileBtn);
  }
  // Calls the tick's handler directly, so the bytes have been taken from the port and handled when
  // this returns; no waiting is needed.
  void DeliverAndTick(TMainForm& f, const std::string& bytes) {
    com2->Deliver(bytes);
    f.Timer1Timer(&f.Timer1);
  }
  // The handle, the caption and the colour change together, so every way a capture can end is
  // checked against all three.
  void ExpectIdle(TMainForm& f) {
    EXPECT_EQ(f.FCaptureFile, INVALID_HANDLE_VALUE);
    EXPECT_EQ(f.ReceFileBtn->Caption(), "Receive to file");
    EXPECT_EQ(f.ReceFileBtn->FontColor(), clBlack);
  }
};

TEST_F(CaptureTest, BytesArriveAsReceivedInEveryScreenMode) {
  struct Mode {
    int hex, ansi;
  };
  TMainForm& f = Start();
  const std::string bytes = Received();
  for (const Mode m : {Mode{0, 0}, Mode{1, 0}, Mode{0, 1}, Mode{1, 1}}) {
    SCOPED_TRACE(testing::Message() << "hex " << m.hex << " ansi " << m.ansi);
    f.FHex = m.hex;
    f.FAnsi = m.ansi;
    // Each mode writes a file of its own, modes00.log to modes11.log, so no round meets an
    // existing file and its question.
    const std::string path =
        Path(("modes" + std::to_string(m.hex) + std::to_string(m.ansi) + ".log").c_str());
    Capture(f, path);
    ASSERT_NE(f.FCaptureFile, INVALID_HANDLE_VALUE);
    // In three ticks, the middle one cutting an escape sequence in two.
    DeliverAndTick(f, bytes.substr(0, 100));
    f.Timer1Timer(&f.Timer1);  // nothing received: nothing written
    DeliverAndTick(f, bytes.substr(100, 160));
    DeliverAndTick(f, bytes.substr(260));
    f.ReceFileBtnClick(f.ReceFileBtn);
    ExpectIdle(f);
    EXPECT_EQ(ReadAll(path), bytes);
  }
}

TEST_F(CaptureTest, TypedEchoIsNotCaptured) {
  // The settings must be written before Start() creates the form, or echo would not be on from the
  // start.
  WriteSettings("[SETTINGS]\nECHO=1\n");
  TMainForm& f = Start();
  const std::string path = Path("echo.log");
  Capture(f, path);
  for (char key : std::string("typed\r")) f.FormKeyPress(&f, key);
  DeliverAndTick(f, "from device");
  for (char key : std::string("more")) f.FormKeyPress(&f, key);
  f.Timer1Timer(&f.Timer1);
  f.ReceFileBtnClick(f.ReceFileBtn);
  EXPECT_EQ(ReadAll(path), "from device");
  // The keys did go out to the port, so their absence from the file is not due to typing that was
  // lost.
  EXPECT_EQ(std::string(com2->written.begin(), com2->written.end()), "typed\rmore");
}

// An existing file is asked about: appended to, emptied, or left alone. The
// dialog gets exactly the three options, on every use, whatever they were
// before; a new file is not asked about.
TEST_F(CaptureTest, ExistingFileIsAppendedToOrReplacedAsAnswered) {
  struct Case {
    const char* name;
    std::optional<TExistingFile> answer;  // nullopt: the question's default
    bool running;
    const char* after;  // the file after "new" arrived
  };
  const Case cases[] = {
      {"default", std::nullopt, true, "old\nnew"},
      {"append", efAppend, true, "old\nnew"},
      {"replace", efReplace, true, "new"},
      {"cancel", efCancel, false, "old\n"},
  };
  TMainForm& f = Start();
  const std::string path = Path("old.log");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteAll(path, "old\n");
    dialogs.existingAsked.clear();
    // An answer is queued only where the case has one; the first case leaves the queue empty and
    // must come out like efAppend.
    if (c.answer) dialogs.existingFiles.push_back(*c.answer);
    // Set to wrong options in every round, so the check below fails if the command sets them only
    // once or merely adds its own to what is there.
    f.OpenReceFile.Options = ofReadOnly | ofFileMustExist | ofEnableSizing | ofOverwritePrompt;
    Capture(f, path);
    EXPECT_EQ(dialogs.optionsSeen.back(), kCaptureOptions);
    EXPECT_EQ(dialogs.existingAsked, std::vector<std::string>{path});
    EXPECT_TRUE(dialogs.overwriteAsked.empty());
    EXPECT_EQ(f.FCaptureFile != INVALID_HANDLE_VALUE, c.running);
    DeliverAndTick(f, "new");
    // After a cancel nothing runs, and a click here would open the dialog again instead of
    // stopping a capture.
    if (c.running) f.ReceFileBtnClick(f.ReceFileBtn);
    ExpectIdle(f);
    EXPECT_EQ(ReadAll(path), c.after);
  }
  // The loop's last round left its question in the list; without this the check for the new file
  // would find it.
  dialogs.existingAsked.clear();
  Capture(f, Path("fresh.log"));
  EXPECT_TRUE(dialogs.existingAsked.empty());
  DeliverAndTick(f, "new");
  f.ReceFileBtnClick(f.ReceFileBtn);
  EXPECT_EQ(ReadAll(Path("fresh.log")), "new");
}

TEST_F(CaptureTest, StartCommand) {
  TMainForm& f = Start();
  // Counted from zero in rows of 80: 2 * 80 + 3 = 163.
  f.FTextScreen.FCursor = 163;  // row 2, column 3
  const std::string sent = Path("being-sent.bin");
  WriteAll(sent, "contents of the file being sent");
  com2->modemStatus = MS_CTS_ON;
  struct Case {
    const char* name;
    std::optional<std::string> answer;
    bool running;
    int beeps;
  };
  // The case that starts a capture must stay last: once it runs, the next click would stop it
  // instead of asking for a file.
  const Case cases[] = {
      {"cancelled", std::nullopt, false, 0},
      {"file being sent", sent, false, 1},
      {"backslash in the name", Path("trace\\1.log"), true, 0},
  };
  // The send starts before the cases and no tick runs in this test, so its file is still open when
  // the second case picks it for the capture.
  dialogs.Confirm(sent);
  f.SendaFileClick(f.SendaFile);
  ASSERT_NE(f.FSendFile, INVALID_HANDLE_VALUE);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    f.StatusBar->SetPanelText(6, "before");
    ui.Clear();
    dialogs.Push({c.answer, true});
    f.ReceFileBtnClick(f.ReceFileBtn);
    EXPECT_EQ(f.StatusBar->PanelText(6), "before");
    EXPECT_EQ(static_cast<int>(ui.beeps.size()), c.beeps);
    ExpectCaretRecreated(f);
    if (c.running) {
      // The backslash is part of the file's name here, not a separator, so the caption shows
      // "trace\1.log" and not just "1.log".
      EXPECT_EQ(f.ReceFileBtn->Caption(), "Stop receiving: trace\\1.log");
      EXPECT_EQ(f.ReceFileBtn->FontColor(), clYellow);
    } else {
      ExpectIdle(f);
    }
  }
  // Refusing the file must come before anything empties or extends it.
  EXPECT_EQ(ReadAll(sent), "contents of the file being sent");
}

// The running capture's button names the file; cut to fit, it keeps both
// ends, and the tool tip has the whole caption.
TEST_F(CaptureTest, TheStopCaptionFitsItsButton) {
  TMainForm& f = Start();
  // The widths compared below are those of the window as laid out on screen.
  f.show();
  Capture(f, Path("capture1.log"));
  const QString caption = f.ReceFileBtn->Caption();
  EXPECT_EQ(caption, "Stop receiving: capture1.log");
  EXPECT_LE(f.ReceFileBtn->sizeHint().width(), f.ReceFileBtn->width());
  // Whether the caption has to be cut depends on the font, so both outcomes pass; Caption() gives
  // the full text either way.
  if (f.ReceFileBtn->text() != caption) {
    EXPECT_EQ(f.ReceFileBtn->toolTip(), caption);
    EXPECT_TRUE(f.ReceFileBtn->text().endsWith(".log"));
  }
  f.ReceFileBtnClick(f.ReceFileBtn);
  EXPECT_EQ(f.ReceFileBtn->text(), "Receive to file");
  EXPECT_EQ(f.ReceFileBtn->toolTip(), "");
}

TEST_F(CaptureTest, CommandDuringACaptureStopsIt) {
  TMainForm& f = Start();
  Capture(f, Path("stop.log"));
  f.StatusBar->SetPanelText(6, "57 %");
  ui.Clear();
  // The counts are taken after the capture has started, so that only the stopping click is
  // measured.
  const int shown = dialogs.shown;
  const int hides = f.FCaretHideCount;
  f.ReceFileBtnClick(f.ReceFileBtn);
  ExpectIdle(f);
  EXPECT_TRUE(ui.beeps.empty());
  EXPECT_TRUE(ui.caretCalls.empty());
  EXPECT_EQ(f.FCaretHideCount, hides);
  EXPECT_EQ(dialogs.shown, shown);
  EXPECT_EQ(f.StatusBar->PanelText(6), "57 %");
  DeliverAndTick(f, "after");
  // The file exists but stayed empty: bytes that arrive after the stop no longer reach it.
  EXPECT_EQ(ReadAll(Path("stop.log")), "");
}

// A write that fails ends the capture; what earlier ticks wrote stays. The
// file-size limit makes the second block fail part way through.
TEST_F(CaptureTest, WriteFailureEndsTheCapture) {
  struct Case {
    const char* name;
    bool deviceFull;  // else a 1000-byte file-size limit
  };
  TMainForm& f = Start();
  const std::string first(600, 'a');
  for (const Case c : {Case{"/dev/full", true}, Case{"file size limit", false}}) {
    SCOPED_TRACE(c.name);
    const std::string path = c.deviceFull ? std::string("/dev/full") : Path("limited.log");
    Capture(f, path);
    ASSERT_NE(f.FCaptureFile, INVALID_HANDLE_VALUE);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Writing past the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets
    // the write fail with an error the form can handle.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    if (!c.deviceFull) {
      rlimit limited = saved;
      // Only the soft limit is lowered; the hard one stays, so the saved value can be set again
      // afterwards.
      limited.rlim_cur = 1000;
      ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    }
    ui.Clear();
    DeliverAndTick(f, first);
    const bool failedAtOnce = f.FCaptureFile == INVALID_HANDLE_VALUE;
    // The first 600 bytes fit under the limit of 1000; of the second 600 only 400 do. On /dev/full
    // the first write already fails, so this tick is left out.
    if (!failedAtOnce) DeliverAndTick(f, std::string(600, 'b'));
    // The limit and the handler are put back before the checks, so that no later write of the test
    // is held to 1000 bytes.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(failedAtOnce, c.deviceFull);
    EXPECT_EQ(f.StatusBar->PanelText(6), "Receive Error");
    EXPECT_EQ(ui.beeps, std::vector<UINT>{kDefaultBeep});
    ExpectIdle(f);
    if (!c.deviceFull) {
      // Only the first block is compared; how much of the second one remains is left open.
      EXPECT_EQ(ReadAll(path).substr(0, 600), first);
    }

    // A later capture starts normally.
    QFile::remove(QString::fromStdString(Path("again.log")));
    // The file was removed just before, as the second round would otherwise find the one the first
    // round wrote.
    Capture(f, Path("again.log"));
    DeliverAndTick(f, "again");
    f.ReceFileBtnClick(f.ReceFileBtn);
    EXPECT_EQ(ReadAll(Path("again.log")), "again");
  }
}

TEST_F(CaptureTest, CaptureAndSendTogether) {
  TMainForm& f = Start();
  com2->modemStatus = MS_CTS_ON;
  std::string outgoing;
  // 13 is odd, so the low byte runs through all 256 values before it repeats; i = 20 gives 260,
  // stored as 4.
  for (int i = 0; i < 5000; ++i) outgoing += static_cast<char>(i * 13);
  const std::string sendPath = Path("out.bin");
  WriteAll(sendPath, outgoing);
  const std::string capturePath = Path("in.log");
  Capture(f, capturePath);
  dialogs.Confirm(sendPath);
  f.SendaFileClick(f.SendaFile);
  EXPECT_EQ(f.ReceFileBtn->FontColor(), clYellow);
  EXPECT_EQ(f.SendaFile->FontColor(), clYellow);

  std::string incoming;
  // The limit of 100 ticks turns a send that never finishes into a failed check below instead of
  // an endless loop.
  for (int tick = 0; tick < 100 && f.FSendFile != INVALID_HANDLE_VALUE; ++tick) {
    const std::string block = "tick " + std::to_string(tick) + "\r\n";
    incoming += block;
    if (tick == 2) f.ChangeBaud("9600");  // both go on across a rate change
    DeliverAndTick(f, block);
  }
  EXPECT_EQ(f.FSendFile, INVALID_HANDLE_VALUE);
  EXPECT_NE(f.FCaptureFile, INVALID_HANDLE_VALUE);
  f.ReceFileBtnClick(f.ReceFileBtn);
  // Each side is compared with its own data, so bytes that strayed from one transfer into the
  // other would show.
  EXPECT_EQ(ReadAll(capturePath), incoming);
  EXPECT_EQ(std::string(com2->written.begin(), com2->written.end()), outgoing);
}

// The form's close ends both transfers before the port goes.
TEST_F(CaptureTest, CloseEndsBothTransfers) {
  TMainForm& f = Start();
  const std::string sendPath = Path("out.bin");
  WriteAll(sendPath, std::string(5000, 'x'));
  Capture(f, Path("in.log"));
  dialogs.Confirm(sendPath);
  f.SendaFileClick(f.SendaFile);
  DeliverAndTick(f, "kept");
  f.FormClose(&f);
  EXPECT_EQ(f.FSendFile, INVALID_HANDLE_VALUE);
  EXPECT_EQ(f.FCaptureFile, INVALID_HANDLE_VALUE);
  EXPECT_EQ(ReadAll(Path("in.log")), "kept");
  // Both files are free again: each can be opened for writing.
  for (const std::string& path : {sendPath, Path("in.log")}) {
    // Share mode 0 asks for the file alone, which is refused while another handle to it is open; a
    // valid handle thus shows that the form's own was really closed, not just forgotten.
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(h, INVALID_HANDLE_VALUE) << path;
    CloseHandle(h);
  }
}

}  // namespace

// Sending a file to a scripted port: block sizes, the port's free room and
// short writes, flow control, the end, failures, progress and the command.
#include "support/form_fixture.h"
#include "support/paint_counter.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace {

std::vector<std::uint8_t> Pattern(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  return bytes;
}

class SendTest : public FormFixture {
 protected:
  void SetUp() override {
    FormFixture::SetUp();
    com2->modemStatus = MS_CTS_ON;
  }

  TMainForm& Start() {
    TMainForm& f = Create();
    f.Timer1.stop();  // ticks are driven by the test
    return f;
  }

  std::string WriteFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    QFile f(dir.filePath(QString::fromStdString(name)));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    return QFile::encodeName(f.fileName()).toStdString();
  }

  // A sparse file of the given size; empty when the file system refuses it.
  std::string SparseFile(const std::string& name, std::uint64_t size) {
    const std::string path =
        QFile::encodeName(dir.filePath(QString::fromStdString(name))).toStdString();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return {};
    const bool ok = ::ftruncate(fd, static_cast<off_t>(size)) == 0;
    ::close(fd);
    return ok ? path : std::string();
  }

  // Starts a send through the command, the dialog answering with path.
  void Send(TMainForm& f, const std::string& path) {
    dialogs.Confirm(path);
    f.SendaFileClick(f.SendaFile);
  }

  // Ticks until the send ends; the bytes each tick wrote.
  std::vector<std::size_t> RunToEnd(TMainForm& f, int maxTicks = 100000) {
    std::vector<std::size_t> perTick;
    for (int i = 0; i < maxTicks && f.FSendFile != INVALID_HANDLE_VALUE; ++i) {
      const std::size_t before = com2->written.size();
      f.Timer1Timer(&f.Timer1);
      perTick.push_back(com2->written.size() - before);
    }
    EXPECT_EQ(f.FSendFile, INVALID_HANDLE_VALUE) << "send did not end";
    return perTick;
  }

  static std::uint64_t Position(HANDLE file) {
    LONG high = 0;
    const DWORD low = SetFilePointer(file, 0, &high, FILE_CURRENT);
    return (std::uint64_t{static_cast<DWORD>(high)} << 32) | low;
  }

  static void Seek(HANDLE file, std::uint64_t to) {
    LONG high = static_cast<LONG>(to >> 32);
    SetFilePointer(file, static_cast<LONG>(to & 0xFFFFFFFF), &high, FILE_BEGIN);
  }

  QString Panel6() const { return form->StatusBar->PanelText(6); }

  void ExpectIdle(TMainForm& f) {
    EXPECT_EQ(f.FSendFile, INVALID_HANDLE_VALUE);
    EXPECT_EQ(f.SendaFile->Caption(), "Send a file");
    EXPECT_EQ(f.SendaFile->FontColor(), clBlack);
    EXPECT_EQ(f.Send1->text(), "&Send ...");  // the form's caption, also after a send
  }
};

// Each step reads at most the block size of the rate, hands it on in pieces
// of at most 64 bytes, and the file arrives whole and in order.
TEST_F(SendTest, BlockSizeFollowsTheRate) {
  const std::vector<std::uint8_t> bytes = Pattern(20000);
  const std::string path = WriteFile("rates.bin", bytes);
  struct Case {
    const char* baud;
    std::size_t block;
  };
  for (const Case c :
       {Case{"1200", 64}, Case{"2400", 128}, Case{"9600", 256}, Case{"19200", 512},
        Case{"38400", 1024}, Case{"115200", 1024}, Case{"230400", 2048}, Case{"921600", 8192}}) {
    SCOPED_TRACE(c.baud);
    TMainForm& f = form ? *form : Start();
    f.ChangeBaud(c.baud);
    EXPECT_EQ(f.FSendChunk, c.block);
    com2->written.clear();
    com2->writeSizes.clear();
    Send(f, path);
    const std::vector<std::size_t> perTick = RunToEnd(f);
    // The queue's free room (4096 when empty) caps the fastest rates.
    EXPECT_EQ(*std::max_element(perTick.begin(), perTick.end()),
              std::min<std::size_t>(c.block, 4096));
    EXPECT_EQ(com2->written, bytes);
    EXPECT_LE(*std::max_element(com2->writeSizes.begin(), com2->writeSizes.end()), 64u);
    EXPECT_EQ(Panel6(), "OK");
  }
}

TEST_F(SendTest, ReadsNoMoreThanTheOutputQueueHasRoomFor) {
  TMainForm& f = Start();
  const std::vector<std::uint8_t> bytes = Pattern(5000);
  Send(f, WriteFile("room.bin", bytes));
  com2->outQueueFill = 4096 - 100;
  f.Timer1Timer(&f.Timer1);
  EXPECT_EQ(com2->writeSizes, (std::vector<DWORD>{64, 36}));
  EXPECT_EQ(f.FSentBytes, 100u);
  EXPECT_EQ(Position(f.FSendFile), 100u);

  com2->outQueueFill = 4096;  // full: nothing is read
  f.Timer1Timer(&f.Timer1);
  EXPECT_EQ(com2->written.size(), 100u);
  EXPECT_EQ(Position(f.FSendFile), 100u);
}

// What the port does not take goes back into the file and is sent next time.
TEST_F(SendTest, ShortWritePutsTheRestBack) {
  TMainForm& f = Start();
  const std::vector<std::uint8_t> bytes = Pattern(1000);
  Send(f, WriteFile("short.bin", bytes));
  com2->outQueueFill = 4096 - 200;
  com2->writeAccepts = {64, 10};
  f.Timer1Timer(&f.Timer1);
  EXPECT_EQ(f.FSentBytes, 74u);
  EXPECT_EQ(Position(f.FSendFile), 74u);
  EXPECT_EQ(com2->written, std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 74));
  EXPECT_EQ(Panel6(), "7 %");

  com2->outQueueFill = 0;
  com2->writeAccepts = {0};  // nothing taken: nothing counted
  f.Timer1Timer(&f.Timer1);
  EXPECT_EQ(f.FSentBytes, 74u);
  EXPECT_EQ(Position(f.FSendFile), 74u);

  RunToEnd(f);
  EXPECT_EQ(com2->written, bytes);
  EXPECT_EQ(Panel6(), "OK");
}

// The step runs only with a send running, room in the queue and CTS high or
// not obeyed, asked in that order: the queue only while a send runs, CTS only
// when there is room. A step that does not run does not pause either.
TEST_F(SendTest, StepConditionAndPause) {
  struct Case {
    bool sending;
    DWORD fill;
    bool cts;
    bool flow;
    bool runs;
  };
  const Case cases[] = {
      {false, 0, true, true, false},   {true, 0, true, true, true},
      {true, 0, false, true, false},   {true, 0, false, false, true},
      {true, 4096, true, true, false}, {true, 4000, false, false, true},
  };
  WriteSettings("[SETTINGS]\nTRDELAYED=100\n");
  TMainForm& f = Start();
  const std::string path = WriteFile("cond.bin", Pattern(3000));
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "sending " << c.sending << " fill " << c.fill << " cts "
                                    << c.cts << " flow " << c.flow);
    if (c.sending) Send(f, path);
    ui.sleeps.clear();
    com2->written.clear();
    com2->outQueueFill = c.fill;
    com2->modemStatus = c.cts ? MS_CTS_ON : 0;
    f.FPort->SetCtsFlow(c.flow);
    const int queueQueries = com2->statusCalls;
    const int lineQueries = com2->modemStatusCalls;
    f.FSession.SendStep();
    EXPECT_EQ(!com2->written.empty(), c.runs);
    EXPECT_EQ(ui.sleeps, c.runs ? std::vector<DWORD>{100} : std::vector<DWORD>{});
    EXPECT_EQ(com2->statusCalls - queueQueries, c.sending ? 1 : 0);
    EXPECT_EQ(com2->modemStatusCalls - lineQueries, c.sending && c.fill < 4096 ? 1 : 0);
    f.StopSending();
  }
}

TEST_F(SendTest, EmptyFileEndsAtTheFirstStep) {
  WriteSettings("[SETTINGS]\nTRDELAYED=100\n");
  TMainForm& f = Start();
  Send(f, WriteFile("empty.bin", {}));
  EXPECT_EQ(Panel6(), "...");
  EXPECT_EQ(f.FSendSize, 0u);
  ui.beeps.clear();
  f.Timer1Timer(&f.Timer1);
  EXPECT_EQ(Panel6(), "OK");
  EXPECT_EQ(ui.beeps, (std::vector<UINT>{kDefaultBeep, kDefaultBeep}));
  EXPECT_EQ(ui.sleeps, std::vector<DWORD>{100});  // the last step pauses too
  EXPECT_TRUE(com2->written.empty());
  ExpectIdle(f);
}

// A file that opens but cannot be read: /proc/self/mem fails at address 0.
TEST_F(SendTest, FailedReadEndsWithError) {
  TMainForm& f = Start();
  Send(f, "/proc/self/mem");
  ASSERT_NE(f.FSendFile, INVALID_HANDLE_VALUE) << "expected /proc/self/mem to open";
  ui.beeps.clear();
  f.Timer1Timer(&f.Timer1);
  EXPECT_EQ(Panel6(), "Error");
  EXPECT_EQ(ui.beeps, (std::vector<UINT>{kDefaultBeep, kDefaultBeep}));
  ExpectIdle(f);
}

// The command: the dialog's outcome, the captions and the caret around it.
TEST_F(SendTest, StartCommand) {
  TMainForm& f = Start();
  f.FTextScreen.FCursor = 163;  // row 2, column 3
  const std::string good = WriteFile("a\\b.bin", Pattern(10));
  struct Case {
    const char* name;
    std::optional<std::string> answer;
    bool running;
    QString panel;
    int beeps;
  };
  const Case cases[] = {
      {"cancelled", std::nullopt, false, "before", 0},
      {"missing", dir.filePath("missing.bin").toStdString(), false, "Error", 1},
      {"a backslash is part of the name", good, true, "...", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    f.StatusBar->SetPanelText(6, "before");
    ui.Clear();
    dialogs.Push({c.answer, true});
    f.SendaFileClick(f.Send1);
    EXPECT_EQ(Panel6(), c.panel);
    EXPECT_EQ(static_cast<int>(ui.beeps.size()), c.beeps);
    ExpectCaretRecreated(f);
    if (c.running) {
      EXPECT_EQ(f.SendaFile->Caption(), "Stop [a\\b.bin]");
      EXPECT_EQ(f.Send1->text(), "Stop [a\\b.bin]");
      EXPECT_EQ(f.SendaFile->FontColor(), clYellow);
    } else {
      EXPECT_EQ(f.FSendFile, INVALID_HANDLE_VALUE);
      EXPECT_EQ(f.SendaFile->Caption(), "Send a file");
      EXPECT_EQ(f.Send1->text(), "&Send ...");
    }
  }
  EXPECT_EQ(dialogs.optionsSeen.back(), f.OpenDialog1.Options);
}

TEST_F(SendTest, CommandDuringASendStopsIt) {
  TMainForm& f = Start();
  Send(f, WriteFile("stop.bin", Pattern(5000)));
  f.Timer1Timer(&f.Timer1);
  ui.Clear();
  const int shown = dialogs.shown;
  const int hides = f.FCaretHideCount;
  f.SendaFileClick(f.SendaFile);
  EXPECT_EQ(Panel6(), "User abort");
  EXPECT_EQ(ui.beeps, std::vector<UINT>{kDefaultBeep});
  EXPECT_EQ(dialogs.shown, shown);
  EXPECT_TRUE(ui.caretCalls.empty());
  EXPECT_EQ(f.FCaretHideCount, hides);
  ExpectIdle(f);
  f.Timer1Timer(&f.Timer1);
  EXPECT_EQ(com2->written.size(), 1024u);
}

// Progress of files larger than 42,949,672 bytes (where x 100 overflows 32
// bits) and of files of 4 GiB and more; a sparse file stands for each.
TEST_F(SendTest, ProgressOfLargeFiles) {
  struct Case {
    std::uint64_t size;
    std::uint64_t seekTo;  // before the step, which then sends 1024 bytes
    const char* before;
    const char* after;
  };
  const Case cases[] = {
      {100000000, 50000000 - 1024, "49 %", "50 %"},
      {100000000, 100000000 - 1024, "98 %", "100 %"},
      {(std::uint64_t{1} << 32) + 100, (std::uint64_t{1} << 31) + 50 - 1024, "49 %", "50 %"},
      // Low 32 bits 0: not an empty file.
      {std::uint64_t{1} << 32, 0, "...", "0 %"},
  };
  TMainForm& f = Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    const std::string path = SparseFile("big.bin", c.size);
    if (path.empty()) GTEST_SKIP() << "no sparse files here";
    Send(f, path);
    ASSERT_NE(f.FSendFile, INVALID_HANDLE_VALUE);
    EXPECT_EQ(f.FSendSize, static_cast<DWORD>(c.size));
    if (c.seekTo > 0) {
      Seek(f.FSendFile, c.seekTo);
      f.FSentBytes = static_cast<DWORD>(c.seekTo);
      f.StatusBar->SetPanelText(6, c.before);
    }
    f.Timer1Timer(&f.Timer1);
    EXPECT_EQ(Panel6(), c.after);
    EXPECT_EQ(Position(f.FSendFile), c.seekTo + 1024);
    f.StopSending();
  }
}

// Panel 6 is written only when the percentage changes: a shown bar is not
// repainted by steps that leave it at "0 %".
TEST_F(SendTest, UnchangedProgressDoesNotRepaint) {
  const std::string path = SparseFile("slow.bin", 10000000);
  if (path.empty()) GTEST_SKIP() << "no sparse files here";
  TMainForm& f = Start();
  f.show();
  PaintCounter barPaints(f.StatusBar);
  Send(f, path);
  f.Timer1Timer(&f.Timer1);
  EXPECT_EQ(Panel6(), "0 %");
  QCoreApplication::processEvents();
  const int paints = barPaints.count;
  for (int i = 0; i < 5; ++i) f.Timer1Timer(&f.Timer1);
  QCoreApplication::processEvents();
  EXPECT_EQ(barPaints.count, paints);
  EXPECT_EQ(Panel6(), "0 %");
}

// A file being captured is open for writing: it cannot be sent.
TEST_F(SendTest, FileBeingCapturedCannotBeSent) {
  TMainForm& f = Start();
  const std::string path = dir.filePath("capture.log").toStdString();
  dialogs.Confirm(path);
  f.ReceFileBtnClick(f.ReceFileBtn);
  ASSERT_NE(f.FCaptureFile, INVALID_HANDLE_VALUE);
  ui.beeps.clear();
  Send(f, path);
  EXPECT_EQ(f.FSendFile, INVALID_HANDLE_VALUE);
  EXPECT_EQ(ui.beeps, std::vector<UINT>{kDefaultBeep});
  EXPECT_EQ(Panel6(), "Error");
}

// A send goes on across a rate change, with the new rate's block size.
TEST_F(SendTest, SendSurvivesARateChange) {
  TMainForm& f = Start();
  const std::vector<std::uint8_t> bytes = Pattern(6000);
  Send(f, WriteFile("change.bin", bytes));
  f.Timer1Timer(&f.Timer1);
  f.ChangeBaud("9600");
  const std::vector<std::size_t> perTick = RunToEnd(f);
  EXPECT_EQ(perTick.front(), 256u);
  EXPECT_EQ(com2->written, bytes);
}

// A file that cannot seek (a terminal device) cannot take back what the port
// refused: the send ends with "Error" instead of skipping those bytes.
TEST_F(SendTest, UnseekableFileEndsWhenThePortRefusesBytes) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  // One whole line waits on the terminal side, so its first read returns it.
  ASSERT_EQ(::write(master, "0123456789abcdef\n", 17), 17);
  TMainForm& f = Start();
  f.FSession.OpenSendFile(::ptsname(master));
  ASSERT_NE(f.FSendFile, INVALID_HANDLE_VALUE);
  com2->writeAccepts = {10};
  ui.beeps.clear();
  f.Timer1Timer(&f.Timer1);
  EXPECT_EQ(std::string(com2->written.begin(), com2->written.end()), "0123456789");
  EXPECT_EQ(Panel6(), "Error");
  EXPECT_EQ(ui.beeps, (std::vector<UINT>{kDefaultBeep, kDefaultBeep}));
  ExpectIdle(f);
  ::close(master);
}

TEST(BaseNameTest, LastNonEmptyPieceBetweenSlashes) {
  struct Case {
    const char* path;
    const char* base;
  };
  const Case cases[] = {
      {"/home/u/fw.bin", "fw.bin"},
      {"fw.bin", "fw.bin"},
      {"a//b/", "b"},
      {"a/b//", "b"},
      {"C:\\data\\fw.bin", "C:\\data\\fw.bin"},
      {"dir/a\\b", "a\\b"},
      {"/", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(BaseName(c.path), QString::fromLatin1(c.base)) << c.path;
  // Names are in the local 8-bit encoding (UTF-8 here).
  EXPECT_EQ(BaseName("/tmp/gr\xC3\xBC\xC3\x9F.log"), QString::fromUtf8("gr\xC3\xBC\xC3\x9F.log"));
}

}  // namespace

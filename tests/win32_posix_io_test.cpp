// The one open that never waits: which kinds of file each caller's choice
// accepts, and the descriptor's blocking mode afterwards.
#include "win32/posix_io.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using win32::FileKinds;
using win32::kRefusedKind;
using win32::OpenWithoutWaiting;

// Each row tries one path against one accepted kind, so the table shows both that a kind is let
// through and that the others are turned away. The FIFO rows have no writer, so merely returning
// is part of what they check.
TEST(OpenWithoutWaiting, AcceptsOnlyTheKindsAskedForAndNeverWaitsOnAFifo) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string file = dir.filePath("file").toStdString();
  const std::string fifo = dir.filePath("fifo").toStdString();
  {
    QFile f(QString::fromStdString(file));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string folder = dir.path().toStdString();

  struct Row {
    std::string path;
    FileKinds accepts;
    bool opens;
  };
  // A FIFO without a writer would keep a blocking open waiting for ever.
  const Row rows[] = {
      {file, FileKinds::kRegular, true},
      {file, FileKinds::kNotDirOrFifo, true},
      {file, FileKinds::kCharacterDevice, false},
      {folder, FileKinds::kRegular, false},
      {folder, FileKinds::kNotDirOrFifo, false},
      {folder, FileKinds::kCharacterDevice, false},
      {fifo, FileKinds::kRegular, false},
      {fifo, FileKinds::kNotDirOrFifo, false},
      {fifo, FileKinds::kCharacterDevice, false},
      {"/dev/null", FileKinds::kRegular, false},
      {"/dev/null", FileKinds::kNotDirOrFifo, true},
      {"/dev/null", FileKinds::kCharacterDevice, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path + " kinds " + std::to_string(static_cast<int>(row.accepts)));
    // Filled by the call under test, fresh for each row, so a stale result from the row before
    // cannot match.
    struct stat info {};
    const int fd = OpenWithoutWaiting(row.path.c_str(), O_RDONLY, 0, row.accepts, &info);
    if (!row.opens) {
      EXPECT_EQ(fd, kRefusedKind);
      continue;
    }
    ASSERT_GE(fd, 0) << errno;
    // The inode from the call must equal that of a separate stat by path, which shows that info
    // describes the file really opened.
    EXPECT_EQ(info.st_ino, [&] {
      struct stat byPath {};
      ::stat(row.path.c_str(), &byPath);
      return byPath.st_ino;
    }());
    // Status flags belong to the open file. A leftover O_NONBLOCK would make later reads fail with
    // EAGAIN where the caller expects them to block.
    const int status = ::fcntl(fd, F_GETFL);
    EXPECT_EQ(status & O_NONBLOCK, 0) << "blocking again unless asked";
    // No row passes O_CLOEXEC, so the call has to add it itself.
    EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    ::close(fd);
  }

  struct stat info {};
  const int fd =
      OpenWithoutWaiting("/dev/null", O_RDWR | O_NONBLOCK, 0, FileKinds::kCharacterDevice, &info);
  ASSERT_GE(fd, 0);
  EXPECT_NE(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0) << "non-blocking when asked";
  ::close(fd);

  // Cleared first, so that ENOENT below can only come from this open.
  errno = 0;
  EXPECT_EQ(OpenWithoutWaiting(dir.filePath("missing").toStdString().c_str(), O_RDONLY, 0,
                               FileKinds::kRegular, &info),
            -1);
  EXPECT_EQ(errno, ENOENT);
}

}  // namespace

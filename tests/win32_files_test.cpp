// File handles: open dispositions, reading and writing, the file pointer, the
// size, share locks, a full medium, attributes, renaming and removing, and the
// current directory.
#include <windows.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <csignal>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Each test gets its own temporary folder and a list of the handles it opened. TearDown closes
// what is left in the list before the members are destroyed, so the folder is removed with no
// handle from the list still open in it.
class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir.isValid()); }
  void TearDown() override {
    for (HANDLE h : handles) CloseHandle(h);
  }

  std::string Path(const char* name) const { return dir.filePath(name).toStdString(); }

  // Files are prepared and read back through QFile, not through the calls under test, so an error
  // in WriteFile cannot be hidden by a matching one in ReadFile. The QFile destructor flushes and
  // closes the file on return.
  void Put(const char* name, const std::string& bytes) {
    QFile f(dir.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes.data(), static_cast<qint64>(bytes.size()));
  }

  std::string Get(const char* name) {
    QFile f(dir.filePath(name));
    // A file that cannot be opened gives a marker text, which keeps it apart from an empty file.
    if (!f.open(QIODevice::ReadOnly)) return "<missing>";
    return f.readAll().toStdString();
  }

  // Opens and remembers the handle for closing; INVALID_HANDLE_VALUE passes through.
  HANDLE Open(const std::string& path, DWORD access, DWORD disposition) {
    // Share mode 0 is used for all opens in these tests; whether two handles may coexist is
    // decided by their access, as ShareLocksBetweenHandles shows.
    HANDLE h = CreateFileA(path.c_str(), access, 0, nullptr, disposition, 0, nullptr);
    if (h != INVALID_HANDLE_VALUE) handles.push_back(h);
    return h;
  }

  // Takes the handle off the list so that TearDown does not close it twice. Use it only for
  // handles from Open: for others find returns end(), and erasing that is undefined.
  void Close(HANDLE h) {
    ASSERT_TRUE(CloseHandle(h));
    handles.erase(std::find(handles.begin(), handles.end(), h));
  }

  QTemporaryDir dir;
  std::vector<HANDLE> handles;
};

constexpr DWORD kRead = GENERIC_READ;
constexpr DWORD kWrite = GENERIC_WRITE;
constexpr DWORD kBoth = GENERIC_READ | GENERIC_WRITE;

TEST_F(FilesTest, WriteReadBackSeekAndSize) {
  HANDLE h = Open(Path("data.bin"), kBoth, CREATE_ALWAYS);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(h, "0123456789", 10, &n, nullptr));
  EXPECT_EQ(n, 10u);

  // The starting 77 shows that the high part is really written, even when it is 0.
  DWORD high = 77;
  EXPECT_EQ(GetFileSize(h, &high), 10u);
  EXPECT_EQ(high, 0u);

  struct Seek {
    LONG distance;
    DWORD method;
    DWORD position;  // INVALID_SET_FILE_POINTER: refused, pointer unchanged
  };
  // The pointer stands at 10 after the write, and each row starts where the last accepted one
  // ended. Moving past the end is allowed (10 + 5 = 15), but a position below zero is refused: 15
  // - 16, 0 - 1 and 10 - 11 all give -1. The last row puts the pointer at 3 for the reads below.
  const Seek seeks[] = {
      {2, FILE_BEGIN, 2},
      {3, FILE_CURRENT, 5},
      {-1, FILE_CURRENT, 4},
      {-3, FILE_END, 7},
      {0, FILE_END, 10},
      {5, FILE_END, 15},
      {-16, FILE_CURRENT, INVALID_SET_FILE_POINTER},
      {-1, FILE_BEGIN, INVALID_SET_FILE_POINTER},
      {-11, FILE_END, INVALID_SET_FILE_POINTER},
      {3, FILE_BEGIN, 3},
  };
  DWORD expected = 0;
  for (const Seek& s : seeks) {
    const DWORD got = SetFilePointer(h, s.distance, nullptr, s.method);
    EXPECT_EQ(got, s.position) << s.distance << " from " << s.method;
    if (s.position != INVALID_SET_FILE_POINTER) expected = s.position;
    // A move of 0 from the current position reads the pointer without changing it, which shows
    // that a refused seek left it alone.
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), expected)
        << "pointer after " << s.distance;
  }

  char buf[16] = {};
  ASSERT_TRUE(ReadFile(h, buf, 4, &n, nullptr));
  EXPECT_EQ(std::string(buf, n), "3456");
  // Sixteen bytes are asked for and three come back, so the earlier seek to 15 did not make the
  // file longer.
  ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));
  EXPECT_EQ(std::string(buf, n), "789");
  // End of file is told only by a count of 0, so the count must be written; 99 would show that it
  // was not.
  n = 99;
  EXPECT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr)) << "end of file is success";
  EXPECT_EQ(n, 0u);

  EXPECT_EQ(SetFilePointer(nullptr, 0, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(GetFileSize(nullptr, nullptr), INVALID_FILE_SIZE);
}

TEST_F(FilesTest, PointerAndSizePastFourGiB) {
  HANDLE h = Open(Path("sparse.bin"), kBoth, CREATE_ALWAYS);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // The high part is the upper half of a 64-bit distance on the way in and of the new position on
  // the way out.
  LONG high = 1;
  ASSERT_EQ(SetFilePointer(h, 5, &high, FILE_BEGIN), 5u);  // 4 GiB + 5, the file stays sparse
  EXPECT_EQ(high, 1);
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(h, "x", 1, &n, nullptr));
  DWORD sizeHigh = 0;
  // One byte written at 4 GiB + 5 makes the size 4 GiB + 6, returned as low part 6 and high part
  // 1.
  EXPECT_EQ(GetFileSize(h, &sizeHigh), 6u);
  EXPECT_EQ(sizeHigh, 1u);

  // A signed 64-bit move backwards across the 4 GiB boundary.
  high = -1;
  // High part -1 with low part -10 is the 64-bit value -10. From 4294967302 that leads to
  // 4294967292, which is 0xFFFFFFFC with a high part of 0.
  EXPECT_EQ(SetFilePointer(h, -10, &high, FILE_CURRENT), 0xFFFFFFFCu);
  EXPECT_EQ(high, 0);
  // Without a high part the position must fit in 32 bits.
  EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_END), INVALID_SET_FILE_POINTER);
  // The end is at 4 GiB + 6, which one 32-bit result cannot express, so the call fails instead of
  // returning a cut-off 6.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(FilesTest, OpenDispositionsAndRefusals) {
  Put("old.txt", "old content");

  HANDLE h = Open(Path("old.txt"), kWrite, CREATE_ALWAYS);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  Close(h);
  EXPECT_EQ(Get("old.txt"), "") << "CREATE_ALWAYS empties the file";

  Put("old.txt", "kept");
  h = Open(Path("old.txt"), kWrite, OPEN_ALWAYS);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  Close(h);
  EXPECT_EQ(Get("old.txt"), "kept");

  // A FIFO with nobody at the other end makes a plain blocking open wait forever, so a mistake
  // here would show as a hanging test.
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
  struct Refusal {
    std::string path;
    DWORD access, disposition, error;
  };
  // A missing folder gives the same code as a missing file, because both are ENOENT on this
  // platform. A file used as a folder is ENOTDIR and gets the path error. Directories are refused
  // for reading as well as for writing.
  const Refusal refusals[] = {
      {Path("missing.txt"), kRead, OPEN_EXISTING, ERROR_FILE_NOT_FOUND},
      {Path("no-dir/file.txt"), kWrite, CREATE_ALWAYS, ERROR_FILE_NOT_FOUND},
      {Path("old.txt/below"), kRead, OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
      {Path("old.txt"), kWrite, CREATE_NEW, 80},
      {dir.path().toStdString(), kRead, OPEN_EXISTING, ERROR_ACCESS_DENIED},
      {dir.path().toStdString(), kWrite, OPEN_EXISTING, ERROR_ACCESS_DENIED},
      {dir.path().toStdString(), kBoth, CREATE_ALWAYS, ERROR_ACCESS_DENIED},
      {Path("fifo"), kRead, OPEN_EXISTING, ERROR_ACCESS_DENIED},    // refused, not waited on
      {Path("fifo"), kWrite, CREATE_ALWAYS, ERROR_FILE_NOT_FOUND},  // no reader at its end
  };
  for (const Refusal& r : refusals) {
    SetLastError(0);
    EXPECT_EQ(Open(r.path, r.access, r.disposition), INVALID_HANDLE_VALUE) << r.path;
    EXPECT_EQ(GetLastError(), r.error) << r.path;
  }
  // CREATE_NEW was among the refusals for this file, and it must fail without touching the
  // content.
  EXPECT_EQ(Get("old.txt"), "kept");

  // A handle may only do what it was opened for.
  h = Open(Path("old.txt"), kRead, OPEN_EXISTING);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // A refused write must still set the count, so it starts from a value other than 0.
  DWORD n = 9;
  EXPECT_FALSE(WriteFile(h, "x", 1, &n, nullptr));
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(Get("old.txt"), "kept");
}

TEST_F(FilesTest, ShareLocksBetweenHandles) {
  struct Case {
    DWORD first, firstDisposition, second, secondDisposition;
    bool secondOpens;
  };
  // Readers may share a file, but a handle with write access shares it with nobody, whichever of
  // the two came first. Read and write together count as writing.
  const Case cases[] = {
      {kRead, OPEN_EXISTING, kRead, OPEN_EXISTING, true},    // two senders of one file
      {kRead, OPEN_EXISTING, kWrite, CREATE_ALWAYS, false},  // capture into a file being sent
      {kWrite, CREATE_ALWAYS, kRead, OPEN_EXISTING, false},  // send a file being captured
      {kWrite, CREATE_ALWAYS, kWrite, CREATE_ALWAYS, false},
      {kBoth, OPEN_EXISTING, kRead, OPEN_EXISTING, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.first << " then " << c.second);
    // Written anew for each case, since a CREATE_ALWAYS in the previous one has emptied the file.
    Put("shared.bin", "payload");
    HANDLE first = Open(Path("shared.bin"), c.first, c.firstDisposition);
    ASSERT_NE(first, INVALID_HANDLE_VALUE);
    // Taken after the first open, which may itself have emptied the file. When a reader comes
    // first this is still "payload", so a second open that truncates before it checks the lock is
    // caught.
    const std::string before = Get("shared.bin");
    HANDLE second = Open(Path("shared.bin"), c.second, c.secondDisposition);
    EXPECT_EQ(second != INVALID_HANDLE_VALUE, c.secondOpens);
    if (second == INVALID_HANDLE_VALUE) {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
      EXPECT_EQ(Get("shared.bin"), before) << "a refused CREATE_ALWAYS must not empty the file";
    } else {
      Close(second);
    }
    Close(first);
    // Closing drops the lock.
    HANDLE again = Open(Path("shared.bin"), c.second, c.secondDisposition);
    // The same open that may have been refused above now has to succeed, so the refusal came from
    // the first handle and not from the file.
    EXPECT_NE(again, INVALID_HANDLE_VALUE);
    if (again != INVALID_HANDLE_VALUE) Close(again);
  }
}

TEST_F(FilesTest, FullMediumReportsWhatWasWritten) {
  // Devices are shared by all programs: no lock, and no truncation.
  HANDLE full = Open("/dev/full", kWrite, CREATE_ALWAYS);
  ASSERT_NE(full, INVALID_HANDLE_VALUE);
  // Two writers at once, which a regular file would refuse.
  HANDLE again = Open("/dev/full", kWrite, CREATE_ALWAYS);
  EXPECT_NE(again, INVALID_HANDLE_VALUE);
  DWORD n = 9;
  EXPECT_FALSE(WriteFile(full, "abc", 3, &n, nullptr));
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));

  // A file-size limit stops a write part way: the count is what reached the file.
  HANDLE h = Open(Path("limited.bin"), kWrite, CREATE_ALWAYS);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // The limit and the signal handler apply to the whole process, so both old values are kept for
  // restoring.
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // By default SIGXFSZ ends the process. Once it is ignored, a write beyond the limit fails with
  // EFBIG, which is reported as a full disk.
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limited = old;
  // Only the soft limit is lowered; with the hard limit as it was, the process may raise it again
  // afterwards.
  limited.rlim_cur = 6;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  // Six of the ten bytes fit. The call fails, yet n must say 6 so that the caller knows how much
  // was stored.
  const BOOL ok = WriteFile(h, "0123456789", 10, &n, nullptr);
  // Read before the limit and the handler are restored, so that those calls cannot disturb it. The
  // checks wait until after the restore, because test output sent to a file would meet the same
  // limit.
  const DWORD error = GetLastError();
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(ok);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_DISK_FULL));
  EXPECT_EQ(n, 6u);
  Close(h);
  EXPECT_EQ(Get("limited.bin"), "012345");
}

TEST_F(FilesTest, CloseHandleOnceOnly) {
  // Opened without the fixture's Open, so TearDown does not close this handle a further time.
  HANDLE h = CreateFileA(Path("c.txt").c_str(), kWrite, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(CloseHandle(h));
  EXPECT_FALSE(CloseHandle(h));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  DWORD n = 5;
  EXPECT_FALSE(WriteFile(h, "x", 1, &n, nullptr));
  EXPECT_EQ(n, 0u);

  // It stays closed while later handles come and go, also once its place in
  // the table is taken again, and never reaches a later handle's file.
  for (int i = 0; i < 5000; ++i) {
    HANDLE later = CreateFileA(Path("d.txt").c_str(), kWrite, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
    ASSERT_NE(later, INVALID_HANDLE_VALUE) << i << " " << GetLastError();
    // Each round closes its handle, which frees a place for the next one, but the old value must
    // not come back as a new handle. If it did, the write below would land in a file that its
    // holder never opened.
    ASSERT_NE(later, h);
    ASSERT_FALSE(WriteFile(h, "x", 1, &n, nullptr)) << i;
    ASSERT_TRUE(CloseHandle(later));
  }
  // OPEN_ALWAYS keeps the content from round to round, so a single stray write in any of them
  // would still be here.
  EXPECT_EQ(Get("d.txt"), "");
}

TEST_F(FilesTest, Attributes) {
  Put("plain.txt", "x");
  EXPECT_EQ(GetFileAttributesA(Path("plain.txt").c_str()), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(GetFileAttributesA(dir.path().toStdString().c_str()), FILE_ATTRIBUTE_DIRECTORY);
  // A missing file is told by the special value; the error code then says why.
  EXPECT_EQ(GetFileAttributesA(Path("none.txt").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(GetFileAttributesA(""), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetFileAttributesA(nullptr), INVALID_FILE_ATTRIBUTES);
}

// A rename never replaces: whatever holds the new name (a file, a directory,
// a dangling link) stays, and so does the old name.
TEST_F(FilesTest, MoveFileNeverReplaces) {
  Put("old.txt", "old");
  Put("taken.txt", "taken");
  ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
  // The link's target does not exist, so a check that follows links would take the name for free.
  // Only a look at the link itself finds it taken.
  ASSERT_EQ(::symlink(Path("nowhere").c_str(), Path("link").c_str()), 0);
  for (const char* taken : {"taken.txt", "folder", "link"}) {
    SCOPED_TRACE(taken);
    EXPECT_FALSE(MoveFileA(Path("old.txt").c_str(), Path(taken).c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(Get("old.txt"), "old");
  }
  EXPECT_EQ(Get("taken.txt"), "taken");
  // Nothing was created through the link either.
  EXPECT_FALSE(QFileInfo::exists(Path("nowhere").c_str()));

  ASSERT_TRUE(MoveFileA(Path("old.txt").c_str(), Path("new.txt").c_str()));
  EXPECT_EQ(Get("new.txt"), "old");
  EXPECT_EQ(Get("old.txt"), "<missing>");
  // The new name is free this time, so the failure is about the old one, which the previous move
  // took away.
  EXPECT_FALSE(MoveFileA(Path("old.txt").c_str(), Path("other.txt").c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(FilesTest, DeleteFileRemovesFilesAndLinksOnly) {
  Put("a.txt", "a");
  ASSERT_EQ(::symlink(Path("a.txt").c_str(), Path("link").c_str()), 0);
  ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
  // Removing a link removes the link itself; its target keeps its name and content.
  EXPECT_TRUE(DeleteFileA(Path("link").c_str()));
  EXPECT_EQ(Get("a.txt"), "a");
  EXPECT_TRUE(DeleteFileA(Path("a.txt").c_str()));
  EXPECT_EQ(Get("a.txt"), "<missing>");
  EXPECT_FALSE(DeleteFileA(Path("a.txt").c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // A directory is refused even when it is empty, as this one is.
  EXPECT_FALSE(DeleteFileA(Path("folder").c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_TRUE(QFileInfo(dir.filePath("folder")).isDir());
}

TEST_F(FilesTest, CurrentDirectory) {
  const QString old = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(dir.path()));
  // The temporary path may itself run through a link, while the system reports the resolved
  // folder, so the expected text is the canonical path.
  const std::string cwd = QDir::current().canonicalPath().toStdString();
  const auto len = static_cast<DWORD>(cwd.size());

  // The eight spare bytes are filled with '#', so the text ends in the right place only if the
  // call writes the NUL itself.
  std::vector<char> buf(cwd.size() + 8, '#');
  // On success the result is the length without the NUL. On a buffer that is too small it includes
  // the NUL, so a caller can tell the two apart by comparing it with the buffer size.
  EXPECT_EQ(GetCurrentDirectoryA(static_cast<DWORD>(buf.size()), buf.data()), len);
  EXPECT_EQ(std::string(buf.data()), cwd);

  // Too small by one: nothing copied, the size needed (with the NUL) returned.
  std::fill(buf.begin(), buf.end(), '#');
  EXPECT_EQ(GetCurrentDirectoryA(len, buf.data()), len + 1);
  EXPECT_EQ(buf[0], '#');
  // Size 0 with no buffer is the way to ask for the size needed.
  EXPECT_EQ(GetCurrentDirectoryA(0, nullptr), len + 1);

  // The root is the one folder whose path ends in a slash, and that slash must stay.
  ASSERT_TRUE(QDir::setCurrent("/"));
  char root[4] = {};
  EXPECT_EQ(GetCurrentDirectoryA(sizeof root, root), 1u);
  EXPECT_STREQ(root, "/");
  // Put back before the temporary folder is removed, so that later tests do not run in a folder
  // that is gone.
  QDir::setCurrent(old);
}

}  // namespace

// The one table from errno to Windows codes, and what a refused port open
// leaves for GetCommPermissionGroupA.
#include <windows.h>

#include "win32/errors.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>
#include <grp.h>
#include <string>
#include <sys/stat.h>

namespace {

using win32::ErrnoSource;
using win32::ErrorFromErrno;

TEST(ErrnoTable, MapsEachErrnoToItsCodeForEachSource) {
  struct Row {
    int err;
    DWORD file, port, profile;
  };
  const Row rows[] = {
      {0, ERROR_SUCCESS, ERROR_SUCCESS, ERROR_SUCCESS},
      {ENOENT, ERROR_FILE_NOT_FOUND, ERROR_FILE_NOT_FOUND, ERROR_FILE_NOT_FOUND},
      {ENXIO, ERROR_FILE_NOT_FOUND, ERROR_FILE_NOT_FOUND, ERROR_FILE_NOT_FOUND},
      {ENODEV, ERROR_FILE_NOT_FOUND, ERROR_FILE_NOT_FOUND, ERROR_FILE_NOT_FOUND},
      {EACCES, ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED},
      {EPERM, ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED},
      {EBUSY, ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED},
      {EWOULDBLOCK, ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED},
      {EBADF, ERROR_INVALID_HANDLE, ERROR_INVALID_HANDLE, ERROR_INVALID_HANDLE},
      {ENOTTY, ERROR_INVALID_FUNCTION, ERROR_INVALID_FUNCTION, ERROR_INVALID_FUNCTION},
      // A port name resolves to a device or to nothing.
      {EISDIR, ERROR_ACCESS_DENIED, ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED},
      {ENOTDIR, ERROR_PATH_NOT_FOUND, ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND},
      {ENOSPC, ERROR_DISK_FULL, ERROR_GEN_FAILURE, ERROR_DISK_FULL},
      {EDQUOT, ERROR_DISK_FULL, ERROR_GEN_FAILURE, ERROR_DISK_FULL},
      {EFBIG, ERROR_DISK_FULL, ERROR_GEN_FAILURE, ERROR_DISK_FULL},
      {EEXIST, ERROR_FILE_EXISTS, ERROR_GEN_FAILURE, ERROR_FILE_EXISTS},
      {EIO, ERROR_GEN_FAILURE, ERROR_GEN_FAILURE, ERROR_GEN_FAILURE},
      {EINVAL, ERROR_GEN_FAILURE, ERROR_GEN_FAILURE, ERROR_GEN_FAILURE},
      {EROFS, ERROR_GEN_FAILURE, ERROR_GEN_FAILURE, ERROR_GEN_FAILURE},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.err);
    EXPECT_EQ(ErrorFromErrno(row.err, ErrnoSource::kFile), row.file);
    EXPECT_EQ(ErrorFromErrno(row.err, ErrnoSource::kPort), row.port);
    EXPECT_EQ(ErrorFromErrno(row.err, ErrnoSource::kProfile), row.profile);
    // A rename is a file call, but for a name already taken.
    EXPECT_EQ(ErrorFromErrno(row.err, ErrnoSource::kRename),
              row.err == EEXIST ? static_cast<DWORD>(ERROR_ALREADY_EXISTS) : row.file);
  }
}

// A refused permission and a port held elsewhere give the same code; only the
// first leaves a permission answer, naming the group when the group may read
// and write the device. Each open sets the answer anew.
TEST(PortOpenError, TellsARefusedPermissionFromAPortHeldElsewhere) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string device = dir.filePath("tty").toStdString();
  {
    QFile f(QString::fromStdString(device));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  struct stat info {};
  ASSERT_EQ(::stat(device.c_str(), &info), 0);
  const group* owner = ::getgrgid(info.st_gid);
  ASSERT_NE(owner, nullptr);
  const std::string ownerGroup = owner->gr_name;

  struct Row {
    int err;
    mode_t mode;
    BOOL denied;
    std::string group;
  };
  const Row rows[] = {
      {EACCES, 0660, TRUE, ownerGroup}, {EPERM, 0660, TRUE, ownerGroup},
      {EACCES, 0620, TRUE, ""},  // the group may not read: joining it is no remedy
      {EBUSY, 0660, FALSE, ""},         {EWOULDBLOCK, 0660, FALSE, ""},
      {ENOENT, 0660, FALSE, ""},
  };
  char group[64];
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.err) + " mode " + std::to_string(row.mode));
    ASSERT_EQ(::chmod(device.c_str(), row.mode), 0);
    win32::PortOpenError(EACCES, device);  // a stale answer the next open replaces
    EXPECT_EQ(win32::PortOpenError(row.err, device), ErrorFromErrno(row.err, ErrnoSource::kPort));
    std::snprintf(group, sizeof group, "stale");
    EXPECT_EQ(GetCommPermissionGroupA(group, sizeof group), row.denied);
    EXPECT_EQ(group, row.group);
  }
  win32::PortOpenError(EACCES, device);
  win32::ClearPortOpenError();
  EXPECT_FALSE(GetCommPermissionGroupA(group, sizeof group));
  EXPECT_STREQ(group, "");
}

}  // namespace

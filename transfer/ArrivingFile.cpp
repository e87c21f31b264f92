// Files that arrive: a temporary file while the bytes come, its own free name
// when it is complete.
#include "transfer/ArrivingFile.h"

#include <algorithm>

namespace {

// How many temporary names, and numbered names, are tried before giving up.
constexpr int kNameTries = 10000;

}  // namespace

bool ArrivingName(const char* sent, std::size_t size, std::string* name) {
  const char* end = sent + size;
  // Walks back from the end to just after the last "/": "logs/fw.bin" gives "fw.bin". A name that
  // ends in "/" leaves base empty and is refused below.
  const char* start = end;
  while (start > sent && start[-1] != '/') --start;
  const std::string base(start, end);
  if (base.empty() || base == "." || base == "..") return false;
  const bool control = std::any_of(base.begin(), base.end(), [](char c) {
    // The cast matters where char is signed: a byte such as 0xE9 would otherwise be negative,
    // count as below 0x20 and refuse an accented name.
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  });
  if (control) return false;
  *name = base;
  return true;
}

std::string ShownName(const char* sent, std::size_t size) {
  std::string shown(sent, size);
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return shown;
}

std::string ArrivalRefusal(const std::string& folder, const char* sent, std::size_t size,
                           std::uint64_t declared, bool declaredKnown, std::string* name) {
  std::string base;
  if (!ArrivingName(sent, size, &base)) return "file name refused";
  DWORD longest = MAXDWORD;
  // A query that fails does not refuse the file: the && then skips the length test, and a name
  // that is too long shows up later, when the move fails.
  if (GetVolumeInformationA(folder.c_str(), nullptr, 0, nullptr, &longest, nullptr, nullptr, 0) &&
      base.size() > longest) {
    return "the name is longer than the folder allows (" + std::to_string(base.size()) +
           " bytes, at most " + std::to_string(longest) + ")";
  }
  ULARGE_INTEGER room{};
  // Checked when the device declared a size and the free room can be read. A file that fits
  // exactly passes, since the test is for greater than.
  if (declaredKnown && GetDiskFreeSpaceExA(folder.c_str(), &room, nullptr, nullptr) &&
      declared > room.QuadPart) {
    return "not enough room in the folder (" + std::to_string(declared) + " bytes announced, " +
           std::to_string(room.QuadPart) + " free)";
  }
  *name = base;
  return std::string();
}

std::string NumberedName(const std::string& name, int n) {
  // Takes the last dot, so "fw.tar.gz" with 1 becomes "fw.tar (1).gz". With no dot, or one at the
  // start, dot is the length, the second substr is empty and the number goes to the end.
  std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) dot = name.size();
  return name.substr(0, dot) + " (" + std::to_string(n) + ")" + name.substr(dot);
}

namespace {

std::string InFolder(const std::string& folder, const std::string& name) {
  // A folder that ends in "/", such as the root, gets no second one.
  if (!folder.empty() && folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

}  // namespace

DWORD MoveToFreeName(const std::string& path, const std::string& folder, const std::string& name,
                     std::string* kept) {
  // Round 0 tries the plain name, rounds 1 to 9999 the numbered forms. Trying the move itself,
  // rather than asking first whether a name is free, leaves no gap in which another program could
  // take it.
  for (int n = 0; n < kNameTries; ++n) {
    const std::string candidate = n == 0 ? name : NumberedName(name, n);
    // MoveFileA never replaces: a taken name fails and the next is tried.
    if (MoveFileA(path.c_str(), InFolder(folder, candidate).c_str())) {
      *kept = candidate;
      return ERROR_SUCCESS;
    }
    const DWORD error = GetLastError();
    // Another number helps against a taken name alone. Any other failure goes back at once instead
    // of being met again for each number.
    if (error != ERROR_ALREADY_EXISTS) return error;
  }
  return ERROR_ALREADY_EXISTS;
}

bool TArrivingFile::Create(const std::string& folder) {
  // An object holds at most one temporary file, so one left from an earlier Create is closed and
  // deleted first.
  Discard();
  FFolder = folder;
  for (int n = 0; n < kNameTries; ++n) {
    const std::string path = InFolder(folder, ".brakmo-" + std::to_string(n) + ".part");
    // CREATE_NEW: a name in use (even a dangling link) is passed over, never
    // opened.
    FHandle = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
    if (FHandle != INVALID_HANDLE_VALUE) {
      FTempPath = path;
      FError = ERROR_SUCCESS;
      return true;
    }
    FError = GetLastError();
    // CreateFileA reports a taken name under CREATE_NEW as ERROR_FILE_EXISTS, while MoveFileA
    // above reports ERROR_ALREADY_EXISTS; the two tests are not interchangeable.
    if (FError != ERROR_FILE_EXISTS) return false;
  }
  return false;
}

bool TArrivingFile::Write(const BYTE* bytes, DWORD count) {
  if (!IsOpen()) {
    FError = ERROR_INVALID_HANDLE;
    return false;
  }
  DWORD written = 0;
  if (!WriteFile(FHandle, bytes, count, &written, nullptr) || written != count) {
    FError = GetLastError();
    // A short write can come back without an error code; this keeps Error() from reading as
    // success after a false return.
    if (FError == ERROR_SUCCESS) FError = ERROR_WRITE_FAULT;
    return false;
  }
  return true;
}

// A close that fails may have lost data: the file is not kept.
bool TArrivingFile::CloseWhole() {
  if (!IsOpen()) {
    FError = ERROR_INVALID_HANDLE;
    return false;
  }
  if (!CloseHandle(FHandle)) {
    FError = GetLastError();
    CloseHandle(FHandle);  // releases the handle whose descriptor went
    // Must come before Discard, which would otherwise see an open file and close the handle once
    // more.
    FHandle = INVALID_HANDLE_VALUE;
    Discard();
    return false;
  }
  FHandle = INVALID_HANDLE_VALUE;
  return true;
}

bool TArrivingFile::Keep(const std::string& name, std::string* kept) {
  if (!CloseWhole()) return false;
  FError = MoveToFreeName(FTempPath, FFolder, name, kept);
  if (FError != ERROR_SUCCESS) {
    // After a failed move the bytes are still under the temporary name, and Discard deletes them
    // there. It leaves FError alone, so the caller still reads the move's code.
    Discard();
    return false;
  }
  FTempPath.clear();
  return true;
}

bool TArrivingFile::KeepTemporary(std::string* name) {
  if (!CloseWhole()) return false;
  *name = FTempPath.substr(FTempPath.rfind('/') + 1);
  // Gives the file up: with the path still set, the destructor's Discard would delete the file
  // just kept.
  FTempPath.clear();
  return true;
}

void TArrivingFile::Discard() {
  if (IsOpen()) {
    // Closed before the delete, because the file was opened without sharing and Windows refuses to
    // delete it while the handle is open.
    CloseHandle(FHandle);
    FHandle = INVALID_HANDLE_VALUE;
  }
  if (!FTempPath.empty()) {
    DeleteFileA(FTempPath.c_str());
    FTempPath.clear();
  }
}

// A file that arrives from the device. It is written under a temporary name in
// the target folder and given its own name only when it is complete, so a
// transfer that fails leaves no file under that name (the temporary file is
// removed). A name is never taken from another file: when the name is taken,
// the file gets " (1)", " (2)" ... before its extension. Names that come from
// the device pass ArrivingName first. Files go through the Windows file calls.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

// The name a file from the device is kept under: what follows the last "/"
// of what the device sent. False, and nothing for the caller to use, when
// that is empty, "." or "..", or holds a control byte (below 0x20, or 0x7F),
// which would hide or change the name on the screen.
bool ArrivingName(const char* sent, std::size_t size, std::string* name);

// Why a file the device announces cannot arrive in folder, told before a
// byte of it comes: its name refused by ArrivingName ("file name refused"),
// longer than the folder's file system takes (GetVolumeInformationA), or a
// declared size beyond the folder's free room (GetDiskFreeSpaceExA). Empty
// when it may arrive; *name then holds the name to keep it under.
std::string ArrivalRefusal(const std::string& folder, const char* sent, std::size_t size,
                           std::uint64_t declared, bool declaredKnown, std::string* name);

// A name as the device sent it, for a message: control bytes shown as "?".
std::string ShownName(const char* sent, std::size_t size);

// name with " (n)" before its extension (the part from the last "." that is
// not the first character): "fw (1).bin", "notes (2)", ".profile (1)".
std::string NumberedName(const std::string& name, int n);

// Gives the complete file at path the name in folder, or the first free
// numbered form of it, never replacing anything; *kept receives the name
// used. ERROR_SUCCESS, or the code of the failure (the file stays at path).
DWORD MoveToFreeName(const std::string& path, const std::string& folder, const std::string& name,
                     std::string* kept);

class TArrivingFile {
 public:
  TArrivingFile() = default;
  ~TArrivingFile() { Discard(); }
  TArrivingFile(const TArrivingFile&) = delete;
  TArrivingFile& operator=(const TArrivingFile&) = delete;

  // Creates an empty temporary file in folder (".brakmo-N.part", a free N).
  // False with Error() set when none can be created.
  bool Create(const std::string& folder);
  bool IsOpen() const { return FHandle != INVALID_HANDLE_VALUE; }
  // Appends bytes; false with Error() set (ERROR_DISK_FULL for a full disk).
  bool Write(const BYTE* bytes, DWORD count);
  // Closes the file and gives it name in its folder, or the first free
  // numbered form of it; *kept receives the name used. False with Error()
  // set when that fails, and the file is removed.
  bool Keep(const std::string& name, std::string* kept);
  // Closes the file and leaves it under its temporary name (a file that did
  // not arrive whole, kept for the user to look at); *name receives that
  // name. False with Error() set when the close fails, and the file is
  // removed.
  bool KeepTemporary(std::string* name);
  // Closes and removes the temporary file; nothing when none is open.
  void Discard();
  DWORD Error() const { return FError; }

 private:
  bool CloseWhole();

  std::string FFolder;
  std::string FTempPath;
  HANDLE FHandle = INVALID_HANDLE_VALUE;
  DWORD FError = ERROR_SUCCESS;
};

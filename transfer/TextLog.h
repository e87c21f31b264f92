// The timestamped text log: received bytes as readable lines, each led by the
// local time its first byte arrived,
//
//   [2026-12-16 17:18:08.123] text
//
// LF ends a line and a CR right before it is dropped; a CR that no LF follows
// ends nothing and shows as \x0D. Escape sequences (ESC [ ... final, ESC ] and
// the other control strings up to BEL or ESC \, ESC with its intermediates and
// final) are left out; a control string also ends at a line end, so that a
// stray ESC ] cannot hide the lines after it. Other control bytes show as
// \xHH. Bytes 0x80 to 0xFF are written as they are where they form valid
// UTF-8, else each as its Windows-1252 character in UTF-8 (the five bytes that
// code page leaves unassigned as \xHH). A line, an escape sequence or a UTF-8
// character may run across blocks.
//
// What a block completes goes to the file with one WriteFile when the block is
// fed, the start of a line still open included, so a crash loses nothing that
// arrived before the last block; only a CR or the first bytes of a UTF-8
// character at the end of a block wait for the next one. Stop writes what
// waits and ends a line still open.
//
// The byte-exact capture (Capture.cpp) is separate and unchanged; both may run.
#pragma once

#include <windows.h>

#include <string>

class TTextLog {
 public:
  enum TLogMode { lmAppend, lmOverwrite };

  TTextLog() = default;
  TTextLog(const TTextLog&) = delete;
  TTextLog& operator=(const TTextLog&) = delete;
  ~TTextLog();  // stops a running log

  // Opens path and starts logging. lmAppend keeps what the file holds and
  // writes after it, on a line of its own; lmOverwrite empties it. The file is
  // held with write access (others may read it), so the capture cannot write
  // into the same file. False, with the last-error code of the failed call,
  // when the file cannot be opened or prepared, and when a log is running.
  bool Start(const char* path, TLogMode mode);
  bool Running() const { return FFile != INVALID_HANDLE_VALUE; }

  // Logs one received block that arrived at the local time given. False when
  // the file refused the write (a full disk): the log still runs, and the
  // caller decides to stop it.
  bool Write(const BYTE* bytes, DWORD n, const SYSTEMTIME& arrived);

  // Writes what waits, ends a line still open and closes the file. False when
  // that write or the close failed; the log is stopped all the same. Nothing
  // to do when no log runs.
  bool Stop();

 private:
  // Where the byte stream stands between escape sequences.
  enum TLogState {
    lsText,          // ordinary text
    lsEscape,        // after ESC
    lsIntermediate,  // ESC and intermediate bytes (0x20..0x2F)
    lsCsi,           // ESC [ and parameter or intermediate bytes
    lsString,        // a control string: ESC ] P X ^ _ up to BEL or ESC '\'
    lsStringEscape,  // ESC inside a control string
  };

  void Feed(BYTE b);
  void TextByte(BYTE b);
  void ControlByte(BYTE b);
  void HighByte(BYTE b);
  void FlushUtf8();
  void OpenLine();
  void EndLine();
  bool Flush();

  HANDLE FFile = INVALID_HANDLE_VALUE;
  TLogState FState = lsText;
  SYSTEMTIME FArrived{};   // of the block being fed
  bool FLineOpen = false;  // the current line's time is written
  bool FPendingCr = false;
  BYTE FUtf8[4] = {};  // the start of a UTF-8 character
  int FUtf8Have = 0;
  int FUtf8Need = 0;  // its length
  std::string FOut;   // what the block being fed writes
};

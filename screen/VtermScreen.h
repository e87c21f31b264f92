// The screen of the terminal emulation mode: an xterm-compatible screen of
// the window's columns and rows, in UTF-8, kept by libvterm's screen layer.
// Received blocks go to the emulator whole; its answers to queries (device
// attributes, status and cursor-position reports) reach the host after the
// block; rows that scroll off the main screen reach it as packed cells, and
// the alternate screen gives it none. Keys, typed characters, pastes and the
// mouse are encoded by the emulator, in the modes the program set.
//
// Only this unit sees libvterm.
#pragma once

#include "screen/Screen.h"
#include "screen/SequenceScanner.h"
#include "screen/TerminalBackend.h"

#include <cstddef>
#include <cstdint>
#include <string>

struct VTerm;
struct VTermScreen;
struct VTermState;

class TVtermScreen final : public TTerminalBackend {
 public:
  TVtermScreen(TTerminalHost& host, int rows, int columns = kDefaultColumns);
  ~TVtermScreen() override;
  TVtermScreen(const TVtermScreen&) = delete;
  TVtermScreen& operator=(const TVtermScreen&) = delete;

  // ---------------------------------------------------------------- the back end
  // Echoed bytes (received 0) are drawn in the typed colour, between
  // received sequences: an echo that comes while one is incomplete waits for
  // its end.
  void Feed(const std::uint8_t* bytes, std::size_t count, int received) override;
  void ReadRow(int row, TCell* cells) const override;
  TCursor Cursor() const override;
  // A hard reset: blank screen, cursor home, the program's modes off.
  void Clear() override;
  // Arrows, Home, End, PgUp, PgDn, Insert, Delete, F1 to F12, the keypad,
  // Enter, Tab, Backspace (0x7F) and Escape, with shift a TShiftState. The
  // keypad's Enter (ssKeypad) is a key of its own only in application keypad
  // mode (false otherwise).
  bool EncodeKey(unsigned short key, unsigned shift, std::string* bytes) override;

  int Rows() const { return FRows; }
  int Columns() const override { return FColumns; }
  void SetRows(int rows) { Resize(FColumns, rows); }
  // Rows come back from the host's keeping when the screen grows taller;
  // the program learns the size when it asks (CSI 18 t, a cursor report
  // after a move to the far corner).
  void Resize(int columns, int rows) override;

  // A typed character: its UTF-8 bytes.
  std::string EncodeChar(char32_t ch);
  bool EncodeChar(char32_t ch, std::string* bytes) override {
    *bytes = EncodeChar(ch);
    return true;
  }
  // Alt sends ESC ahead of the character (Meta as xterm sends it).
  bool EncodeAltChar(char32_t ch, std::string* bytes) override {
    *bytes = "\x1b" + EncodeChar(ch);
    return true;
  }
  bool Utf8() const override { return true; }
  std::string PasteStart() override;
  std::string PasteEnd() override;

  // What the program asked of the mouse: none, clicks, drags, all motion.
  enum TMouseMode { mmNone = 0, mmClick = 1, mmDrag = 2, mmMove = 3 };
  TMouseMode MouseMode() const { return FMouseMode; }
  bool WantsMouse() const override { return FMouseMode != mmNone; }
  bool WantsMotion() const override { return FMouseMode == mmMove; }
  // The reports in the encoding the program asked for.
  std::string MouseButton(int row, int column, int button, bool pressed, unsigned shift) override;
  std::string MouseMove(int row, int column, unsigned shift) override;

  std::uint64_t TakeChangedRows() override;

  // Received LF goes to the next line's start (a CR goes in ahead of it),
  // outside strings.
  void SetImplicitCr(bool on) { FImplicitCr = on; }
  // Text in the default colour is the received red of the text modes rather
  // than light grey.
  void SetClassicColours(bool on);

 private:
  struct Callbacks;
  // The character sets as this libvterm's save and restore of the cursor
  // leave them out: the final byte of G0 to G3's designation ('u' for the
  // start's UTF-8) and the sets shifted into GL and GR.
  struct TCharsets {
    char designated[4] = {'u', 'u', 'u', 'u'};
    int gl = 0, gr = 1;
  };

  void Write(const char* bytes, std::size_t count);
  // Received bytes to the emulator, mended at the end of each sequence that
  // this libvterm takes in part (VtermFeed.cpp).
  void FeedReceived(const char* bytes, std::size_t count);
  // After the bytes up to the end of seq were written from bytes + *written:
  // what seq needs besides. Writes the bytes up to end first when it does.
  void Mend(const TSequence& seq, const char* bytes, std::size_t end, std::size_t* written);
  void MendPen(const TSequence& seq, const char* bytes, std::size_t end, std::size_t* written);
  void MendModes(const TSequence& seq, const char* bytes, std::size_t end, std::size_t* written);
  void MendReport(const TSequence& seq, const char* bytes, std::size_t end, std::size_t* written);
  void MendEscape(const TSequence& seq, const char* bytes, std::size_t end, std::size_t* written);
  void RestoreCharsets();
  void ForgetModes();
  void WriteEcho(const char* bytes, std::size_t count);
  // The mouse reports libvterm wrote since the last take.
  std::string TakeMouseReports();
  std::string TakeOutput();

  TTerminalHost& FHost;
  int FRows;
  int FColumns;
  VTerm* FVt = nullptr;
  VTermScreen* FScreen = nullptr;
  VTermState* FState = nullptr;
  std::uint16_t FDefaultText;

  // What the received bytes set that this libvterm keeps no account of, or
  // none it can be asked for: read from the bytes as they pass.
  TSequenceScanner FScanner;
  bool FImplicitCr = false;
  bool FConcealed = false;          // SGR 8 until 28 or 0
  bool FDim = false;                // SGR 2 until 22 or 0
  bool FOrigin = false;             // DECOM
  bool FUrxvtMouse = false;         // mouse reports in the 1015 encoding
  bool FKeypadApplication = false;  // DECKPAM
  int FRegionTop = 0;               // the scroll region's first row
  TCharsets FCharsets, FSavedCharsets;
  // The start of a UTF-8 character that a received block ended with.
  std::string FUtf8Tail;
  // Echo that came while a received sequence was incomplete.
  std::string FPendingEcho;

  std::string FOutput;  // what the emulator wrote since the last take
  TCursor FCursor;
  bool FCursorMoved = false;
  bool FBell = false;
  TMouseMode FMouseMode = mmNone;
  std::uint64_t FChangedRows = 0;
};

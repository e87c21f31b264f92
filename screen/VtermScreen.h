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
  // Echoed bytes (received 0) are drawn in the typed colour.
  void Feed(const std::uint8_t* bytes, std::size_t count, int received) override;
  void ReadRow(int row, TCell* cells) const override;
  TCursor Cursor() const override;
  // A hard reset: blank screen, cursor home, the program's modes off.
  void Clear() override;
  // Arrows, Home, End, PgUp, PgDn, Insert, Delete, F1 to F12, the keypad,
  // Enter, Tab, Backspace (0x7F) and Escape, with shift a TShiftState.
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

 private:
  struct Callbacks;

  void Write(const char* bytes, std::size_t count);
  // Feeds received bytes, with the concealed attribute that this libvterm
  // leaves out carried in the pen's font (see Feed).
  void FeedReceived(const char* bytes, std::size_t count);
  std::string TakeOutput();

  TTerminalHost& FHost;
  int FRows;
  int FColumns;
  VTerm* FVt = nullptr;
  VTermScreen* FScreen = nullptr;
  VTermState* FState = nullptr;
  // A parser of its own that reads the same bytes for the SGR parameters of
  // concealed text.
  VTerm* FSgrWatch = nullptr;
  int FConcealSeen = 0;  // 1 concealed, -1 revealed by the block fed last, 0 neither

  std::string FOutput;  // what the emulator wrote since the last take
  TCursor FCursor;
  bool FCursorMoved = false;
  bool FBell = false;
  TMouseMode FMouseMode = mmNone;
  std::uint64_t FChangedRows = 0;
};

// The screen's model behind one interface: what the window feeds received and
// echoed bytes to, reads rows of cells and the cursor from, and asks to encode
// keys. Two screens implement it: the text screen of the plain-text and ANSI
// modes (screen/TextScreen.h) and the terminal emulation. The view (scrollback,
// selection, painting) belongs to the window and reads cells through it.
//
// What a screen has to tell the window goes through its host: a row that left
// the top of the screen, the cursor moving, bytes to send to the port (replies
// to queries), a bell.
#pragma once

#include "screen/Cell.h"

#include <cstddef>
#include <cstdint>
#include <string>

class TTerminalBackend;

// Where the cursor stands: a row from 0 to the screen's rows (the row below
// the last is the text screen's resting state) and a column from 0 to
// kColumns - 1; hidden while the program asked for no cursor.
struct TCursor {
  int row = 0;
  int column = 0;
  bool visible = true;
};

class TTerminalHost {
 public:
  // screen's top row is scrolling off: where its kColumns cells go, written
  // before the screen calls again, or nullptr when no rows are kept.
  virtual TCell* RowScrollingOff(const TTerminalBackend& screen) = 0;
  // screen's cursor moved to where Cursor() says.
  virtual void CursorMoved(const TTerminalBackend& screen) = 0;
  // Bytes the screen answers with (a report, device attributes), to be sent
  // to the port after the block that asked.
  virtual void Reply(const TTerminalBackend& screen, const char* bytes, std::size_t count) = 0;
  virtual void Bell(const TTerminalBackend& screen) = 0;

 protected:
  ~TTerminalHost() = default;
};

class TTerminalBackend {
 public:
  virtual ~TTerminalBackend() = default;

  // Bytes onto the screen: received from the port (received != 0) or typed
  // and echoed.
  virtual void Feed(const std::uint8_t* bytes, std::size_t count, int received) = 0;
  // The kColumns cells of a row, 0 to the screen's rows - 1.
  virtual void ReadRow(int row, TCell* cells) const = 0;
  virtual TCursor Cursor() const = 0;
  // Blanks the screen and puts the cursor home, outside any sequence.
  virtual void Clear() = 0;
  // The bytes a key sends in this screen's terms; false when it has none of
  // its own and the window's key rules apply.
  virtual bool EncodeKey(unsigned short key, unsigned shift, std::string* bytes) { return false; }
};

// The screen's model behind one interface: what the view feeds received and
// echoed bytes to, reads rows of cells and the cursor from, and asks to encode
// keys, typed characters, pastes and mouse reports. Two screens implement it:
// the text screen of the plain-text and ANSI modes (screen/TextScreen.h) and
// the terminal emulation. The view (screen/TerminalView.h: scrollback,
// selection, painting) reads cells through it.
//
// What a screen has to tell its owner goes through its host: a row that left
// the top of the screen, the cursor moving, bytes to send to the port (replies
// to queries), a bell.
#pragma once

#include "screen/Cell.h"

#include <cstddef>
#include <cstdint>
#include <string>

class TTerminalBackend;

// Where the cursor stands: a row from 0 to the screen's rows (the row below
// the last is the text screen's resting state) and a column from 0 to the
// screen's columns - 1; hidden while the program asked for no cursor.
struct TCursor {
  int row = 0;
  int column = 0;
  bool visible = true;
};

class TTerminalHost {
 public:
  // screen's top row of columns cells is scrolling off: where its cells go,
  // written before the screen calls again, or nullptr when no rows are kept.
  virtual TCell* RowScrollingOff(const TTerminalBackend& screen, int columns) = 0;
  // screen grew taller and shows a row above its top again: the newest kept
  // row, taken out of the keeping into columns cells (blank beyond its own
  // width); false when none is kept.
  virtual bool RowComingBack(const TTerminalBackend& screen, TCell* cells, int columns) {
    return false;
  }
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
  // The Columns() cells of a row, 0 to the screen's rows - 1.
  virtual void ReadRow(int row, TCell* cells) const = 0;
  virtual TCursor Cursor() const = 0;
  // Blanks the screen and puts the cursor home, outside any sequence.
  virtual void Clear() = 0;
  // A new size, in the range of screen/Screen.h; the screen tells the
  // program on the far end what it asks about it.
  virtual void Resize(int columns, int rows) = 0;
  virtual int Columns() const = 0;

  // The bytes a key sends in this screen's terms; false when it has none of
  // its own and the window's key rules apply.
  virtual bool EncodeKey(unsigned short key, unsigned shift, std::string* bytes) { return false; }
  // The bytes a typed character sends in this screen's terms; false when the
  // window's rules apply (its Windows-1252 byte).
  virtual bool EncodeChar(char32_t ch, std::string* bytes) { return false; }
  // The bytes a character typed with Alt sends; false when it sends none.
  virtual bool EncodeAltChar(char32_t ch, std::string* bytes) { return false; }
  // Typed and pasted text goes out as UTF-8 rather than Windows-1252.
  virtual bool Utf8() const { return false; }
  // What goes before and after pasted text: the bracketed-paste marks while
  // the program asks for them, else nothing.
  virtual std::string PasteStart() { return {}; }
  virtual std::string PasteEnd() { return {}; }

  // Whether the program asks for mouse reports, and for every motion of the
  // pointer (not only with a button held).
  virtual bool WantsMouse() const { return false; }
  virtual bool WantsMotion() const { return false; }
  // A button (1 left, 2 middle, 3 right, 4 and 5 the wheel) pressed or
  // released, or the pointer moved, over a cell of the screen: the report the
  // program asked for; empty when it asked for none of that.
  virtual std::string MouseButton(int row, int column, int button, bool pressed, unsigned shift) {
    return {};
  }
  virtual std::string MouseMove(int row, int column, unsigned shift) { return {}; }

  // The rows changed since the last call, bit r for row r; a screen that does
  // not keep count reports every row.
  virtual std::uint64_t TakeChangedRows() { return ~std::uint64_t{0}; }
};

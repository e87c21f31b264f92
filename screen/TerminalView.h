// TTerminalView: what the terminal shows. It owns both screens (the text
// screen of the plain-text and ANSI modes and, in the emulation mode, the
// emulation's, of which the text screen is then the hex view), the rows kept
// above the screen, the view over them, the mouse selection, search, the row
// times with their gutter, the caret, and the painting of cells into its
// paint area. Its modes are fields the window sets (rows, hex, screen mode,
// implicit CR, font size); they apply from the next block fed.
//
// It knows nothing of the port: bytes come in through Feed, and what the
// screens answer (replies, mouse reports) goes out through its host, which
// also hears when the view leaves or regains the live screen.
//
// The view at offset 0 is the live screen; moved back by n rows it shows the
// n newest kept rows above the live screen's top rows. The screens never look
// at the view: they act on the live screen, and a row that scrolls off while
// the view is back moves the offset with it, so the view stays on its rows.
// The caret belongs to the live screen: while the view is back, or the
// program hides the cursor, the view gives it up as it does around a dialog.
//
// The members are defined by concern: the screens and their host
// (ScreenHost.cpp), the view over the kept rows (View.cpp), selection
// (Selection.cpp), search (Search.cpp), row times and gutter
// (Timestamps.cpp), caret (Caret.cpp), font metrics (FontMetrics.cpp),
// painting (PaintScreen.cpp) and the mouse (ViewMouse.cpp).
#pragma once

#include "screen/RowTimes.h"
#include "screen/Screen.h"
#include "screen/Scrollback.h"
#include "screen/Selection.h"
#include "screen/TerminalBackend.h"
#include "screen/TextScreen.h"
#include "vcl/key_preview.h"
#include "vcl/paint_area.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class TVtermScreen;

// The bytes a paste of text sends: each character's Windows-1252 byte (none
// for a character without one), lineEnd for each line break (LF, CR LF or
// CR); in the terminal emulation each character's UTF-8 bytes.
std::string PasteBytes(const QString& text, const char* lineEnd = "\r");
std::string PasteUtf8Bytes(const QString& text, const char* lineEnd = "\r");

class TTerminalViewHost {
 public:
  // Bytes the screens answer with (replies to the program's queries) and the
  // mouse reports a program asked for, for the port.
  virtual void SendReply(const char* bytes, std::size_t count) = 0;
  // The view left the live screen or came back to it.
  virtual void ViewMoved() = 0;

 protected:
  ~TTerminalViewHost() = default;
};

class TTerminalView final : private TTerminalHost {
 public:
  TTerminalView(TTerminalViewHost& host, TPaintArea& area);
  ~TTerminalView();
  TTerminalView(const TTerminalView&) = delete;
  TTerminalView& operator=(const TTerminalView&) = delete;

  // ---------------------------------------------------------------- modes
  std::int32_t FLines = kDefaultLines;
  std::int32_t FColumns = kDefaultColumns;
  std::int32_t FHex = 0;
  std::int32_t FAnsi = 0;  // 0 plain text, 2 the emulation, else ANSI sequences
  bool FImplicitCR = false;
  std::int32_t FFontSize = kDefaultFontSize;
  std::int32_t FTimestamps = 0;  // the gutter shows
  // The emulation's default text in the received red, not light grey.
  bool FClassicColours = false;

  // ---------------------------------------------------------------- screens
  // The screen of the text modes, the emulation's (while FAnsi is 2), and
  // the screen shown: the emulation's, or the text screen, which is the hex
  // view while the emulation runs.
  TTextScreen FTextScreen{*this};
  std::unique_ptr<TVtermScreen> FVtermScreen;
  TTerminalBackend* FScreen = &FTextScreen;

  // ---------------------------------------------------------------- kept rows and view
  // The rows scrolled off the top, sized once (SetCapacity) from the
  // settings; how many rows the view stands above the live screen.
  TScrollback FScrollback;
  std::int32_t FViewOffset = 0;
  // The mouse selection: where it began and where it ends (either may come
  // first), shown while FSelection is set; FSelecting while the left button
  // that makes it is held.
  TCellPos FSelAnchor;
  TCellPos FSelExtent;
  bool FSelection = false;
  bool FSelecting = false;
  int FWheelRest = 0;  // a wheel turn too small for a step yet, in 1/120 notches
  // The match search shows, by line.
  bool FMatchFound = false;
  std::int64_t FMatchLine = 0;
  int FMatchColumn = 0;

  // ---------------------------------------------------------------- row times
  // The time of each live row, and while a received block is fed, its time
  // and the row its first byte went to (moved up as rows scroll off).
  TRowTimes FRowTimes;
  bool FStampingRows = false;
  TRowTime FBlockTime = kNoRowTime;
  int FBlockStartRow = 0;

  // ---------------------------------------------------------------- cells and caret
  std::int32_t FCellHeight = 0;  // 0 until MeasureFont
  std::int32_t FCellWidth = 0;
  std::int32_t FCaretHeight = 10;
  std::int32_t FCaretHideCount = 0;
  // The shown screen's cursor was visible when the caret last followed it.
  bool FCursorShown = true;
  // The window is active and so holds the thread's caret.
  bool FActive = false;

  // ---------------------------------------------------------------- screens (ScreenHost.cpp)
  // Once the window has set the modes of the settings: room for keptRows
  // kept rows, and the screens of the mode (the emulation's shown, unless hex
  // mode shows its hex view).
  void Start(int keptRows);
  // The back end the bytes and the keys go to: the emulation's while it
  // runs, else the text screen.
  TTerminalBackend& Backend();
  const TTerminalBackend& Backend() const;
  // The screens take the modes of the fields, the size (FColumns, FLines)
  // brought into its range first.
  void ApplyModes();
  // A new size for the screens, drawn whole.
  void Resize(int columns, int rows);
  // Switches the screen mode (FAnsi): the screen is cleared, the kept rows
  // stay; the emulation is made or dropped.
  void SetMode(std::int32_t ansi);
  // The emulation's default text colour switched; the screen drawn again.
  void SetClassicColours(bool on);
  // Hex mode on or off; in the emulation the hex view shows from a blank
  // screen, or the program's screen as it is by then.
  void SetHex(std::int32_t hex);
  // Received (received != 0) or echoed bytes onto the screen shown.
  void Feed(const BYTE* bytes, std::size_t count, int received);
  // A new line on the screen shown: the echo of a line break, the down-arrow
  // key of the text modes.
  void NewLine();
  // The bytes pasted text sends: each character as typed (UTF-8 or
  // Windows-1252), each line break as lineEnd, between the paste marks the
  // program asked for.
  std::string PasteBytes(const QString& text, const char* lineEnd);
  // The screen shown from now on, drawn whole, the caret at its cursor.
  void ShowScreen(TTerminalBackend* screen);
  void PlaceCaret();

  // ---------------------------------------------------------------- view and selection (View.cpp,
  // Selection.cpp) The cells shown in row r of the view: a kept row, or a live row read into live
  // (room for kMaxColumns cells), and how many cells it has.
  const TCell* ViewRow(int row, TCell* live, int* width) const;
  // Moves the view by rows (positive: back, towards older rows) or to an
  // offset, within 0 and the kept rows.
  void ScrollView(int rows);
  void ScrollViewTo(int offset);
  // The view's keys: Shift+PageUp, PageDown, Home, End; true when Key was one.
  bool ScrollKey(unsigned short key, TShiftState shift);
  // The cell under a point of the paint area, clamped to the view.
  TCellPos CellAt(int x, int y) const;
  // The cells of a line: a kept row, or a live row read into live (room for
  // kMaxColumns cells), and how many it has; nullptr when it is neither.
  const TCell* LineCells(std::int64_t line, TCell* live, int* width) const;
  // The columns of a line of width cells that the selection covers; false
  // when none. A selection that reaches the screen's last column takes the
  // rest of a row kept wider than the screen.
  bool SelectedColumns(std::int64_t line, int width, int* first, int* last) const;
  // The selection as text: rows joined by line breaks, trailing blanks dropped.
  QString SelectedText() const;
  void SelectWord(TCellPos at);
  void ClearSelection();

  // ---------------------------------------------------------------- mouse (ViewMouse.cpp)
  // The mouse goes to the program while it asks for reports, the view is
  // live and Shift is not held.
  bool MouseReporting(TShiftState shift) const;
  // The left button selects, or each button is reported; false for a press
  // the view leaves to the window (the middle button's paste).
  bool MouseDown(TMouseButton button, TShiftState shift, int x, int y);
  void MouseMove(TShiftState shift, int x, int y);
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
  void DblClick(TShiftState shift, int x, int y);
  // A wheel turn with the pointer at (x, y).
  void MouseWheel(TShiftState shift, int wheelDelta, int x, int y);

  // ---------------------------------------------------------------- search (Search.cpp)
  // Finds text from the newest row, or from the match shown to the next
  // older or newer one; the match is selected and scrolled into view.
  bool FindText(const QString& text, bool matchCase, TFindFrom from);
  void ShowMatch(std::int64_t line, int column, int length);
  // The search is over: no match held, the live screen shown.
  void EndSearch();

  // ---------------------------------------------------------------- gutter and row times
  // (Timestamps.cpp)
  int GutterWidth() const;
  // Where the screen's first column starts in the paint area.
  int ScreenLeft() const;

  // ---------------------------------------------------------------- caret (Caret.cpp)
  void CaretOff();
  void CaretOn();
  void DropCaret();
  void CreateCaretAtCursor();
  // The caret around a modal dialog: dropped while run runs, then created
  // again at the cursor and shown.
  void WithoutCaret(const std::function<void()>& run);

  // ---------------------------------------------------------------- font (FontMetrics.cpp)
  // The screen font at FFontSize and the cell and caret sizes of its metrics.
  void MeasureFont();
  // Makes the font the largest size, not below 6 points, whose cell fits;
  // no smaller than it is when it fits already.
  void FitFont(const std::function<bool(int cellWidth, int cellHeight)>& fits);

  // ---------------------------------------------------------------- painting (PaintScreen.cpp)
  void PaintScreen();
  // After bytes reached the screen: the rows it changed, or the whole view.
  void PaintChanges();

 private:
  // What the screens tell the view.
  TCell* RowScrollingOff(const TTerminalBackend& screen, int columns) override;
  bool RowComingBack(const TTerminalBackend& screen, TCell* cells, int columns) override;
  void CursorMoved(const TTerminalBackend& screen) override;
  void Reply(const TTerminalBackend& screen, const char* bytes, std::size_t count) override;
  void Bell(const TTerminalBackend& screen) override;

  void BeginRowTimes();
  void EndRowTimes();
  // The live times move up with a row leaving the top; the row's own time.
  TRowTime RowLeavingTime();
  void DrawGutter(int row, int y);
  void ReportMouse(int button, bool pressed, TShiftState shift, int x, int y);
  // Rows of the view, one bit a row (bit r for row r).
  void PaintRows(std::uint64_t rows);
  void DrawCells(std::uint64_t rows);
  void DrawRowCells(const TCell* cells, int from, int to, int y);
  void DrawSelectedCells(const TCell* cells, int from, int to, int y);
  void DrawEmulatedCell(const TCell* cells, int k, int y, bool selected);
  HWND Handle();

  TTerminalViewHost& FHost;
  TPaintArea& FArea;
};

/*
 * Runs a libvterm terminal behind the back-end interface and turns its cells, keys and mouse
 * reports into the program's own forms. Feed drives the main path: bytes go into the emulator, the
 * callbacks gather what came of them in FChangedRows, FOutput, FCursor and the two flags, and
 * after the flush Feed tells the host. ReadRow then packs the cells on demand, and TakeChangedRows
 * says which rows need it. Keys, characters and pastes share FOutput with the emulator's query
 * answers, so each call that makes output also takes it before it returns.
 */
#include "screen/VtermScreen.h"

#include "screen/Clusters.h"
#include "screen/ColorTable.h"
#include "screen/VtermFonts.h"
#include "vcl/key_preview.h"

#include <vterm.h>

#include "win32/cp1252.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

constexpr std::uint32_t kWideTail = 0xFFFFFFFF;  // libvterm's right half of a wide character

// Bits start_row to end_row - 1.
std::uint64_t RowMask(int start, int end) {
  // The lowest n bits set. Both ends are guarded because a shift by 64 or by a negative count is
  // undefined; rows from 64 up have no bit. RowMask(2, 5) is 0b11111 without 0b11, that is
  // 0b11100: rows 2, 3 and 4.
  const auto below = [](int n) {
    return n >= 64 ? ~std::uint64_t{0} : n <= 0 ? 0 : (std::uint64_t{1} << n) - 1;
  };
  return below(end) & ~below(start);
}

std::uint16_t FgOf(const VTermColor& color, std::uint16_t defaultText, bool bold) {
  // The default test comes first: libvterm marks a default colour with a flag beside its indexed
  // or RGB form, so the later tests would match it too and lose the default.
  if (VTERM_COLOR_IS_DEFAULT_FG(&color)) return defaultText;
  // Bold index 1 gives 9; indexes from 8 up and direct colours stay as they are.
  if (VTERM_COLOR_IS_INDEXED(&color))  // bold brightens the eight basic colours
    return color.indexed.idx < 8 && bold ? color.indexed.idx + 8 : color.indexed.idx;
  return DirectColor(color.rgb.red, color.rgb.green, color.rgb.blue);
}

std::uint16_t BgOf(const VTermColor& color) {
  if (VTERM_COLOR_IS_DEFAULT_BG(&color)) return kColorBackground;
  if (VTERM_COLOR_IS_INDEXED(&color)) return color.indexed.idx;
  return DirectColor(color.rgb.red, color.rgb.green, color.rgb.blue);
}

// Dim text: halfway from its colour to the background's.
std::uint16_t Dimmed(std::uint16_t fg, std::uint16_t bg) {
  const std::uint32_t a = CellRgb(fg), b = CellRgb(bg);
  const auto mid = [&](int shift) {
    // One channel's mean: 200 over 0 gives 100. The sum can reach 510, so it is formed in 32 bits
    // and fits a byte again only after the halving.
    return static_cast<std::uint8_t>(((a >> shift & 0xFF) + (b >> shift & 0xFF)) / 2);
  };
  return DirectColor(mid(16), mid(8), mid(0));
}

// Two bits hold three styles: the first alone is single, both are double, the second alone is
// curly. Unpacked reads them back by the same scheme.
std::uint32_t UnderlineOf(unsigned underline) {
  switch (underline) {
    case VTERM_UNDERLINE_SINGLE:
      return caUnderline;
    case VTERM_UNDERLINE_DOUBLE:
      return caUnderline | caUnderline2;
    case VTERM_UNDERLINE_CURLY:
      return caUnderline2;
    default:
      return 0;
  }
}

// One of libvterm's cells packed; the right half of a wide character takes
// the colours of its left half, which libvterm does not keep there.
TCell Packed(const VTermScreenCell& from, const TCell* left, std::uint16_t defaultText) {
  // The left cell must already be packed, so callers fill a row from column 0 upwards. The tail
  // keeps its colours and attributes but gives up the character and caWide, so that only one of
  // the two cells carries the glyph.
  if (from.chars[0] == kWideTail && left != nullptr) {
    TCell tail = *left;
    tail.ch = (left->ch & ~(kCharMask | caWide)) | caWideTail;
    return tail;
  }
  std::uint32_t ch = from.chars[0];
  // An erased cell holds 0. The upper test also catches a wide tail with no left neighbour, as in
  // column 0, which would otherwise be taken for a character.
  if (ch == 0 || ch > 0x10FFFF) {
    ch = ' ';
  } else if (from.chars[1] != 0) {
    // A base letter with one combining mark counts 2. The bound matters because a completely
    // filled cell has no closing zero.
    std::size_t count = 1;
    while (count < VTERM_MAX_CHARS_PER_CELL && from.chars[count] != 0) ++count;
    ch = ClusterChar(from.chars, count);
  }
  std::uint32_t attributes = UnderlineOf(from.attrs.underline);
  if (from.attrs.bold) attributes |= caBold;
  if (from.attrs.italic) attributes |= caItalic;
  if (from.attrs.reverse) attributes |= caReverse;
  if (from.attrs.strike) attributes |= caStrike;
  if (from.attrs.blink) attributes |= caBlink;
  if (from.attrs.font == kConcealFont) attributes |= caHidden;
  if (from.width == 2) attributes |= caWide;
  const std::uint16_t bg = BgOf(from.bg);
  std::uint16_t fg = FgOf(from.fg, defaultText, from.attrs.bold);
  // The font is a single number, so a cell is at most one of concealed, echoed or dim. Both colour
  // changes replace what FgOf found, and dimming needs the background worked out above.
  if (from.attrs.font == kEchoFont) fg = kColorLocal;
  if (from.attrs.font == kDimFont) fg = Dimmed(fg, bg);
  return {ch | attributes, fg, bg};
}

VTermColor ColorOf(std::uint16_t color, bool foreground) {
  VTermColor out;
  if (color < 256) {
    vterm_color_indexed(&out, static_cast<std::uint8_t>(color));
    return out;
  }
  const std::uint32_t rgb = CellRgb(color);
  vterm_color_rgb(&out, rgb >> 16 & 0xFF, rgb >> 8 & 0xFF, rgb & 0xFF);
  // The default flags let a row that returns from the host follow the defaults again: Packed then
  // gives it the present FDefaultText, even if it was kept under the other one.
  if (color == kColorBackground) out.type |= VTERM_COLOR_DEFAULT_BG;
  if (color == kColorReceived || color == kColorDefaultText || color == kColorLocal ||
      color == kColorHexDigit)
    out.type |= foreground ? VTERM_COLOR_DEFAULT_FG : 0;
  return out;
}

// A packed cell back in libvterm's form (the inverse of Packed); a text
// cell's Windows-1252 byte becomes its character.
VTermScreenCell Unpacked(const TCell& cell) {
  VTermScreenCell out = {};
  std::uint32_t ch = CellChar(cell);
  if ((cell.ch & caText) != 0) ch = Cp1252ToUnicode(static_cast<std::uint8_t>(ch)).unicode();
  if (ch >= kFirstCluster) {
    const std::u32string text = ClusterText(ch);
    // Code points beyond libvterm's limit for a cell are dropped. A shorter cluster ends in zeros
    // because out starts out zeroed.
    for (std::size_t i = 0; i < text.size() && i < VTERM_MAX_CHARS_PER_CELL; ++i)
      out.chars[i] = text[i];
  } else {
    out.chars[0] = ch;
  }
  // Replaces whatever character was set above: this mark is what Packed looks for to recognise the
  // right half.
  if ((cell.ch & caWideTail) != 0) out.chars[0] = kWideTail;
  out.width = (cell.ch & caWide) != 0 ? 2 : 1;
  out.attrs.bold = (cell.ch & caBold) != 0;
  switch (cell.ch & caUnderlines) {
    case caUnderline:
      out.attrs.underline = VTERM_UNDERLINE_SINGLE;
      break;
    case caUnderlines:
      out.attrs.underline = VTERM_UNDERLINE_DOUBLE;
      break;
    case caUnderline2:
      out.attrs.underline = VTERM_UNDERLINE_CURLY;
      break;
    default:
      break;
  }
  out.attrs.italic = (cell.ch & caItalic) != 0;
  out.attrs.reverse = (cell.ch & caReverse) != 0;
  out.attrs.strike = (cell.ch & caStrike) != 0;
  out.attrs.blink = (cell.ch & caBlink) != 0;
  if ((cell.ch & caHidden) != 0) out.attrs.font = kConcealFont;
  // Echo overrides concealment, since the font holds one value. The dim font is not restored: a
  // dimmed cell already carries its blended colour, and restoring the font would dim it a second
  // time.
  if (cell.fg == kColorLocal) out.attrs.font = kEchoFont;
  out.fg = ColorOf(cell.fg, true);
  out.bg = ColorOf(cell.bg, false);
  return out;
}

// Translates bit by bit, so other bits in shift, such as ssKeypad, are ignored.
VTermModifier ModifierOf(unsigned shift) {
  int mod = VTERM_MOD_NONE;
  if (shift & ssShift) mod |= VTERM_MOD_SHIFT;
  if (shift & ssAlt) mod |= VTERM_MOD_ALT;
  if (shift & ssCtrl) mod |= VTERM_MOD_CTRL;
  return static_cast<VTermModifier>(mod);
}

// The emulator's key for a virtual-key code; VTERM_KEY_NONE for a key it
// leaves to the typed character.
VTermKey KeyOf(unsigned short key) {
  // F1 to F12 by offset: VK_F1 + 2 becomes function key 3. The digits of the keypad below work the
  // same way from 0.
  if (key >= VK_F1 && key < VK_F1 + 12)
    return static_cast<VTermKey>(VTERM_KEY_FUNCTION(key - VK_F1 + 1));
  if (key >= VK_NUMPAD0 && key <= VK_NUMPAD0 + 9)
    return static_cast<VTermKey>(VTERM_KEY_KP_0 + (key - VK_NUMPAD0));
  switch (key) {
    case VK_RETURN:
      return VTERM_KEY_ENTER;
    case VK_TAB:
      return VTERM_KEY_TAB;
    case VK_BACK:
      return VTERM_KEY_BACKSPACE;
    case VK_ESCAPE:
      return VTERM_KEY_ESCAPE;
    case VK_UP:
      return VTERM_KEY_UP;
    case VK_DOWN:
      return VTERM_KEY_DOWN;
    case VK_LEFT:
      return VTERM_KEY_LEFT;
    case VK_RIGHT:
      return VTERM_KEY_RIGHT;
    case VK_INSERT:
      return VTERM_KEY_INS;
    case VK_DELETE:
      return VTERM_KEY_DEL;
    case VK_HOME:
      return VTERM_KEY_HOME;
    case VK_END:
      return VTERM_KEY_END;
    case VK_PRIOR:
      return VTERM_KEY_PAGEUP;
    case VK_NEXT:
      return VTERM_KEY_PAGEDOWN;
    case VK_MULTIPLY:
      return VTERM_KEY_KP_MULT;
    case VK_ADD:
      return VTERM_KEY_KP_PLUS;
    case VK_SUBTRACT:
      return VTERM_KEY_KP_MINUS;
    case VK_DECIMAL:
      return VTERM_KEY_KP_PERIOD;
    case VK_DIVIDE:
      return VTERM_KEY_KP_DIVIDE;
    default:
      return VTERM_KEY_NONE;
  }
}

}  // namespace

// libvterm's callbacks, each handing on to the screen object in user.
struct TVtermScreen::Callbacks {
  // user is the this pointer the constructor registers; it stays valid because the class cannot be
  // copied.
  static TVtermScreen& Self(void* user) { return *static_cast<TVtermScreen*>(user); }

  static void Output(const char* bytes, std::size_t count, void* user) {
    Self(user).FOutput.append(bytes, count);
  }

  static int Damage(VTermRect rect, void* user) {
    // Adds to the rows already marked, so changes from several blocks pile up until
    // TakeChangedRows. libvterm's end_row is exclusive, as RowMask expects.
    Self(user).FChangedRows |= RowMask(rect.start_row, rect.end_row);
    return 1;
  }

  // Only notes the position: Feed tells the host once per block, however often the cursor moved.
  // Visibility is taken from the CURSORVISIBLE property instead.
  static int MoveCursor(VTermPos pos, VTermPos oldpos, int visible, void* user) {
    TVtermScreen& self = Self(user);
    self.FCursor.row = pos.row;
    self.FCursor.column = pos.col;
    self.FCursorMoved = true;
    return 1;
  }

  static int SetTermProp(VTermProp prop, VTermValue* value, void* user) {
    TVtermScreen& self = Self(user);
    switch (prop) {
      case VTERM_PROP_CURSORVISIBLE:
        self.FCursor.visible = value->boolean != 0;
        self.FCursorMoved = true;
        break;
      case VTERM_PROP_MOUSE:
        // The cast relies on TMouseMode having the same numbers as libvterm's mouse property: none
        // 0, click 1, drag 2, move 3.
        self.FMouseMode = static_cast<TMouseMode>(value->number);
        break;
      default:  // the title and the rest: the window keeps its own caption
        break;
    }
    return 1;
  }

  static int Bell(void* user) {
    Self(user).FBell = true;
    return 1;
  }

  static int PushLine(int cols, const VTermScreenCell* cells, void* user) {
    TVtermScreen& self = Self(user);
    // The host supplies the storage, and the row is packed straight into it; it must have room for
    // cols cells. Null means there is nowhere to put the row, and it is dropped.
    TCell* row = self.FHost.RowScrollingOff(self, cols);
    if (row == nullptr) return 1;
    for (int k = 0; k < cols; ++k)
      row[k] = Packed(cells[k], k > 0 ? &row[k - 1] : nullptr, self.FDefaultText);
    return 1;
  }

  // A kept row back onto the top of a screen grown taller.
  static int PopLine(int cols, VTermScreenCell* cells, void* user) {
    TVtermScreen& self = Self(user);
    TCell row[kMaxColumns];
    cols = std::min(cols, kMaxColumns);
    // Returning 0 tells libvterm that no kept row is left, and it stops asking.
    if (!self.FHost.RowComingBack(self, row, cols)) return 0;
    for (int k = 0; k < cols; ++k) cells[k] = Unpacked(row[k]);
    return 1;
  }

  // Sequences libvterm leaves to its user: the window-size report (CSI 18 t)
  // in character cells.
  static int UnhandledCsi(const char* leader, const long args[], int argcount, const char* intermed,
                          char command, void* user) {
    // Anything but a plain CSI 18 t returns 0 and stays unhandled. argcount is tested before
    // args[0] is read. A screen of 24 rows by 80 columns answers ESC [ 8 ; 24 ; 80 t, rows first.
    if (command != 't' || (leader != nullptr && leader[0] != '\0') ||
        (intermed != nullptr && intermed[0] != '\0') || argcount < 1 || CSI_ARG(args[0]) != 18)
      return 0;
    TVtermScreen& self = Self(user);
    char report[32];
    std::snprintf(report, sizeof report, "\x1b[8;%d;%dt", self.FRows, self.FColumns);
    self.FOutput += report;
    return 1;
  }
};

TVtermScreen::TVtermScreen(TTerminalHost& host, int rows, int columns)
    : FHost(host), FRows(rows), FColumns(columns), FDefaultText(kColorDefaultText) {
  FVt = vterm_new(FRows, FColumns);
  if (FVt == nullptr) throw std::bad_alloc();
  // UTF-8 mode has to be set before the reset below, which picks the character sets by it.
  vterm_set_utf8(FVt, 1);
  vterm_output_set_callback(FVt, &Callbacks::Output, this);
  FState = vterm_obtain_state(FVt);
  FScreen = vterm_obtain_screen(FVt);
  // Static because libvterm keeps the pointer rather than a copy, here and for kUnhandled. The
  // entries are positional, so unused ones need their nullptr.
  static const VTermScreenCallbacks kCallbacks = {
      &Callbacks::Damage,
      nullptr,  // moverect: the moved rows count as damaged
      &Callbacks::MoveCursor,
      &Callbacks::SetTermProp,
      &Callbacks::Bell,
      nullptr,  // resize: the window sets the size
      &Callbacks::PushLine,
      &Callbacks::PopLine,
  };
  vterm_screen_set_callbacks(FScreen, &kCallbacks, this);
  static const VTermParserCallbacks kUnhandled = {
      nullptr,  // text
      nullptr,  // control
      nullptr,  // escape
      &Callbacks::UnhandledCsi,
      nullptr,  // osc
      nullptr,  // dcs
      nullptr,  // resize
  };
  vterm_screen_set_unrecognised_fallbacks(FScreen, &kUnhandled, this);
  // Changes of a block gather into one rectangle, told when the block ends.
  vterm_screen_set_damage_merge(FScreen, VTERM_DAMAGE_SCREEN);
  // Without this libvterm ignores a program's switch to the alternate screen.
  vterm_screen_enable_altscreen(FScreen, 1);
  vterm_screen_reset(FScreen, 1);
  FChangedRows = RowMask(0, FRows);
}

TVtermScreen::~TVtermScreen() {
  // The state and screen layers belong to the VTerm and go with it, so they are not freed
  // separately.
  vterm_free(FVt);
}

void TVtermScreen::Write(const char* bytes, std::size_t count) {
  if (count > 0) vterm_input_write(FVt, bytes, count);
}

void TVtermScreen::Feed(const std::uint8_t* bytes, std::size_t count, int received) {
  const auto* text = reinterpret_cast<const char*>(bytes);
  if (received != 0) {
    FeedReceived(text, count);
    // FeedReceived has moved the scanner on, so this asks whether the block closed the open
    // sequence. Say a block ends in ESC [ 3 and an "a" is echoed: the "a" waits, the next block
    // brings 1m, and the "a" is written after that whole block.
    if (!FPendingEcho.empty() && FScanner.InGround()) {
      const std::string echo = std::move(FPendingEcho);
      // A moved-from string has no promised content, so it is emptied explicitly.
      FPendingEcho.clear();
      WriteEcho(echo.data(), echo.size());
    }
  } else if (!FScanner.InGround()) {
    FPendingEcho.append(text, count);
  } else {
    WriteEcho(text, count);
  }
  // Damage is merged until a flush, so without this FChangedRows would lack the block's changes
  // when the host is called below.
  vterm_screen_flush_damage(FScreen);
  if (!FOutput.empty()) {
    // The output is taken, and the flags below are cleared, before each host call, so a host that
    // feeds again from inside the call does not get the same event twice.
    const std::string reply = TakeOutput();
    FHost.Reply(*this, reply.data(), reply.size());
  }
  if (FCursorMoved) {
    FCursorMoved = false;
    FHost.CursorMoved(*this);
  }
  if (FBell) {
    FBell = false;
    FHost.Bell(*this);
  }
}

// Echoed bytes in the echo font, then the font the program had; a sequence
// the echo leaves open (a typed Escape) is cancelled first.
void TVtermScreen::WriteEcho(const char* bytes, std::size_t count) {
  VTermValue font = {};
  vterm_state_get_penattr(FState, VTERM_ATTR_FONT, &font);
  char restore[16];
  // 0x18 is CAN, which ends an open sequence; without it the font change would be swallowed as
  // part of that sequence. SGR 10 + n selects font n: a pen in dim font 7 gets ESC [ 17 m back,
  // and the 19 below selects kEchoFont.
  std::snprintf(restore, sizeof restore, "\x18\x1b[%dm", 10 + font.number);
  Write("\x1b[19m", 5);
  Write(bytes, count);
  Write(restore, std::strlen(restore));
}

void TVtermScreen::SetClassicColours(bool on) {
  const std::uint16_t text = on ? kColorReceived : kColorDefaultText;
  // libvterm's cells hold "default" rather than a colour, so marking all rows is enough: ReadRow
  // applies the new colour when they are read again.
  if (text == FDefaultText) return;
  FDefaultText = text;
  FChangedRows = RowMask(0, FRows);
}

void TVtermScreen::ReadRow(int row, TCell* cells) const {
  for (int k = 0; k < FColumns; ++k) {
    VTermScreenCell cell;
    // A row outside the screen reads as blanks instead of failing. cells must have room for
    // FColumns entries in either case.
    if (row < 0 || row >= FRows || !vterm_screen_get_cell(FScreen, VTermPos{row, k}, &cell)) {
      cells[k] = {' ', FDefaultText, kColorBackground};
      continue;
    }
    cells[k] = Packed(cell, k > 0 ? &cells[k - 1] : nullptr, FDefaultText);
  }
}

TCursor TVtermScreen::Cursor() const {
  return FCursor;
}

void TVtermScreen::Clear() {
  vterm_screen_reset(FScreen, 1);
  // The reset and this flush run the callbacks, so the fields they touch are cleared only
  // afterwards. The scanner is reset along with the emulator, or a half-read sequence would go on
  // holding back echo.
  vterm_screen_flush_damage(FScreen);
  FOutput.clear();
  FCursor = TCursor();
  FMouseMode = mmNone;
  FChangedRows = RowMask(0, FRows);
  FCursorMoved = false;
  FBell = false;
  FPendingEcho.clear();
  FUtf8Tail.clear();
  FScanner.Reset();
  ForgetModes();
}

void TVtermScreen::Resize(int columns, int rows) {
  columns = std::clamp(columns, kMinColumns, kMaxColumns);
  rows = std::clamp(rows, 1, kMaxLines);
  if (rows == FRows && columns == FColumns) return;
  // The new size is stored first because vterm_set_size can call the host through PushLine and
  // PopLine, and the host may ask this object for its size. Columns come first in Resize, but rows
  // come first in libvterm and in the constructor.
  FRows = rows;
  FColumns = columns;
  vterm_set_size(FVt, FRows, FColumns);
  vterm_screen_flush_damage(FScreen);
  FChangedRows = RowMask(0, FRows);
  // The host is told once, unconditionally, so the pending flag is dropped to keep the next Feed
  // from repeating it.
  FCursorMoved = false;
  FHost.CursorMoved(*this);
}

std::string TVtermScreen::TakeOutput() {
  std::string out;
  out.swap(FOutput);
  return out;
}

bool TVtermScreen::EncodeKey(unsigned short key, unsigned shift, std::string* bytes) {
  if (key == VK_RETURN && (shift & ssKeypad) != 0) {
    // In numeric mode this returns false with *bytes untouched. The test precedes KeyOf, which
    // sees only VK_RETURN and would make it the main Enter.
    if (!FKeypadApplication) return false;
    vterm_keyboard_key(FVt, VTERM_KEY_KP_ENTER, ModifierOf(shift));
    *bytes = TakeOutput();
    return true;
  }
  const VTermKey vkey = KeyOf(key);
  if (vkey == VTERM_KEY_NONE) return false;
  vterm_keyboard_key(FVt, vkey, ModifierOf(shift));
  *bytes = TakeOutput();
  return true;
}

std::string TVtermScreen::EncodeChar(char32_t ch) {
  // No modifiers: ch is the finished character, and EncodeAltChar puts the ESC in front itself.
  vterm_keyboard_unichar(FVt, ch, VTERM_MOD_NONE);
  return TakeOutput();
}

std::string TVtermScreen::PasteStart() {
  // Writes the opening bracket only if the program turned on bracketed paste; otherwise the result
  // is empty. PasteEnd works alike.
  vterm_keyboard_start_paste(FVt);
  return TakeOutput();
}

std::string TVtermScreen::PasteEnd() {
  vterm_keyboard_end_paste(FVt);
  return TakeOutput();
}

std::string TVtermScreen::MouseButton(int row, int column, int button, bool pressed,
                                      unsigned shift) {
  if (FMouseMode == mmNone) return std::string();
  // libvterm reports a button at the last position it was told, so the move must come first or the
  // click would land on the old cell.
  vterm_mouse_move(FVt, row, column, ModifierOf(shift));
  vterm_mouse_button(FVt, button, pressed, ModifierOf(shift));
  return TakeMouseReports();
}

std::string TVtermScreen::MouseMove(int row, int column, unsigned shift) {
  if (FMouseMode == mmNone) return std::string();
  // May yield nothing: when the program asked only for clicks, libvterm notes the position without
  // a report.
  vterm_mouse_move(FVt, row, column, ModifierOf(shift));
  return TakeMouseReports();
}

std::uint64_t TVtermScreen::TakeChangedRows() {
  // Bit n stands for row n. Reading clears the mask, so each change is handed out once and the
  // caller must act on what it gets.
  const std::uint64_t rows = FChangedRows;
  FChangedRows = 0;
  return rows;
}

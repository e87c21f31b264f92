#include "screen/VtermScreen.h"

#include "screen/ColorTable.h"
#include "vcl/key_preview.h"

#include <vterm.h>

#include "win32/cp1252.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

// The pen's font marks what this libvterm has no attribute for: text drawn
// while the program conceals it (SGR 8), and echoed text, drawn in the typed
// colour whatever colour the program set. Programs hardly ever choose the alternative fonts 8
// and 9.
constexpr int kConcealFont = 8;
constexpr int kEchoFont = 9;

constexpr std::uint32_t kWideTail = 0xFFFFFFFF;  // libvterm's right half of a wide character

// Bits start_row to end_row - 1.
std::uint64_t RowMask(int start, int end) {
  const auto below = [](int n) {
    return n >= 64 ? ~std::uint64_t{0} : n <= 0 ? 0 : (std::uint64_t{1} << n) - 1;
  };
  return below(end) & ~below(start);
}

std::uint16_t FgOf(const VTermColor& color) {
  if (VTERM_COLOR_IS_DEFAULT_FG(&color)) return kColorReceived;
  if (VTERM_COLOR_IS_INDEXED(&color)) return color.indexed.idx;
  return DirectColor(color.rgb.red, color.rgb.green, color.rgb.blue);
}

std::uint16_t BgOf(const VTermColor& color) {
  if (VTERM_COLOR_IS_DEFAULT_BG(&color)) return kColorBackground;
  if (VTERM_COLOR_IS_INDEXED(&color)) return color.indexed.idx;
  return DirectColor(color.rgb.red, color.rgb.green, color.rgb.blue);
}

// One of libvterm's cells packed; the right half of a wide character takes
// the colours of its left half, which libvterm does not keep there.
TCell Packed(const VTermScreenCell& from, const TCell* left) {
  std::uint32_t ch = from.chars[0];
  std::uint32_t attributes = 0;
  if (from.attrs.bold) attributes |= caBold;
  if (from.attrs.underline) attributes |= caUnderline;
  if (from.attrs.italic) attributes |= caItalic;
  if (from.attrs.reverse) attributes |= caReverse;
  if (from.attrs.font == kConcealFont) attributes |= caHidden;
  if (from.width == 2) attributes |= caWide;
  if (ch == kWideTail && left != nullptr) {
    TCell tail = *left;
    tail.ch = (left->ch & ~(kCharMask | caWide)) | caWideTail;
    return tail;
  }
  if (ch == 0 || ch > kCharMask) ch = ' ';
  const std::uint16_t fg = from.attrs.font == kEchoFont ? kColorLocal : FgOf(from.fg);
  return {ch | attributes, fg, BgOf(from.bg)};
}

VTermColor ColorOf(std::uint16_t color, bool foreground) {
  VTermColor out;
  if (color < 256) {
    vterm_color_indexed(&out, static_cast<std::uint8_t>(color));
    return out;
  }
  const std::uint32_t rgb = CellRgb(color);
  vterm_color_rgb(&out, rgb >> 16 & 0xFF, rgb >> 8 & 0xFF, rgb & 0xFF);
  if (color == kColorBackground) out.type |= VTERM_COLOR_DEFAULT_BG;
  if (color == kColorReceived || color == kColorLocal || color == kColorHexDigit)
    out.type |= foreground ? VTERM_COLOR_DEFAULT_FG : 0;
  return out;
}

// A packed cell back in libvterm's form (the inverse of Packed); a text
// cell's Windows-1252 byte becomes its character.
VTermScreenCell Unpacked(const TCell& cell) {
  VTermScreenCell out = {};
  std::uint32_t ch = CellChar(cell);
  if ((cell.ch & caText) != 0) ch = Cp1252ToUnicode(static_cast<std::uint8_t>(ch)).unicode();
  out.chars[0] = (cell.ch & caWideTail) != 0 ? kWideTail : ch;
  out.width = (cell.ch & caWide) != 0 ? 2 : 1;
  out.attrs.bold = (cell.ch & caBold) != 0;
  out.attrs.underline = (cell.ch & caUnderline) != 0;
  out.attrs.italic = (cell.ch & caItalic) != 0;
  out.attrs.reverse = (cell.ch & caReverse) != 0;
  if ((cell.ch & caHidden) != 0) out.attrs.font = kConcealFont;
  if (cell.fg == kColorLocal) out.attrs.font = kEchoFont;
  out.fg = ColorOf(cell.fg, true);
  out.bg = ColorOf(cell.bg, false);
  return out;
}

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
  static TVtermScreen& Self(void* user) { return *static_cast<TVtermScreen*>(user); }

  static void Output(const char* bytes, std::size_t count, void* user) {
    Self(user).FOutput.append(bytes, count);
  }

  static int Damage(VTermRect rect, void* user) {
    Self(user).FChangedRows |= RowMask(rect.start_row, rect.end_row);
    return 1;
  }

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
    TCell* row = self.FHost.RowScrollingOff(self, cols);
    if (row == nullptr) return 1;
    for (int k = 0; k < cols; ++k) {
      row[k] = k < cols ? Packed(cells[k], k > 0 ? &row[k - 1] : nullptr)
                        : TCell{' ', kColorReceived, kColorBackground};
    }
    return 1;
  }

  // A kept row back onto the top of a screen grown taller.
  static int PopLine(int cols, VTermScreenCell* cells, void* user) {
    TVtermScreen& self = Self(user);
    TCell row[kMaxColumns];
    cols = std::min(cols, kMaxColumns);
    if (!self.FHost.RowComingBack(self, row, cols)) return 0;
    for (int k = 0; k < cols; ++k) cells[k] = Unpacked(row[k]);
    return 1;
  }

  // Sequences libvterm leaves to its user: the window-size report (CSI 18 t)
  // in character cells.
  static int UnhandledCsi(const char* leader, const long args[], int argcount, const char* intermed,
                          char command, void* user) {
    if (command != 't' || (leader != nullptr && leader[0] != '\0') ||
        (intermed != nullptr && intermed[0] != '\0') || argcount < 1 || CSI_ARG(args[0]) != 18)
      return 0;
    TVtermScreen& self = Self(user);
    char report[32];
    std::snprintf(report, sizeof report, "\x1b[8;%d;%dt", self.FRows, self.FColumns);
    self.FOutput += report;
    return 1;
  }

  // The watching parser: the last of the concealing (8) and revealing (0,
  // 28) parameters of a complete SGR sequence.
  // Text runs up to the next control byte, which the parser takes itself.
  static int WatchText(const char* bytes, std::size_t count, void* user) {
    std::size_t n = 0;
    while (n < count && static_cast<unsigned char>(bytes[n]) >= 0x20 && bytes[n] != 0x7F) ++n;
    return static_cast<int>(n);
  }

  static int WatchCsi(const char* leader, const long args[], int argcount, const char* intermed,
                      char command, void* user) {
    if (command != 'm' || (leader != nullptr && leader[0] != '\0') ||
        (intermed != nullptr && intermed[0] != '\0'))
      return 1;
    int seen = 0;
    for (int i = 0; i < argcount; ++i) {
      const long arg = CSI_ARG(args[i]);
      bool more = CSI_ARG_HAS_MORE(args[i]);
      if (arg == CSI_ARG_MISSING || arg == 0 || arg == 28) {
        seen = -1;
      } else if (arg == 8) {
        seen = 1;
      } else if ((arg == 38 || arg == 48 || arg == 58) && !more && i + 1 < argcount) {
        // A colour given in ";" form: its parameters are not attributes.
        const long kind = CSI_ARG(args[i + 1]);
        i += kind == 5 ? 2 : kind == 2 ? 4 : 0;
      }
      // The ":" parts of one parameter belong to it.
      while (more && i + 1 < argcount) more = CSI_ARG_HAS_MORE(args[++i]);
    }
    if (seen != 0) Self(user).FConcealSeen = seen;
    return 1;
  }
};

TVtermScreen::TVtermScreen(TTerminalHost& host, int rows, int columns)
    : FHost(host), FRows(rows), FColumns(columns) {
  FVt = vterm_new(FRows, FColumns);
  FSgrWatch = vterm_new(1, kDefaultColumns);
  if (FVt == nullptr || FSgrWatch == nullptr) {
    if (FVt != nullptr) vterm_free(FVt);
    if (FSgrWatch != nullptr) vterm_free(FSgrWatch);
    throw std::bad_alloc();
  }
  vterm_set_utf8(FVt, 1);
  vterm_output_set_callback(FVt, &Callbacks::Output, this);
  FState = vterm_obtain_state(FVt);
  FScreen = vterm_obtain_screen(FVt);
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
  vterm_screen_enable_altscreen(FScreen, 1);
  VTermColor fg, bg;
  vterm_color_rgb(&fg, 255, 0, 0);
  vterm_color_rgb(&bg, 0, 0, 0);
  vterm_state_set_default_colors(FState, &fg, &bg);
  vterm_screen_reset(FScreen, 1);

  vterm_set_utf8(FSgrWatch, 1);
  static const VTermParserCallbacks kWatch = {
      &Callbacks::WatchText,
      nullptr,  // control
      nullptr,  // escape
      &Callbacks::WatchCsi,
      nullptr,  // osc
      nullptr,  // dcs
      nullptr,  // resize
  };
  vterm_parser_set_callbacks(FSgrWatch, &kWatch, this);
  FChangedRows = RowMask(0, FRows);
}

TVtermScreen::~TVtermScreen() {
  vterm_free(FSgrWatch);
  vterm_free(FVt);
}

void TVtermScreen::Write(const char* bytes, std::size_t count) {
  if (count > 0) vterm_input_write(FVt, bytes, count);
}

void TVtermScreen::Feed(const std::uint8_t* bytes, std::size_t count, int received) {
  const auto* text = reinterpret_cast<const char*>(bytes);
  if (received != 0) {
    FeedReceived(text, count);
  } else {
    // Echoed bytes in the echo font, then the font the program had.
    VTermValue font = {};
    vterm_state_get_penattr(FState, VTERM_ATTR_FONT, &font);
    char restore[16];
    std::snprintf(restore, sizeof restore, "\x1b[%dm", 10 + font.number);
    Write("\x1b[19m", 5);
    vterm_input_write(FSgrWatch, text, count);
    Write(text, count);
    Write(restore, std::strlen(restore));
  }
  vterm_screen_flush_damage(FScreen);
  if (!FOutput.empty()) {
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

// This libvterm ignores SGR 8 and 28. The watching parser reads the bytes up
// to the end of each possible SGR sequence (its final "m") first; where one
// concealed or revealed text, the emulator gets the bytes up to there and
// then the pen's conceal font set or dropped.
void TVtermScreen::FeedReceived(const char* bytes, std::size_t count) {
  std::size_t written = 0, read = 0;
  while (read < count) {
    const void* m = std::memchr(bytes + read, 'm', count - read);
    const std::size_t end = m != nullptr ? static_cast<const char*>(m) - bytes + 1 : count;
    FConcealSeen = 0;
    vterm_input_write(FSgrWatch, bytes + read, end - read);
    read = end;
    if (FConcealSeen == 0) continue;
    Write(bytes + written, end - written);
    written = end;
    VTermValue font = {};
    vterm_state_get_penattr(FState, VTERM_ATTR_FONT, &font);
    if (FConcealSeen > 0 && font.number != kConcealFont) {
      Write("\x1b[18m", 5);
    } else if (FConcealSeen < 0 && font.number == kConcealFont) {
      Write("\x1b[10m", 5);
    }
  }
  Write(bytes + written, count - written);
}

void TVtermScreen::ReadRow(int row, TCell* cells) const {
  for (int k = 0; k < FColumns; ++k) {
    VTermScreenCell cell;
    if (row < 0 || row >= FRows || !vterm_screen_get_cell(FScreen, VTermPos{row, k}, &cell)) {
      cells[k] = {' ', kColorReceived, kColorBackground};
      continue;
    }
    cells[k] = Packed(cell, k > 0 ? &cells[k - 1] : nullptr);
  }
}

TCursor TVtermScreen::Cursor() const {
  return FCursor;
}

void TVtermScreen::Clear() {
  vterm_screen_reset(FScreen, 1);
  vterm_screen_flush_damage(FScreen);
  FOutput.clear();
  FCursor = TCursor();
  FMouseMode = mmNone;
  FChangedRows = RowMask(0, FRows);
  FCursorMoved = false;
  FBell = false;
  // The watching parser leaves any sequence it was in.
  vterm_input_write(FSgrWatch, "\x18", 1);
}

void TVtermScreen::Resize(int columns, int rows) {
  columns = std::clamp(columns, kMinColumns, kMaxColumns);
  rows = std::clamp(rows, 1, kMaxLines);
  if (rows == FRows && columns == FColumns) return;
  FRows = rows;
  FColumns = columns;
  vterm_set_size(FVt, FRows, FColumns);
  vterm_screen_flush_damage(FScreen);
  FChangedRows = RowMask(0, FRows);
  FCursorMoved = false;
  FHost.CursorMoved(*this);
}

std::string TVtermScreen::TakeOutput() {
  std::string out;
  out.swap(FOutput);
  return out;
}

bool TVtermScreen::EncodeKey(unsigned short key, unsigned shift, std::string* bytes) {
  const VTermKey vkey = KeyOf(key);
  if (vkey == VTERM_KEY_NONE) return false;
  vterm_keyboard_key(FVt, vkey, ModifierOf(shift));
  *bytes = TakeOutput();
  return true;
}

std::string TVtermScreen::EncodeChar(char32_t ch) {
  vterm_keyboard_unichar(FVt, ch, VTERM_MOD_NONE);
  return TakeOutput();
}

std::string TVtermScreen::PasteStart() {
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
  vterm_mouse_move(FVt, row, column, ModifierOf(shift));
  vterm_mouse_button(FVt, button, pressed, ModifierOf(shift));
  return TakeOutput();
}

std::string TVtermScreen::MouseMove(int row, int column, unsigned shift) {
  if (FMouseMode == mmNone) return std::string();
  vterm_mouse_move(FVt, row, column, ModifierOf(shift));
  return TakeOutput();
}

std::uint64_t TVtermScreen::TakeChangedRows() {
  const std::uint64_t rows = FChangedRows;
  FChangedRows = 0;
  return rows;
}

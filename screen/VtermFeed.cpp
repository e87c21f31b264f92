// The emulation's received bytes on their way into libvterm. This libvterm
// takes only the first parameter of a DEC mode set or reset, leaves the
// character sets out of a saved cursor, reports the cursor from the screen's
// top in origin mode, answers device attributes as a VT100 and has no dim or
// concealed text; and a CR put in for an LF must not land inside a string.
// The scanner finds where each sequence ends; the bytes up to there go in
// whole, then what the sequence needs besides.
#include "screen/VtermFonts.h"
#include "screen/VtermScreen.h"

#include <vterm.h>

#include <cstdio>
#include <cstring>

namespace {

// A VT220-class terminal with selective erase (6) and ANSI colour (22).
constexpr char kDeviceAttributes[] = "\x1b[?62;6;22c";

constexpr char kSo = 0x0E, kSi = 0x0F;

}  // namespace

void TVtermScreen::FeedReceived(const char* bytes, std::size_t count) {
  // A character cut at the last block's end goes in with its other bytes:
  // this libvterm decodes the two parts with decoders of their own.
  std::string joined;
  if (!FUtf8Tail.empty()) {
    joined = FUtf8Tail + std::string(bytes, count);
    FUtf8Tail.clear();
    bytes = joined.data();
    count = joined.size();
  }
  std::size_t written = 0, at = 0;
  TSequence seq;
  while (at < count && FScanner.Scan(bytes, count, &at, &seq)) Mend(seq, bytes, at, &written);
  // Text ending inside a character: the last lead byte needs more bytes than
  // follow it.
  std::size_t held = 0;
  if (FScanner.InGround()) {
    for (std::size_t back = 1; back <= 3 && back <= count - written; ++back) {
      const auto c = static_cast<unsigned char>(bytes[count - back]);
      if ((c & 0xC0) == 0x80) continue;
      const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
      if (length > back) held = back;
      break;
    }
  }
  FUtf8Tail.assign(bytes + count - held, held);
  Write(bytes + written, count - written - held);
}

void TVtermScreen::Mend(const TSequence& seq, const char* bytes, std::size_t end,
                        std::size_t* written) {
  switch (seq.kind) {
    case TSequence::skControl:
      if (seq.final == '\n' && FImplicitCr) {
        Write(bytes + *written, end - 1 - *written);
        Write("\r", 1);
        *written = end - 1;
      } else if (seq.final == kSo || seq.final == kSi) {
        FCharsets.gl = seq.final == kSo ? 1 : 0;
      }
      break;
    case TSequence::skEscape:
      MendEscape(seq, bytes, end, written);
      break;
    case TSequence::skCsi:
      if (seq.intermediate == '!' && seq.final == 'p' && seq.leader == 0) {  // DECSTR
        ForgetModes();
      } else if (seq.intermediate != 0) {
      } else if (seq.final == 'm' && seq.leader == 0) {
        MendPen(seq, bytes, end, written);
      } else if ((seq.final == 'h' || seq.final == 'l') && seq.leader == '?') {
        MendModes(seq, bytes, end, written);
      } else if (seq.final == 'r' && seq.leader == 0) {  // DECSTBM, as libvterm bounds it
        int top = static_cast<int>(seq.Param(0, 1)) - 1;
        top = top < 0 ? 0 : top > FRows ? FRows : top;
        int bottom = static_cast<int>(seq.Param(1, FRows));
        bottom = bottom > FRows ? FRows : bottom;
        FRegionTop = bottom <= top ? 0 : top;
      } else {
        MendReport(seq, bytes, end, written);
      }
      break;
  }
}

// SGR: dim and concealed text ride on the pen's font, set after the
// sequence whenever either is or was on.
void TVtermScreen::MendPen(const TSequence& seq, const char* bytes, std::size_t end,
                           std::size_t* written) {
  const bool wasMarked = FConcealed || FDim;
  if (seq.count == 0) FConcealed = FDim = false;
  for (int i = 0; i < seq.count; ++i) {
    const long arg = seq.Param(i, 0);
    if (arg == 0) {
      FConcealed = FDim = false;
    } else if (arg == 2 || arg == 22) {
      FDim = arg == 2;
    } else if (arg == 8 || arg == 28) {
      FConcealed = arg == 8;
    } else if ((arg == 38 || arg == 48 || arg == 58) && !seq.more[i] && i + 1 < seq.count) {
      // A colour given in ";" form: its parameters are not attributes.
      const long kind = seq.Param(i + 1, 0);
      i += kind == 5 ? 2 : kind == 2 ? 4 : 0;
      continue;
    }
    // The ":" parts of one parameter belong to it.
    while (i < seq.count && seq.more[i]) ++i;
  }
  if (!wasMarked && !FConcealed && !FDim) return;
  Write(bytes + *written, end - *written);
  *written = end;
  VTermValue font = {};
  vterm_state_get_penattr(FState, VTERM_ATTR_FONT, &font);
  int wanted = FConcealed ? kConcealFont : FDim ? kDimFont : font.number;
  if (!FConcealed && !FDim && (font.number == kConcealFont || font.number == kDimFont)) wanted = 0;
  if (wanted == font.number) return;
  char set[8];
  std::snprintf(set, sizeof set, "\x1b[%dm", 10 + wanted);
  Write(set, std::strlen(set));
}

// DEC modes: each parameter after the first set or reset on its own; origin
// mode and the character sets of the cursor saves kept in step.
void TVtermScreen::MendModes(const TSequence& seq, const char* bytes, std::size_t end,
                             std::size_t* written) {
  const bool set = seq.final == 'h';
  bool restore = false;
  for (int i = 0; i < seq.count; ++i) {
    const long mode = seq.params[i];
    if (mode == 6) FOrigin = set;
    if (mode == 1005 || mode == 1006 || mode == 1015) FUrxvtMouse = set && mode == 1015;
    if (mode == 1048 || mode == 1049) {
      if (set) FSavedCharsets = FCharsets;
      restore = restore || !set;
    }
  }
  if (seq.count < 2 && !restore) return;
  Write(bytes + *written, end - *written);
  *written = end;
  for (int i = 1; i < seq.count; ++i) {
    if (seq.params[i] == TSequence::kMissing) continue;
    char one[24];
    std::snprintf(one, sizeof one, "\x1b[?%ld%c", seq.params[i], seq.final);
    Write(one, std::strlen(one));
  }
  if (restore) RestoreCharsets();
}

// Device attributes and the cursor position report, answered after
// libvterm's answer is taken back.
void TVtermScreen::MendReport(const TSequence& seq, const char* bytes, std::size_t end,
                              std::size_t* written) {
  const bool attributes = seq.final == 'c' && seq.leader == 0 && seq.Param(0, 0) == 0;
  const bool position =
      seq.final == 'n' && (seq.leader == 0 || seq.leader == '?') && seq.Param(0, 0) == 6;
  if (!attributes && !(position && FOrigin)) return;
  Write(bytes + *written, end - *written);
  *written = end;
  const std::size_t answer = FOutput.rfind('\x1b');
  if (answer == std::string::npos) return;
  FOutput.erase(answer);
  if (attributes) {
    FOutput += kDeviceAttributes;
    return;
  }
  VTermPos pos;
  vterm_state_get_cursorpos(FState, &pos);
  char report[32];
  std::snprintf(report, sizeof report, "\x1b[%s%d;%dR", seq.leader == '?' ? "?" : "",
                pos.row - FRegionTop + 1, pos.col + 1);
  FOutput += report;
}

void TVtermScreen::MendEscape(const TSequence& seq, const char* bytes, std::size_t end,
                              std::size_t* written) {
  switch (seq.intermediate) {
    case '(':
    case ')':
    case '*':
    case '+':  // SCS: the sets this libvterm knows
      if (std::strchr("0AB", seq.final) != nullptr)
        FCharsets.designated[seq.intermediate - '('] = seq.final;
      return;
    case 0:
      break;
    default:
      return;
  }
  switch (seq.final) {
    case '7':  // DECSC
      FSavedCharsets = FCharsets;
      break;
    case '8':  // DECRC
      Write(bytes + *written, end - *written);
      *written = end;
      RestoreCharsets();
      break;
    case 'c':  // RIS
      ForgetModes();
      break;
    case '=':  // DECKPAM
    case '>':  // DECKPNM
      FKeypadApplication = seq.final == '=';
      break;
    case 'n':  // LS2
    case 'o':  // LS3
      FCharsets.gl = seq.final == 'n' ? 2 : 3;
      break;
    case '~':  // LS1R
    case '}':  // LS2R
    case '|':  // LS3R
      FCharsets.gr = seq.final == '~' ? 1 : seq.final == '}' ? 2 : 3;
      break;
    default:
      break;
  }
}

// This libvterm leaves the 32 out of the 1015 encoding's button code: put in.
std::string TVtermScreen::TakeMouseReports() {
  std::string reports = TakeOutput();
  if (!FUrxvtMouse) return reports;
  std::string mended;
  std::size_t at = 0;
  while (at < reports.size()) {
    std::size_t end = reports.find('M', at);
    end = end == std::string::npos ? reports.size() : end + 1;
    int code = 0, column = 0, row = 0;
    if (std::sscanf(reports.c_str() + at, "\x1b[%d;%d;%dM", &code, &column, &row) == 3) {
      char report[40];
      std::snprintf(report, sizeof report, "\x1b[%d;%d;%dM", code + 32, column, row);
      mended += report;
    } else {
      mended.append(reports, at, end - at);
    }
    at = end;
  }
  return mended;
}

// The saved sets designated and shifted again, where they changed (the
// start's UTF-8 takes ASCII's place: the same for bytes below 0x80).
void TVtermScreen::RestoreCharsets() {
  std::string again;
  for (int g = 0; g < 4; ++g) {
    const char saved = FSavedCharsets.designated[g];
    if (saved == FCharsets.designated[g]) continue;
    again += '\x1b';
    again += static_cast<char>('(' + g);
    again += saved == 'u' ? 'B' : saved;
  }
  FCharsets = FSavedCharsets;
  static const char* const kLockingShiftsGl[4] = {"\x0f", "\x0e", "\x1bn", "\x1bo"};
  static const char* const kLockingShiftsGr[4] = {"", "\x1b~", "\x1b}", "\x1b|"};
  again += kLockingShiftsGl[FCharsets.gl];
  again += kLockingShiftsGr[FCharsets.gr];
  Write(again.data(), again.size());
}

// A reset: libvterm's modes and sets back to their start, and so ours.
void TVtermScreen::ForgetModes() {
  FConcealed = FDim = false;
  FOrigin = false;
  FUrxvtMouse = false;
  FKeypadApplication = false;
  FRegionTop = 0;
  FCharsets = TCharsets();
  FSavedCharsets = TCharsets();
}

// The escape-sequence interpreter: ESC followed by one byte, and ESC [ with up
// to two decimal parameters and a final byte. The state lives in the text
// screen (FEscState, FEscParam1, FEscParam2) so a sequence may be split across
// any number of calls. Every byte from the ESC up to and including the one that
// ends the sequence is consumed; an ESC inside a sequence ends it.
//
// A private sequence (ESC [ followed at once by "<", "=", ">" or "?", as shells
// send for bracketed paste, ESC [ ? 2004 h, and editors for the cursor,
// ESC [ ? 25 l) is none of the supported ones: its parameter and intermediate
// bytes are consumed up to and including its final byte, with no effect.
//
// Parameters accumulate in unsigned 32-bit arithmetic and are read back as
// signed, so a long run of digits wraps (possibly to a negative value) without
// undefined behaviour. Every operation the finals call keeps the cursor inside
// the screen for any value: negative repeat counts do nothing, and repeats are
// capped at 2 x FLines, after which the screen and cursor no longer change.
#include "screen/TextScreen.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr BYTE kEsc = 0x1B;

bool IsDigit(BYTE byte) {
  return byte >= '0' && byte <= '9';
}

// The parameter bytes that mark a private sequence when they follow ESC [.
bool IsPrivateMarker(BYTE byte) {
  return byte >= '<' && byte <= '?';
}

// Parameter bytes (0x30 to 0x3F) and intermediate bytes (0x20 to 0x2F) carry a
// sequence on; any other byte ends it.
bool ContinuesSequence(BYTE byte) {
  return byte >= 0x20 && byte <= 0x3F;
}

// value x 10 + digit, wrapping at 32 bits.
std::int32_t AddDigit(std::int32_t value, BYTE digit) {
  const std::uint32_t next = static_cast<std::uint32_t>(value) * 10u + (digit - '0');
  return static_cast<std::int32_t>(next);
}

// Calls op count times; nothing for 0 or a negative count. After 2 x FLines
// steps every row has been scrolled off and each further step repeats the
// last state, so the count is capped there.
void Repeat(TTextScreen& screen, std::int32_t count, void (TTextScreen::*op)()) {
  const std::int32_t steps = std::min(count, 2 * screen.FLines);
  for (std::int32_t i = 0; i < steps; ++i) (screen.*op)();
}

// ESC followed by one byte other than "[".
void EscFinal(TTextScreen& screen, BYTE final) {
  switch (final) {
    case 'E':  // NEL: one row down, same column
      screen.CursorDown();
      break;
    default:  // anything else ends the sequence without effect
      break;
  }
}

// Final byte after ESC [ and at most one parameter. Returns the next state.
TEscState OneParamFinal(TTextScreen& screen, BYTE final) {
  const std::int32_t p = screen.FEscParam1;
  switch (final) {
    case ' ':  // a second parameter follows
    case ';':
      return esParam2;
    case 'A':  // CUU: up p rows
    case 'F':  // CPL: up p rows, same column
      Repeat(screen, p, &TTextScreen::CursorUp);
      break;
    case 'B':  // CUD: down p rows
    case 'E':  // CNL: down p rows, same column
      Repeat(screen, p, &TTextScreen::CursorDown);
      break;
    case 'C':  // CUF: p cells on, 0 meaning 1
      screen.CursorForward(p == 0 ? 1 : p);
      break;
    case 'G':  // CHA: to column p of the row
      screen.CursorToColumn(p);
      break;
    case 'H':  // CUP with one parameter: home
      screen.CursorTo(1, 1);
      break;
    case 'J':  // ED: erase whole rows, or the screen
      if (p == 1) {
        screen.EraseToScreenStart();
      } else if (p == 2) {
        screen.EraseScreen();
        screen.CursorTo(1, 1);
      } else {
        screen.EraseToScreenEnd();
      }
      break;
    case 'K':  // EL: erase in the cursor row
      if (p == 1) {
        screen.EraseToLineStart();
      } else if (p == 2) {
        screen.EraseLine();
      } else {
        screen.EraseToLineEnd();
      }
      break;
    case 'S':  // contents down p rows
      Repeat(screen, p, &TTextScreen::ScrollDown);
      break;
    case 'T':  // contents up p rows
      Repeat(screen, p, &TTextScreen::ScrollUpOnly);
      break;
    default:  // unsupported final: ends the sequence quietly
      break;
  }
  return esNormal;
}

// Final byte after ESC [ p1 ; p2 (or ESC [ p1 space p2). Returns the next state.
TEscState TwoParamFinal(TTextScreen& screen, BYTE final) {
  switch (final) {
    case 'H':  // CUP: row p1, column p2
      screen.CursorTo(screen.FEscParam2, screen.FEscParam1);
      break;
    case ';':  // third and later parameters: the whole sequence is ignored
      return esIgnored;
    default:  // "f" and everything else: no effect
      break;
  }
  return esNormal;
}

}  // namespace

int TTextScreen::EscFeed(BYTE byte) {
  switch (static_cast<TEscState>(FEscState)) {
    case esNormal:
      if (byte != kEsc) return 0;
      FEscState = esEscape;
      return 1;
    case esEscape:
      if (byte == '[') {
        FEscParam1 = 0;
        FEscParam2 = 0;
        FEscDigitSeen = false;
        FEscState = esParam1;
      } else {
        FEscState = esNormal;
        EscFinal(*this, byte);
      }
      return 1;
    case esParam1:
      if (IsDigit(byte)) {
        FEscParam1 = AddDigit(FEscParam1, byte);
        FEscDigitSeen = true;
      } else if (IsPrivateMarker(byte) && !FEscDigitSeen) {
        FEscState = esPrivate;
      } else {
        FEscState = OneParamFinal(*this, byte);
      }
      return 1;
    case esParam2:
      if (IsDigit(byte)) {
        FEscParam2 = AddDigit(FEscParam2, byte);
      } else {
        FEscState = TwoParamFinal(*this, byte);
      }
      return 1;
    case esIgnored:
      if (!IsDigit(byte) && byte != ';') FEscState = esNormal;
      return 1;
    case esPrivate:
      // The final byte (0x40 to 0x7E) ends it, and so does any byte that
      // cannot belong to it, such as CR or ESC, so a stray marker never hides
      // the text that follows.
      if (!ContinuesSequence(byte)) FEscState = esNormal;
      return 1;
  }
  // Not a state the interpreter sets: start over outside a sequence.
  FEscState = esNormal;
  return EscFeed(byte);
}

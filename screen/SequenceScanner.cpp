/*
 * Runs the bytes through a state machine and returns as soon as a sequence or a reported control
 * is complete, so the caller repeats Scan with the same *at until it gives false. FState and FSeq
 * outlive the call, which lets a sequence begin in one block and end in the next. CAN, SUB and ESC
 * are handled before the switch and so act in any state. The contents of strings are skipped
 * without a report.
 */
#include "screen/SequenceScanner.h"

namespace {

constexpr unsigned char kEsc = 0x1B;
constexpr unsigned char kCan = 0x18;
constexpr unsigned char kSub = 0x1A;
constexpr unsigned char kBel = 0x07;

// The C0 controls that stop a scan: LF, SO and SI.
constexpr unsigned kReported = 1u << 0x0A | 1u << 0x0E | 1u << 0x0F;

bool Reported(unsigned char c) {
  return c < 0x20 && ((kReported >> c) & 1u) != 0;
}

}  // namespace

bool TSequenceScanner::Scan(const char* bytes, std::size_t count, std::size_t* at, TSequence* seq) {
  const auto* b = reinterpret_cast<const unsigned char*>(bytes);
  for (std::size_t i = *at; i < count; ++i) {
    const unsigned char c = b[i];
    // Text: the common case, passed over without a state change.
    if (FState == ssGround && c >= 0x20) continue;
    if (c == kCan || c == kSub) {
      FState = ssGround;
      continue;
    }
    if (c == kEsc) {
      FState = FState == ssString ? ssStringEscape : ssEscape;
      FSeq = TSequence();
      continue;
    }
    if (c < 0x20 && !(c == kBel && FState == ssString)) {
      // Other controls act wherever they stand, except inside a string.
      if (FState == ssString || FState == ssStringEscape || !Reported(c)) continue;
      *seq = TSequence();
      // FState and FSeq stay untouched, so the sequence around the control goes on: ESC [ 3 LF 1 m
      // reports the LF first, then a CSI with parameter 31.
      seq->kind = TSequence::skControl;
      seq->final = static_cast<char>(c);
      *at = i + 1;
      return true;
    }
    switch (FState) {
      case ssGround:
        break;
      case ssStringEscape:
        // ESC \ ends the string; ESC and anything else starts a sequence.
        if (c == '\\') {
          FState = ssGround;
          break;
        }
        // FSeq was already emptied at the ESC, so this byte can be judged as the first one of a
        // new sequence.
        FState = ssEscape;
        [[fallthrough]];
      case ssEscape:
        // After an intermediate byte, [ ] and P are plain final bytes: ESC ( [ is a complete
        // escape sequence.
        if (c == '[' && FSeq.intermediate == 0) {
          FState = ssCsiLeader;
        } else if ((c == ']' || c == 'P') && FSeq.intermediate == 0) {
          FState = ssString;
        } else if (c >= 0x20 && c < 0x30) {
          if (FSeq.intermediate == 0) FSeq.intermediate = static_cast<char>(c);
        } else {
          FState = ssGround;
          if (c >= 0x30 && c < 0x7F) {
            *seq = FSeq;
            seq->kind = TSequence::skEscape;
            seq->final = static_cast<char>(c);
            *at = i + 1;
            return true;
          }
        }
        break;
      case ssCsiLeader:
        FState = ssCsiParams;
        FSeq.count = 0;
        if (c >= 0x3C && c <= 0x3F) {
          FSeq.leader = static_cast<char>(c);
          break;
        }
        [[fallthrough]];
      case ssCsiParams:
        if (c >= '0' && c <= '9') {
          if (FSeq.count == 0) FSeq.params[FSeq.count++] = TSequence::kMissing;
          long& p = FSeq.params[FSeq.count - 1];
          if (p == TSequence::kMissing) p = 0;
          // Digits stop counting once the value has six of them, so it cannot overflow: 1234567 is
          // kept as 123456.
          if (p < 100000) p = p * 10 + (c - '0');
          break;
        }
        if (c == ';' || c == ':') {
          // A separator closes one parameter and opens the next as missing: ESC [ ; 5 H gives
          // kMissing and 5. The test against kMaxParams keeps the index inside the arrays.
          if (FSeq.count == 0) FSeq.params[FSeq.count++] = TSequence::kMissing;
          FSeq.more[FSeq.count - 1] = c == ':';
          if (FSeq.count < TSequence::kMaxParams) FSeq.params[FSeq.count++] = TSequence::kMissing;
          break;
        }
        FState = ssCsiIntermediate;
        [[fallthrough]];
      case ssCsiIntermediate:
        if (c >= 0x20 && c < 0x30) {
          if (FSeq.intermediate == 0) FSeq.intermediate = static_cast<char>(c);
          break;
        }
        FState = ssGround;
        // A byte that is no final here drops the sequence without a report.
        if (c >= 0x40 && c <= 0x7E) {
          *seq = FSeq;
          seq->kind = TSequence::skCsi;
          seq->final = static_cast<char>(c);
          *at = i + 1;
          return true;
        }
        break;
      case ssString:
        if (c == kBel) FState = ssGround;
        break;
    }
  }
  *at = count;
  return false;
}

// Where the escape sequences of a byte stream end, and what they are: the
// emulation reads its received bytes through this before libvterm does, to
// mend a few of libvterm's answers and modes at the exact byte they change
// (screen/VtermFeed.cpp). It follows libvterm's parser: C0 controls act even
// inside a sequence, CAN and SUB cancel one, ESC starts a new one, OSC and DCS
// strings end with BEL or ESC \, and a sequence may span blocks.
//
// Text passes at a glance: only ESC and the controls that matter stop it.
#pragma once

#include <cstddef>

struct TSequence {
  enum TKind { skControl, skEscape, skCsi };
  static constexpr int kMaxParams = 16;
  static constexpr long kMissing = -1;

  TKind kind = skControl;
  char leader = 0;        // CSI: '<' to '?', else 0
  char intermediate = 0;  // the first intermediate byte (0x20 to 0x2F), else 0
  char final = 0;         // the final byte, or the control itself
  int count = 0;          // CSI parameters, kMissing where left out
  long params[kMaxParams] = {};
  // The parameter was followed by ':' (a sub-parameter comes next).
  bool more[kMaxParams] = {};

  long Param(int i, long fallback) const {
    return i < count && params[i] != kMissing ? params[i] : fallback;
  }
};

class TSequenceScanner {
 public:
  // Reads on from *at: true with *at just past the end of a control
  // sequence, an escape sequence or one of the controls LF, SO and SI (found
  // outside a string), described in *seq; false when the bytes ran out
  // first (*at is count then).
  bool Scan(const char* bytes, std::size_t count, std::size_t* at, TSequence* seq);
  // Between sequences: what follows is text, or a control.
  bool InGround() const { return FState == ssGround; }
  void Reset() { FState = ssGround; }

 private:
  enum TState {
    ssGround,
    ssEscape,     // after ESC, with any intermediate bytes
    ssCsiLeader,  // after ESC [
    ssCsiParams,  // in the parameters
    ssCsiIntermediate,
    ssString,        // an OSC or DCS string
    ssStringEscape,  // ESC inside a string: ESC \ ends it
  };

  TState FState = ssGround;
  TSequence FSeq;
};

// The escape-sequence interpreter, driven through the character output and the
// poll tick: byte strings and the cursor and cells they leave, split in every
// way across ticks, and hostile parameters that must stay in bounds.
#include "support/screen_fixture.h"

#include <string>

namespace {

constexpr int kStart = 5 * 80 + 7;  // row 5, column 7

struct Case {
  const char* name;
  std::string bytes;
  int start;      // cursor before
  int cursor;     // cursor after
  int shift;      // screen rows moved (+ down, - up), as ScreenFixture::Shifted
  int blankFrom;  // then cells [blankFrom, blankTo) blank
  int blankTo;
  std::string text;  // then this text, marked received, at the start cursor
};

const Case kCases[] = {
    {"ESC [ 2 J erases the screen and homes", "\x1b[2J", kStart, 0, 0, 0, 1920, ""},
    {"ESC [ J erases the cursor row and below", "\x1b[J", kStart, kStart, 0, 400, 1920, ""},
    {"ESC [ 0 J as ESC [ J", "\x1b[0J", kStart, kStart, 0, 400, 1920, ""},
    {"ESC [ 3 J as ESC [ J", "\x1b[3J", kStart, kStart, 0, 400, 1920, ""},
    {"ESC [ 1 J erases rows up to the cursor row", "\x1b[1J", kStart, kStart, 0, 0, 480, ""},
    {"ESC [ K erases to the line end", "\x1b[K", kStart, kStart, 0, kStart, 480, ""},
    {"ESC [ 1 K erases to the line start", "\x1b[1K", kStart, kStart, 0, 400, kStart + 1, ""},
    {"ESC [ 2 K erases the line", "\x1b[2K", kStart, kStart, 0, 400, 480, ""},
    {"ESC [ 10 ; 20 H", "\x1b[10;20H", kStart, 9 * 80 + 19, 0, 0, 0, ""},
    {"ESC [ 100 ; 100 H clamps", "\x1b[100;100H", kStart, 23 * 80 + 79, 0, 0, 0, ""},
    {"ESC [ ; H homes", "\x1b[;H", kStart, 0, 0, 0, 0, ""},
    {"ESC [ 10 space 20 H", "\x1b[10 20H", kStart, 9 * 80 + 19, 0, 0, 0, ""},
    {"ESC [ 5 H homes", "\x1b[5H", kStart, 0, 0, 0, 0, ""},
    {"ESC [ H homes", "\x1b[H", kStart, 0, 0, 0, 0, ""},
    {"ESC [ 10 ; 20 f does nothing", "\x1b[10;20f", kStart, kStart, 0, 0, 0, ""},
    {"ESC [ A does nothing", "\x1b[A", kStart, kStart, 0, 0, 0, ""},
    {"ESC [ 3 A", "\x1b[3A", kStart, 2 * 80 + 7, 0, 0, 0, ""},
    {"ESC [ 7 A scrolls down past row 0", "\x1b[7A", kStart, 7, 2, 0, 0, ""},
    {"ESC [ 3 F keeps the column", "\x1b[3F", kStart, 2 * 80 + 7, 0, 0, 0, ""},
    {"ESC [ 3 B", "\x1b[3B", kStart, 8 * 80 + 7, 0, 0, 0, ""},
    {"ESC [ 3 E keeps the column", "\x1b[3E", kStart, 8 * 80 + 7, 0, 0, 0, ""},
    {"ESC [ 0 B does nothing", "\x1b[0B", kStart, kStart, 0, 0, 0, ""},
    {"ESC [ C moves one cell", "\x1b[C", kStart, kStart + 1, 0, 0, 0, ""},
    {"ESC [ 0 C moves one cell", "\x1b[0C", kStart, kStart + 1, 0, 0, 0, ""},
    {"ESC [ 80 C moves one row", "\x1b[80C", kStart, kStart + 80, 0, 0, 0, ""},
    {"ESC [ 12 G", "\x1b[12G", kStart, 5 * 80 + 11, 0, 0, 0, ""},
    {"ESC [ G is column 1", "\x1b[G", kStart, 5 * 80, 0, 0, 0, ""},
    {"ESC [ 2 S moves the contents down", "\x1b[2S", kStart, kStart, 2, 0, 0, ""},
    {"ESC [ 2 T moves the contents up", "\x1b[2T", kStart, kStart, -2, 0, 0, ""},
    {"ESC [ S does nothing", "\x1b[S", kStart, kStart, 0, 0, 0, ""},
    {"ESC E one row down",
     "\x1b"
     "E",
     kStart, kStart + 80, 0, 0, 0, ""},
    {"ESC E on the last row scrolls",
     "\x1b"
     "E",
     23 * 80 + 7, 23 * 80 + 7, -1, 0, 0, ""},
    {"ESC [ 1 ; 2 ; 3 H does nothing", "\x1b[1;2;3H", kStart, kStart, 0, 0, 0, ""},
    {"ESC [ 0 ; 1 ; 32 m does nothing", "\x1b[0;1;32m", kStart, kStart, 0, 0, 0, ""},
    {"ESC [ 32 m does nothing", "\x1b[32m", kStart, kStart, 0, 0, 0, ""},
    {"ESC [ 5 D is not carried out", "\x1b[5D", kStart, kStart, 0, 0, 0, ""},
    {"ESC [ 1 2 CR swallows the CR", "\x1b[12\r", kStart, kStart, 0, 0, 0, ""},
    {"ESC [ LF swallows the LF", "\x1b[\n", kStart, kStart, 0, 0, 0, ""},
    {"ESC ( B shows the B", "\x1b(B", kStart, kStart + 1, 0, 0, 0, "B"},
    {"ESC ESC [ 2 J shows [2J", "\x1b\x1b[2J", kStart, kStart + 3, 0, 0, 0, "[2J"},
    {"ESC inside parameters ends the sequence",
     "\x1b[3\x1b"
     "A",
     kStart, kStart + 1, 0, 0, 0, "A"},
    {"text around a sequence", "ab\x1b[Ccd", kStart, kStart + 5, 0, 0, 0, "ab?cd"},
    // Hostile counts and parameters: bounded repeats give the final state.
    {"ESC [ 2147483647 A", "\x1b[2147483647A", kStart, 7, 24, 0, 0, ""},
    {"ESC [ 2147483647 B", "\x1b[2147483647B", kStart, 23 * 80 + 7, -24, 0, 0, ""},
    {"ESC [ 2147483647 S", "\x1b[2147483647S", kStart, kStart, 24, 0, 0, ""},
    {"ESC [ 2147483647 T", "\x1b[2147483647T", kStart, kStart, -24, 0, 0, ""},
    {"ESC [ 4294967295 C wraps to -1: one back", "\x1b[4294967295C", kStart, kStart - 1, 0, 0, 0,
     ""},
    {"ESC [ 4294967296 C wraps to 0: one on", "\x1b[4294967296C", kStart, kStart + 1, 0, 0, 0, ""},
    {"ESC [ 2147483648 C wraps to INT_MIN: cell 0", "\x1b[2147483648C", kStart, 0, 0, 0, 0, ""},
    {"ESC [ 2147483648 A is negative: nothing", "\x1b[2147483648A", kStart, kStart, 0, 0, 0, ""},
    {"ESC [ 3000000000 ; 3000000000 H clamps", "\x1b[3000000000;3000000000H", kStart, 0, 0, 0, 0,
     ""},
    {"ESC [ 2147483647 ; 2147483647 H clamps", "\x1b[2147483647;2147483647H", kStart, 23 * 80 + 79,
     0, 0, 0, ""},
};

// Private sequences (a marker "<", "=", ">" or "?" right after ESC [) as
// shells, editors and pagers send them: consumed whole, without effect.
const Case kPrivateCases[] = {
    {"bracketed paste on before a prompt", "\x1b[?2004h$ ", kStart, kStart + 2, 0, 0, 0, "$ "},
    {"cursor hidden and shown", "\x1b[?25l\x1b[?25h", kStart, kStart, 0, 0, 0, ""},
    {"secondary device attributes", "\x1b[>0c", kStart, kStart, 0, 0, 0, ""},
    {"markers < and =", "\x1b[<1;2M\x1b[=5u", kStart, kStart, 0, 0, 0, ""},
    {"parameters and an intermediate byte", "\x1b[?1;2$p", kStart, kStart, 0, 0, 0, ""},
    {"the next sequence is carried out", "\x1b[?1049h\x1b[2J", kStart, 0, 0, 0, 1920, ""},
    {"a CR ends it and is swallowed", "\x1b[?25\rA", kStart, kStart + 1, 0, 0, 0, "A"},
    {"an ESC ends it without starting a new one", "\x1b[?\x1b[2J", kStart, kStart + 3, 0, 0, 0,
     "[2J"},
    // Not directly after ESC [: the marker ends the sequence as before.
    {"ESC [ 1 ? h shows the h", "\x1b[1?h", kStart, kStart + 1, 0, 0, 0, "h"},
    {"ESC [ 0 > c shows the c", "\x1b[0>c", kStart, kStart + 1, 0, 0, 0, "c"},
};

class EscFeedTest : public ScreenFixture {
 protected:
  Store Expected(const Case& c) const {
    Store s = Shifted(24, c.shift);
    std::fill(s.begin() + c.blankFrom, s.begin() + c.blankTo, kBlankCell);
    for (size_t i = 0; i < c.text.size(); ++i) {
      // "?" stands for a cell the case leaves as it was.
      if (c.text[i] != '?') s[c.start + i] = static_cast<BYTE>(c.text[i]) | cfReceived;
    }
    return s;
  }
  void Check(const Case& c) {
    EXPECT_EQ(form->FTextScreen.FCursor, c.cursor);
    EXPECT_TRUE(SameStore(form->FTextScreen.FCells, Expected(c)));
    EXPECT_EQ(form->FTextScreen.FEscState, esNormal);
  }

  // The case's bytes on a marked screen with interpretation on: straight to
  // the character output, in one tick, or one byte per tick.
  TMainForm& Start(const Case& c) {
    TMainForm& f = Reset(24, c.start);
    f.FAnsi = 1;
    f.FView.ApplyModes();
    return f;
  }
  void FeedByByte(const Case& c) {
    TMainForm& f = Start(c);
    for (char byte : c.bytes) f.FTextScreen.OutputChar(static_cast<BYTE>(byte), 1);
  }
  void FeedInOneTick(const Case& c) {
    TMainForm& f = Start(c);
    com2->Deliver(c.bytes);
    f.Timer1Timer(&f);
  }
  void FeedOneBytePerTick(const Case& c) {
    TMainForm& f = Start(c);
    for (char byte : c.bytes) {
      com2->Deliver(std::string(1, byte));
      f.Timer1Timer(&f);
    }
  }
};

TEST_F(EscFeedTest, SequencesByByte) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    FeedByByte(c);
    Check(c);
  }
}

// The interpreter's state survives between ticks: a sequence delivered in one
// tick, and one byte per tick, act the same.
TEST_F(EscFeedTest, SequencesSplitAcrossTicksActTheSame) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    FeedInOneTick(c);
    Check(c);
    FeedOneBytePerTick(c);
    Check(c);
  }
}

TEST_F(EscFeedTest, PrivateSequencesEndWithoutEffect) {
  for (const Case& c : kPrivateCases) {
    SCOPED_TRACE(c.name);
    FeedByByte(c);
    Check(c);
    // One byte per tick acts the same.
    FeedOneBytePerTick(c);
    Check(c);
  }
}

TEST_F(EscFeedTest, EscapeIsACharacterWhenInterpretationIsOff) {
  TMainForm& f = Reset(24, kStart);
  f.FTextScreen.FAnsi = 0;
  for (char byte : std::string("\x1b[2J")) f.FTextScreen.OutputChar(static_cast<BYTE>(byte), 1);
  Store expected = MarkedStore();
  const char shown[] = "\x1b[2J";
  for (int i = 0; i < 4; ++i) expected[kStart + i] = static_cast<BYTE>(shown[i]) | cfReceived;
  EXPECT_TRUE(SameStore(f.FTextScreen.FCells, expected));
  EXPECT_EQ(f.FTextScreen.FCursor, kStart + 4);
}

// A key echoed while a received sequence is open counts as part of it.
TEST_F(EscFeedTest, EchoedKeysFeedTheSameSequence) {
  TMainForm& f = Reset(24, kStart);
  f.FTextScreen.FAnsi = 1;
  for (char byte : std::string("\x1b[1")) f.FTextScreen.OutputChar(static_cast<BYTE>(byte), 1);
  f.FTextScreen.OutputChar('0', 0);
  for (char byte : std::string(";20H")) f.FTextScreen.OutputChar(static_cast<BYTE>(byte), 1);
  EXPECT_EQ(f.FTextScreen.FCursor, 9 * 80 + 19);
  EXPECT_TRUE(SameStore(f.FTextScreen.FCells, MarkedStore()));
}

TEST_F(EscFeedTest, DigitRunsStayInTheirStateAndWrapWithoutHarm) {
  TMainForm& f = Reset(24, kStart);
  f.FTextScreen.FAnsi = 1;
  for (char byte : std::string("\x1b[")) f.FTextScreen.OutputChar(static_cast<BYTE>(byte), 1);
  for (int i = 0; i < 10000; ++i) f.FTextScreen.OutputChar('9', 1);
  EXPECT_EQ(f.FTextScreen.FEscState, esParam1);
  f.FTextScreen.OutputChar(';', 1);
  for (int i = 0; i < 10000; ++i) f.FTextScreen.OutputChar('7', 1);
  EXPECT_EQ(f.FTextScreen.FEscState, esParam2);
  f.FTextScreen.OutputChar(';', 1);
  for (int i = 0; i < 10000; ++i) f.FTextScreen.OutputChar(i % 2 ? ';' : '5', 1);
  EXPECT_EQ(f.FTextScreen.FEscState, esIgnored);
  f.FTextScreen.OutputChar('H', 1);
  EXPECT_EQ(f.FTextScreen.FEscState, esNormal);
  EXPECT_EQ(f.FTextScreen.FCursor, kStart);
  EXPECT_TRUE(SameStore(f.FTextScreen.FCells, MarkedStore()));
}

// Counts and parameters of any size finish (repeats are bounded) and leave the
// cursor on the screen and every cell below the screen's spare row untouched.
TEST_F(EscFeedTest, HostileParametersStayInBounds) {
  const char* inputs[] = {
      "\x1b[2147483647A",
      "\x1b[2147483647B",
      "\x1b[2147483647E",
      "\x1b[2147483647F",
      "\x1b[2147483647S",
      "\x1b[2147483647T",
      "\x1b[2147483647C",
      "\x1b[4294967295C",
      "\x1b[2147483648C",
      "\x1b[2147483647G",
      "\x1b[2147483648G",
      "\x1b[99999999999999999999C",
      "\x1b[99999999999;99999999999H",
      "\x1b[2147483648;2147483648H",
      "\x1b[2147483647C\x1b[K\x1b[2K\x1b[1K\x1b[J\x1b[1J",
  };
  for (int lines : {1, 2, 48}) {
    for (int start : {0, lines * 80 - 1, lines * 80}) {
      for (const char* input : inputs) {
        SCOPED_TRACE("lines " + std::to_string(lines) + ", from " + std::to_string(start) +
                     ", input ESC" + std::string(input + 1));
        TMainForm& f = Reset(lines, start);
        f.FTextScreen.FAnsi = 1;
        for (const char* p = input; *p; ++p) f.FTextScreen.OutputChar(static_cast<BYTE>(*p), 1);
        // Each cursor step places the caret: a bounded repeat places it at
        // most 2 x FLines times, plus once for the other sequences.
        EXPECT_LE(ui.Count("SetCaretPos"), 2 * lines + 1);
        EXPECT_GE(f.FTextScreen.FCursor, 0);
        EXPECT_LE(f.FTextScreen.FCursor, lines * 80);
        const Store marked = MarkedStore();
        for (std::size_t i = (lines + 1) * 80; i < marked.size(); ++i) {
          ASSERT_EQ(f.FTextScreen.FCells[i], marked[i]) << "cell " << i;
        }
      }
    }
  }
}

}  // namespace

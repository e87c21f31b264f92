// The emulation's screen on its own: byte scripts and the text, colours,
// attributes, cursor and replies they must leave, each fed whole and byte by
// byte; the rows kept as they scroll off; keys, pastes and mouse reports in
// the modes programs set.
#include "screen/ColorTable.h"
#include "screen/VtermScreen.h"
#include "support/recording_host.h"
#include "vcl/key_preview.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Feeds byte strings to a TVtermScreen that reports to a RecordingHost, then compares what the
// screen holds and what the host was told, with no window involved. Output cases sit in a table
// and share one checker; the later tests cover echo, colours, scrolled rows and the input side,
// where sequences fed first set the modes that decide how keys, pastes and mouse events are
// encoded. The last argument of Feed tells received bytes (1) from local echo (0). Modes and
// contents last from one Feed to the next, so the order of calls on a screen matters.
constexpr int kRows = 24;

// One cell a case expects: where, the character, and optionally its colours
// and the attributes it must have.
struct CellCheck {
  // Counted from 0, while the escape sequences count from 1: "\x1b[5;10H" puts the cursor at row
  // 4, column 9.
  int row, column;
  char32_t ch;
  // An empty optional leaves that colour unchecked.
  std::optional<std::uint16_t> fg = std::nullopt, bg = std::nullopt;
  // Bits that must be set; 0 demands none and doesn't forbid any.
  std::uint32_t attributes = 0;
};

struct Script {
  const char* name;
  std::string bytes;
  std::vector<std::string> rows;  // the first rows' text; the rest blank
  int cursorRow, cursorColumn;
  std::vector<CellCheck> cells;
  // Compared even when left empty, so a script without replies also checks that the screen sent
  // none.
  std::string replies = std::string();
};

// Must stay above kScripts, which copies it while being initialised; within one source file such
// objects are built in the order they are written.
const std::string k80(80, 'a');

// A literal is split after "\x1b" where the next character is 7, 8 or c, because a hex escape
// would swallow these as further digits. In the scroll region case, rows 2 to 4 hold 2, 3, 4; the
// line feed on row 4 moves them up to 3, 4 and a blank, X fills the blank, and rows 1 and 5 stay.
// Bold adds 8 to a basic colour: 33 gives 3 + 8 = 11, and 34 gives 12 until SGR 22 brings back 4.
const Script kScripts[] = {
    {"text in the default colours",
     "hi",
     {"hi"},
     0,
     2,
     {{0, 0, 'h', kColorDefaultText, kColorBackground}}},
    {"deferred wrap: 80 characters leave the cursor on the row", k80, {k80}, 0, 79, {}},
    {"deferred wrap: the 81st goes to the next row", k80 + "b", {k80, "b"}, 1, 1, {}},
    {"deferred wrap: CR after 80 stays on the row", k80 + "\rb", {"b" + k80.substr(1)}, 0, 1, {}},
    {"scroll region: a line feed at its bottom scrolls only it",
     "1\r\n2\r\n3\r\n4\r\n5\x1b[2;4r\x1b[4;1H\nX",
     {"1", "3", "4", "X", "5"},
     3,
     1,
     {}},
    {"insert and delete lines", "1\r\n2\r\n3\x1b[2;1H\x1b[L", {"1", "", "2", "3"}, 1, 0, {}},
    {"delete a line", "1\r\n2\r\n3\x1b[1;1H\x1b[M", {"2", "3"}, 0, 0, {}},
    {"insert and delete characters",
     "abcdef\x1b[1;2H\x1b[2@XY\x1b[1;5H\x1b[2P",
     {"aXYbef"},
     0,
     4,
     {}},
    {"alternate screen in and out restores the main screen",
     "main\x1b[?1049h\x1b[2J\x1b[Halt\x1b[?1049l",
     {"main"},
     0,
     4,
     {}},
    {"alternate screen shows its own text", "main\x1b[?1049h\x1b[2J\x1b[Halt", {"alt"}, 0, 3, {}},
    {"SGR 256 colours and reverse",
     "\x1b[38;5;196;48;5;21;7mX\x1b[0mY",
     {"XY"},
     0,
     2,
     {{0, 0, 'X', 196, 21, caReverse}, {0, 1, 'Y', kColorDefaultText, kColorBackground}}},
    {"SGR 16 colours, bold and underline",
     "\x1b[1;4;33;44mB\x1b[22;24;93mC",
     {"BC"},
     0,
     2,
     {{0, 0, 'B', 11, 4, caBold | caUnderline}, {0, 1, 'C', 11, 4}}},
    {"new attributes: strike, dim, blink, double and curly underline; bold brightens",
     "\x1b[9mS\x1b[29;2mD\x1b[22;5mB\x1b[25;4:2mU\x1b[4:3mC\x1b[24;21mW\x1b[0;1;34mb\x1b[22mn"
     "\x1b[2;8mh\x1b[28mD\x1b[0md",
     {"SDBUCWbnhDd"},
     0,
     11,
     {{0, 0, 'S', kColorDefaultText, std::nullopt, caStrike},
      {0, 1, 'D', DirectColor(114, 114, 114)},
      {0, 2, 'B', kColorDefaultText, std::nullopt, caBlink},
      {0, 3, 'U', std::nullopt, std::nullopt, caUnderline | caUnderline2},
      {0, 4, 'C', std::nullopt, std::nullopt, caUnderline2},
      {0, 5, 'W', std::nullopt, std::nullopt, caUnderline | caUnderline2},
      {0, 6, 'b', 12, std::nullopt, caBold},
      {0, 7, 'n', 4},
      {0, 8, 'h', std::nullopt, std::nullopt, caHidden},
      {0, 9, 'D', DirectColor(0, 0, 119)},
      {0, 10, 'd', kColorDefaultText}}},
    {"combining characters stay with their base",
     "e\xcc\x81 a\xcc\x88\xcc\xa3|",
     {"e\u0301 a\u0308\u0323|"},
     0,
     4,
     {}},
    {"save and restore of the cursor keep the character sets",
     "\x1b(0qqqqq\x1b"
     "7\x1b(B\x1b[10Cxx\x1b"
     "8qqqqq\x1b(Bq",
     {"\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500q    xx"},
     0,
     11,
     {}},
    {"the alternate screen's cursor save keeps them too",
     "\x1b(0\x1b[?1049h\x1b(Bq\x1b[?1049lq",
     {"\u2500"},
     0,
     1,
     {}},
    {"a reset forgets a saved set",
     "\x1b(0\x1b"
     "7\x1b"
     "c\x1b"
     "8q",
     {"q"},
     0,
     1,
     {}},
    {"SGR hidden, and revealed",
     "\x1b[8mpw\x1b[28mok",
     {"pwok"},
     0,
     4,
     {{0, 0, 'p', std::nullopt, std::nullopt, caHidden}, {0, 2, 'o'}}},
    {"line-drawing characters",
     "\x1b(0lqk\r\nx x\r\nmqj\x1b(Bq",
     {"\u250c\u2500\u2510", "\u2502 \u2502", "\u2514\u2500\u2518q"},
     2,
     4,
     {}},
    {"a UTF-8 wide character takes two cells",
     "\xe4\xb8\xad|",
     {"\u4e2d|"},
     0,
     3,
     {{0, 0, 0x4E2D, std::nullopt, std::nullopt, caWide},
      {0, 1, 0, std::nullopt, std::nullopt, caWideTail},
      {0, 2, '|'}}},
    {"CSI 6n is answered with the cursor position",
     "\x1b[5;10H\x1b[6n",
     {},
     4,
     9,
     {},
     "\x1b[5;10R"},
    {"CSI 6n in origin mode counts from the scroll region's top",
     "\x1b[6;10r\x1b[?6h\x1b[2;3H\x1b[6n\x1b[?6l\x1b[3;1H\x1b[6n",
     {},
     2,
     0,
     {},
     "\x1b[2;3R\x1b[3;1R"},
    {"DA names a VT220 with its features; DA2 as before",
     "\x1b[c\x1b[0c\x1b[>c",
     {},
     0,
     0,
     {},
     "\x1b[?62;6;22c\x1b[?62;6;22c\x1b[>0;100;0c"},
    {"status report", "\x1b[5n", {}, 0, 0, {}, "\x1b[0n"},
};

// Only the attributes a check names are compared; a hidden one must be there.
::testing::AssertionResult CellIs(const TTerminalBackend& screen, const CellCheck& c) {
  // Needs room for a full row; these screens are created without a column count and so have the
  // default width.
  TCell cells[kDefaultColumns];
  screen.ReadRow(c.row, cells);
  const TCell& cell = cells[c.column];
  // A check for character 0 matches the second cell of a wide character, which carries the
  // caWideTail mark and no character of its own.
  if (CellChar(cell) != (c.ch == 0 ? 0u : static_cast<std::uint32_t>(c.ch)))
    return ::testing::AssertionFailure() << "character " << std::hex << CellChar(cell);
  if (c.fg && cell.fg != *c.fg) return ::testing::AssertionFailure() << "foreground " << cell.fg;
  if (c.bg && cell.bg != *c.bg) return ::testing::AssertionFailure() << "background " << cell.bg;
  // Character and attributes share the ch field, so the wanted bits are masked out; a cell with
  // both underline bits also meets a check for caUnderline2 alone.
  if ((cell.ch & c.attributes) != c.attributes)
    return ::testing::AssertionFailure() << "attributes " << std::hex << cell.ch;
  return ::testing::AssertionSuccess();
}

void ExpectScreen(const TVtermScreen& screen, const RecordingHost& host, const Script& s) {
  for (int row = 0; row < kRows; ++row) {
    // Rows past the list are expected empty, so stray text anywhere down to the last row fails the
    // script.
    const std::string expected = row < static_cast<int>(s.rows.size()) ? s.rows[row] : "";
    EXPECT_EQ(RowText(screen, row), expected) << "row " << row;
  }
  EXPECT_EQ(screen.Cursor().row, s.cursorRow);
  EXPECT_EQ(screen.Cursor().column, s.cursorColumn);
  for (const CellCheck& c : s.cells)
    EXPECT_TRUE(CellIs(screen, c)) << "row " << c.row << ", column " << c.column;
  EXPECT_EQ(host.replies, s.replies);
}

TEST(VtermScreen, ByteScriptsLeaveTheirScreen) {
  for (const Script& s : kScripts) {
    SCOPED_TRACE(s.name);
    {
      RecordingHost host;
      // The screen keeps hold of the host, as Feed reports to it without being passed one, so the
      // host is declared first and destroyed last. Both are new for this pass because replies and
      // modes would otherwise carry over.
      TVtermScreen screen(host, kRows);
      screen.Feed(reinterpret_cast<const std::uint8_t*>(s.bytes.data()), s.bytes.size(), 1);
      ExpectScreen(screen, host, s);
    }
    {
      SCOPED_TRACE("byte by byte");
      RecordingHost host;
      TVtermScreen screen(host, kRows);
      // Cuts each escape sequence and multi-byte character at every possible point, so the parser
      // has to carry its state from one Feed to the next.
      for (const char byte : s.bytes)
        screen.Feed(reinterpret_cast<const std::uint8_t*>(&byte), 1, 1);
      ExpectScreen(screen, host, s);
    }
  }
}

TEST(VtermScreen, DirectColoursAndEchoedText) {
  RecordingHost host;
  TVtermScreen screen(host, kRows);
  const std::string received = "\x1b[38;2;1;2;3;48;2;200;100;50mR\x1b[0m";
  screen.Feed(reinterpret_cast<const std::uint8_t*>(received.data()), received.size(), 1);
  const std::string typed = "e";
  // The 0 colours this block alone: no SGR follows it, yet the next received character must be
  // back in the default colour.
  screen.Feed(reinterpret_cast<const std::uint8_t*>(typed.data()), typed.size(), 0);
  const std::string more = "r";
  screen.Feed(reinterpret_cast<const std::uint8_t*>(more.data()), more.size(), 1);
  TCell cells[kDefaultColumns];
  screen.ReadRow(0, cells);
  // Red is the highest byte: 1, 2, 3 gives 0x010203, and 200, 100, 50 gives 0xC86432.
  EXPECT_EQ(CellRgb(cells[0].fg), 0x010203u);
  EXPECT_EQ(CellRgb(cells[0].bg), 0xC86432u);
  EXPECT_EQ(cells[1].fg, kColorLocal) << "echoed text is green";
  EXPECT_EQ(cells[2].fg, kColorDefaultText) << "received text after the echo is not";
}

void FeedBytes(TVtermScreen& screen, const std::string& bytes, int received = 1) {
  screen.Feed(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), received);
}

// An echo that comes while a received sequence is incomplete is drawn after
// it, not inside it; a character cut between blocks is kept back whole.
TEST(VtermScreen, EchoWaitsForTheReceivedSequenceToEnd) {
  // In the first case x arrives inside "\x1b[31m". It is held while the next block completes the
  // sequence and draws CD, and lands at column 4. A half UTF-8 character leaves no sequence open
  // in the emulation, so there x is drawn at once, at column 2, and the whole character follows
  // it.
  const struct {
    const char* name;
    std::string before, after;
    std::string text;
    int echoColumn;
  } cases[] = {
      {"an SGR sequence", "AB\x1b[3", "1mCD", "ABCDx", 4},
      {"an OSC string", "AB\x1b]0;title", "\aCD", "ABCDx", 4},
      {"a UTF-8 character (kept back until whole)", "AB\xc3",
       "\xa9"
       "CD",
       "ABx\u00e9CD", 2},
      {"nothing open", "AB", "CD", "ABxCD", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingHost host;
    TVtermScreen screen(host, kRows);
    FeedBytes(screen, c.before);
    FeedBytes(screen, "x", 0);
    FeedBytes(screen, c.after);
    EXPECT_EQ(RowText(screen, 0), c.text);
    TCell cells[kMaxColumns];
    screen.ReadRow(0, cells);
    EXPECT_EQ(cells[c.echoColumn].fg, kColorLocal);
    // Looks at a received character, C at column 2 or the accented letter at column 3, to show
    // that the echo colour didn't spread to it.
    EXPECT_NE(cells[c.echoColumn == 2 ? 3 : 2].fg, kColorLocal);
  }
}

// Implicit CR: each LF starts its line, and an LF inside a string (which
// this libvterm carries out as a line feed) gets no CR.
TEST(VtermScreen, ImplicitCrLeavesStringsAlone) {
  RecordingHost host;
  TVtermScreen screen(host, kRows);
  screen.SetImplicitCr(true);
  // Without the added CR, "cd" would start at column 2. The colour sequence before the second LF
  // shows that a CR is still added straight after a sequence has ended.
  FeedBytes(screen, "ab\ncd\x1b[31m\n");
  EXPECT_EQ(RowText(screen, 1), "cd");
  EXPECT_EQ(screen.Cursor().row, 2);
  EXPECT_EQ(screen.Cursor().column, 0);
  // "xy" leaves the cursor at row 2, column 2. The LF in the title moves it down to row 3 and the
  // column stays 2; an added CR would have made it 0.
  FeedBytes(screen, "xy\x1b]0;t\nz\a");
  EXPECT_EQ(screen.Cursor().row, 3);
  EXPECT_EQ(screen.Cursor().column, 2) << "no CR went into the string";
}

TEST(VtermScreen, ClassicColoursDrawDefaultTextRed) {
  RecordingHost host;
  TVtermScreen screen(host, kRows);
  FeedBytes(screen, "a\x1b[7mb\x1b[32mc");
  // Clears the rows marked by the text above, so the next call tells only what the colour switch
  // marked.
  screen.TakeChangedRows();
  screen.SetClassicColours(true);
  // One bit for each row: 24 rows give 0xFFFFFF. The 64-bit constant keeps the shift valid for
  // taller screens, up to 63 rows.
  EXPECT_EQ(screen.TakeChangedRows(), (std::uint64_t{1} << kRows) - 1) << "drawn again";
  TCell cells[kMaxColumns];
  screen.ReadRow(0, cells);
  EXPECT_EQ(cells[0].fg, kColorReceived);
  // Reverse is an attribute and leaves the foreground field at the default, so this cell turns red
  // too; the explicit green of the third cell must not.
  EXPECT_EQ(cells[1].fg, kColorReceived);
  EXPECT_EQ(cells[2].fg, 2);
  screen.SetClassicColours(false);
  // The array is a copy, so the row has to be read again after the switch.
  screen.ReadRow(0, cells);
  EXPECT_EQ(cells[0].fg, kColorDefaultText);
}

// Rows leave the main screen's top into the host as packed cells, colours
// kept; the alternate screen gives none.
TEST(VtermScreen, RowsScrolledOffTheMainScreenReachTheHost) {
  RecordingHost host;
  TVtermScreen screen(host, 3);
  std::string bytes = "\x1b[31mred\x1b[0m\r\n";
  // Five lines, each ended by CR LF, leave the cursor on a sixth. A screen of 3 rows keeps the
  // last three, so "red", "row 1" and "row 2" scroll off, in that order.
  for (int i = 1; i <= 4; ++i) bytes += "row " + std::to_string(i) + "\r\n";
  screen.Feed(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), 1);
  // Stops the test here if rows are missing, since the lines below index into them.
  ASSERT_EQ(host.kept.size(), 3u);
  EXPECT_EQ(CellsText(host.kept[0].data()), "red");
  EXPECT_EQ(host.kept[0][0].fg, 1);
  EXPECT_EQ(CellsText(host.kept[2].data()), "row 2");

  // Ten line feeds are far more than 3 rows can take, so the alternate screen does scroll, yet the
  // host's count stays at 3 and the main screen comes back as it was.
  const std::string alternate = "\x1b[?1049h" + std::string(10, '\n') + "\x1b[?1049l";
  screen.Feed(reinterpret_cast<const std::uint8_t*>(alternate.data()), alternate.size(), 1);
  EXPECT_EQ(host.kept.size(), 3u);
  EXPECT_EQ(RowText(screen, 0), "row 3");
}

TEST(VtermScreen, KeysFollowTheModesTheProgramSets) {
  RecordingHost host;
  TVtermScreen screen(host, kRows);
  // The cases share one screen and their modes add up, so their order matters: keypad 5 is tested
  // as a plain digit before "\x1b=" turns on application keypad mode, and the last case ends both
  // modes. Ctrl shows as the 5 in "\x1b[1;5A", which is 1 plus 4 for Ctrl.
  const struct {
    const char* mode;  // fed before the keys
    unsigned short key;
    unsigned shift;
    std::string sent;
  } cases[] = {
      {"", VK_UP, 0, "\x1b[A"},
      {"", VK_HOME, 0, "\x1b[H"},
      {"", VK_PRIOR, 0, "\x1b[5~"},
      {"", VK_F1 + 4, 0, "\x1b[15~"},
      {"", VK_BACK, 0, "\x7f"},
      {"", VK_RETURN, 0, "\r"},
      {"", VK_UP, ssCtrl, "\x1b[1;5A"},
      {"", VK_NUMPAD0 + 5, 0, "5"},
      {"\x1b[?1h", VK_UP, 0, "\x1bOA"},
      {"\x1b[?1h", VK_HOME, 0, "\x1bOH"},
      {"\x1b=", VK_NUMPAD0 + 5, 0, "\x1bOu"},
      {"\x1b[?1l\x1b>", VK_LEFT, 0, "\x1b[D"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("key ") + std::to_string(c.key) + " after " + c.mode);
    const std::string mode = c.mode;
    screen.Feed(reinterpret_cast<const std::uint8_t*>(mode.data()), mode.size(), 1);
    std::string sent;
    ASSERT_TRUE(screen.EncodeKey(c.key, c.shift, &sent));
    EXPECT_EQ(sent, c.sent);
  }
  // False tells the caller that the key has no sequence of its own; the character then goes
  // through EncodeChar, which gives UTF-8 and passes a control code such as 0x03 through as one
  // byte.
  std::string none;
  EXPECT_FALSE(screen.EncodeKey('A', 0, &none)) << "letters are typed characters";
  EXPECT_EQ(screen.EncodeChar(U'\u00e9'), "\xc3\xa9");
  EXPECT_EQ(screen.EncodeChar(U'\u4e2d'), "\xe4\xb8\xad");
  EXPECT_EQ(screen.EncodeChar(0x03), "\x03");
}

TEST(VtermScreen, PasteMarksAndMouseReportsOnlyWhenAsked) {
  RecordingHost host;
  TVtermScreen screen(host, kRows);
  EXPECT_EQ(screen.PasteStart() + screen.PasteEnd(), "");
  EXPECT_EQ(screen.MouseButton(2, 3, 1, true, 0), "");
  EXPECT_EQ(screen.MouseMode(), TVtermScreen::mmNone);

  const std::string modes = "\x1b[?2004h\x1b[?1002h\x1b[?1006h";
  screen.Feed(reinterpret_cast<const std::uint8_t*>(modes.data()), modes.size(), 1);
  EXPECT_EQ(screen.PasteStart(), "\x1b[200~");
  EXPECT_EQ(screen.PasteEnd(), "\x1b[201~");
  EXPECT_EQ(screen.MouseMode(), TVtermScreen::mmDrag);
  // Arguments are row, then column, from 0; the report gives column, then row, from 1, so (2, 3)
  // becomes 4;3. Button 1 is sent as code 0, with M for a press and m for a release.
  EXPECT_EQ(screen.MouseButton(2, 3, 1, true, 0), "\x1b[<0;4;3M");
  // Motion adds 32 to the code of the held button, 0 + 32. Drag mode reports it only while a
  // button is down, so this call must stand between the press and the release.
  EXPECT_EQ(screen.MouseMove(2, 5, 0), "\x1b[<32;6;3M");
  EXPECT_EQ(screen.MouseButton(2, 5, 1, false, 0), "\x1b[<0;6;3m");
  EXPECT_TRUE(host.replies.empty()) << "reports go to the caller, not the host";

  screen.Clear();
  EXPECT_EQ(screen.MouseMode(), TVtermScreen::mmNone) << "a reset ends the program's modes";
  EXPECT_EQ(screen.PasteStart(), "");
}

// The mouse modes ncurses sets in one sequence all take effect: a click, a
// drag or motion and a wheel turn are reported at their cell in the
// encoding asked for.
TEST(VtermScreen, MouseModesSetTogetherAllTakeEffect) {
  // Without an extended encoding, 32 is added to each value and sent as one character: button 0,
  // column 13, row 14 become a space, "-" and ".". The 1015 encoding adds 32 to the button code
  // alone and writes decimal numbers. Under 1003, reaching a new cell is itself reported, so a
  // motion report with 35 + 32 = 67 comes before the press. Where both 1005 and 1006 are set, the
  // later one decides.
  const struct {
    const char* modes;
    std::string click, wheel, move;  // at row 13 column 12, row 4 column 9, row 2 column 3
  } cases[] = {
      {"\x1b[?1006;1000h", "\x1b[<0;13;14M\x1b[<0;13;14m", "\x1b[<64;10;5M", ""},
      {"\x1b[?1000;1006h", "\x1b[<0;13;14M\x1b[<0;13;14m", "\x1b[<64;10;5M", ""},
      {"\x1b[?1003;1015h", "\x1b[67;13;14M\x1b[32;13;14M\x1b[35;13;14M",
       "\x1b[67;10;5M\x1b[96;10;5M", "\x1b[67;4;3M"},
      {"\x1b[?1002;1005;1006h", "\x1b[<0;13;14M\x1b[<0;13;14m", "\x1b[<64;10;5M", ""},
      {"\x1b[?1000;1005h", "\x1b[M -.\x1b[M#-.", "\x1b[M`*%", ""},
      {"\x1b[?1000h\x1b[?1006;1000l", "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.modes);
    RecordingHost host;
    TVtermScreen screen(host, kRows);
    FeedBytes(screen, c.modes);
    std::string click = screen.MouseButton(13, 12, 1, true, 0);
    click += screen.MouseButton(13, 12, 1, false, 0);
    EXPECT_EQ(click, c.click);
    // Button 4 is a wheel turn, sent as code 64. It gets no release here, and the move that
    // follows must still count as made with no button held.
    EXPECT_EQ(screen.MouseButton(4, 9, 4, true, 0), c.wheel);
    // No button is down by now, so drag mode stays silent and 1003 alone reports the move.
    EXPECT_EQ(screen.MouseMove(2, 3, 0), c.move);
    EXPECT_EQ(screen.WantsMotion(), !c.move.empty());
  }
}

TEST(VtermScreen, CursorHidesAndChangedRowsAreTold) {
  RecordingHost host;
  TVtermScreen screen(host, kRows);
  // Discards what the new screen has marked already, so the next mask holds the changes of this
  // script alone.
  screen.TakeChangedRows();
  const std::string bytes = "\x1b[3;1Hx\x1b[?25l";
  screen.Feed(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), 1);
  EXPECT_FALSE(screen.Cursor().visible);
  // The x is on row 3 of the sequence, row 2 from 0, so bit 2 alone is set. Taking the mask also
  // clears it, which the second call shows.
  EXPECT_EQ(screen.TakeChangedRows(), std::uint64_t{1} << 2);
  EXPECT_EQ(screen.TakeChangedRows(), 0u);
  EXPECT_GT(host.cursorMoves, 0);
  const std::string bell = "\a\a";
  screen.Feed(reinterpret_cast<const std::uint8_t*>(bell.data()), bell.size(), 1);
  // Both BELs came in one Feed, so the host is told once.
  EXPECT_EQ(host.bells, 1) << "one bell a block";
}

}  // namespace

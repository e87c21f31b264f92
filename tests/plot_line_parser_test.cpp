// The plot's line parser as one table of received blocks to the lines and
// series names it gives, then what must not hurt it: overlong lines, a flood
// of numbers in one line, binary garbage.
#include "plot/PlotLineParser.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

// Lines as "k=value ..." joined by " | ", each value as %g.
class LineText : public TPlotLineSink {
 public:
  // Turns one parsed line into text and appends it to what earlier calls left, so a whole run of
  // blocks can be checked with a single string comparison.
  void PlotLine(const TPlotLine& line, std::int64_t arrivedMs) override {
    if (!text.empty()) text += " | ";
    std::string fields;
    for (int k = 0; k < kPlotMaxSeries; ++k) {
      // Bit k of present says whether series k has a value on this line. Skipped series leave a
      // gap in the numbering: "1 nan 3" comes out as "0=1 2=3".
      if ((line.present & (1u << k)) == 0) continue;
      char field[48];
      std::snprintf(field, sizeof field, "%s%d=%g", fields.empty() ? "" : " ", k, line.values[k]);
      fields += field;
    }
    text += fields;
    times.push_back(arrivedMs);
  }
  std::string text;
  std::vector<std::int64_t> times;
};

// Puts a comma between series, not after each, so three unnamed series give ",,". An empty result
// means either no series or a single unnamed one.
std::string Names(const TPlotLineParser& parser) {
  std::string names;
  for (int k = 0; k < parser.SeriesCount(); ++k)
    names += (k ? "," : "") + std::string(parser.SeriesName(k));
  return names;
}

// Passes the block on exactly as given, with no line end added, so a line can be left open here
// and finished by a later call on the same parser.
void Feed(TPlotLineParser& parser, const std::string& block, TPlotLineSink& sink,
          std::int64_t ms = 0) {
  parser.Feed(reinterpret_cast<const unsigned char*>(block.data()), block.size(), ms, sink);
}

struct Case {
  const char* what;
  std::vector<std::string> blocks;
  const char* lines;
  const char* names;  // one entry per series, empty for an unnamed one
};

TEST(PlotLineParserTest, Table) {
  const std::string sixteenPlus = "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18\n";
  const Case cases[] = {
      {"blanks", {"21.5 40.2 1013\n"}, "0=21.5 1=40.2 2=1013", ",,"},
      {"commas, semicolons, tabs, runs of them",
       {"1,2;3\t4 ,  5\n"},
       "0=1 1=2 2=3 3=4 4=5",
       ",,,,"},
      {"signs and exponents",
       {"-1.5e-3 +7 .5 5. 2E3 -0 1e+2\n"},
       "0=-0.0015 1=7 2=0.5 3=5 4=2000 5=-0 6=100",
       ",,,,,,"},
      {"labels with : and =", {"temp:21.5,hum=40.2\n"}, "0=21.5 1=40.2", "temp,hum"},
      {"a label alone labels the next number", {"Temp: 21.5 Hum: 40\n"}, "0=21.5 1=40", "Temp,Hum"},
      {"labels keep their series in any order",
       {"a:1 b:2\nb:3 a:4\nb:5\n"},
       "0=1 1=2 | 0=4 1=3 | 1=5",
       "a,b"},
      {"a header names the series",
       {"temp hum pressure\n21.5 40.2 1013\n"},
       "0=21.5 1=40.2 2=1013",
       "temp,hum,pressure"},
      {"a later header renames them", {"x y\n1 2\nu v\n"}, "0=1 1=2", "u,v"},
      {"nan and inf keep their place", {"1 nan 3 -inf Infinity NaN 7\n"}, "0=1 2=3 6=7", ",,,,,,"},
      {"too large is skipped, too small is 0",
       {"1e999 2 1e-999 -1e400 5\n"},
       "1=2 2=0 4=5",
       ",,,,"},
      {"words beside numbers are skipped", {"T 21.5 C\n"}, "0=21.5", ""},
      {"no number: nothing", {"hello, world!\n----\n\n\r\n"}, "", ""},
      {"not numbers", {"0x1F 1.2.3 1e 12:30 --5 + . e5 5e+\n"}, "", ""},
      {"LF, CR LF and CR alone end lines; LF CR too",
       {"1\n2\r\n3\r4\n\r5\r"},
       "0=1 | 0=2 | 0=3 | 0=4 | 0=5",
       ""},
      {"a line split across blocks", {"12.", "5 4", "0\r", "\n7", "\n"}, "0=12.5 1=40 | 0=7", ","},
      {"numbers past the sixteenth are dropped",
       {sixteenPlus},
       "0=1 1=2 2=3 3=4 4=5 5=6 6=7 7=8 8=9 9=10 10=11 11=12 12=13 13=14 14=15 15=16",
       ",,,,,,,,,,,,,,,"},
      {"a field too long is a word, the line goes on",
       {"1 " + std::string(1000000, '7') + " 2\n", std::string(200, '9') + "\n"},
       "0=1 1=2",
       ","},
      {"a field of the longest length is still read",
       {std::string(kPlotMaxField - 2, '0') + "42\n"},
       "0=42",
       ""},
  };
  // Each row gets a fresh parser and sink, so names and unfinished lines cannot leak from one row
  // to the next. The blocks within a row share one parser, which is what lets a number such as
  // "12." + "5" be joined.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TPlotLineParser parser;
    LineText sink;
    for (const std::string& block : c.blocks) Feed(parser, block, sink);
    EXPECT_EQ(sink.text, c.lines);
    EXPECT_EQ(Names(parser), c.names);
  }
}

TEST(PlotLineParserTest, ValuesAreExactAndCarryTheTimeOfTheFirstByte) {
  TPlotLineParser parser;
  struct Collect : TPlotLineSink {
    void PlotLine(const TPlotLine& line, std::int64_t arrivedMs) override {
      values.push_back(line.values[0]);
      times.push_back(arrivedMs);
    }
    std::vector<double> values;
    std::vector<std::int64_t> times;
  } collect;
  // The second line starts in this block and ends in the next. Its value must be joined from
  // "1234567.890123" and "4", and its time must stay 100, not the 250 of the block that completes
  // it.
  Feed(parser, "0.1 2\n1234567.890123", collect, 100);
  Feed(parser, "4\n", collect, 250);
  ASSERT_EQ(collect.values.size(), 2u);
  // Compared with == on purpose: the parsed double has to be the very one the compiler makes from
  // the same literal, with no rounding tolerance.
  EXPECT_EQ(collect.values[0], 0.1);
  EXPECT_EQ(collect.values[1], 1234567.8901234);
  EXPECT_EQ(collect.times, (std::vector<std::int64_t>{100, 100}));
}

TEST(PlotLineParserTest, SixteenSeriesAtMostWhateverTheLabels) {
  TPlotLineParser parser;
  LineText sink;
  std::string line;
  // Builds "s0:0 s1:1 ... s39:39", forty different labels on one line, of which s0 to s15 fill the
  // sixteen series.
  for (int i = 0; i < 40; ++i) line += "s" + std::to_string(i) + ":" + std::to_string(i) + " ";
  Feed(parser, line + "\n", sink);
  EXPECT_EQ(parser.SeriesCount(), kPlotMaxSeries);
  EXPECT_EQ(parser.SeriesName(15), "s15");
  // "15=15" is five characters long, so finding it at size - 5 means the text ends there and no
  // field follows it.
  EXPECT_EQ(sink.text.rfind("15=15"), sink.text.size() - 5);  // the last one kept
  // A header of more than sixteen names names sixteen.
  Feed(parser, "a b c d e f g h i j k l m n o p q r s\n", sink);
  // The header takes over series that already had labels: the sixteenth, s15, becomes "p", the
  // sixteenth letter.
  EXPECT_EQ(parser.SeriesName(15), "p");
  EXPECT_EQ(parser.SeriesCount(), kPlotMaxSeries);
}

TEST(PlotLineParserTest, BinaryGarbageLeavesTheParserWorking) {
  // The fixed seed gives the same garbage and the same block sizes on each run, so a failure can
  // be repeated.
  std::mt19937 random(32);
  std::string garbage(1 << 20, '\0');
  for (char& c : garbage) c = static_cast<char>(random());
  TPlotLineParser parser;
  LineText sink;
  for (std::size_t at = 0; at < garbage.size();) {
    // Blocks are 1 to 4096 bytes long, never empty, and the last is cut to what remains, so the
    // loop ends exactly at the end of the garbage.
    const std::size_t n = std::min<std::size_t>(1 + random() % 4096, garbage.size() - at);
    Feed(parser, garbage.substr(at, n), sink);
    at += n;
  }
  EXPECT_LE(parser.SeriesCount(), kPlotMaxSeries);
  // Drops the lines the garbage happened to give. The newline that opens the next block ends
  // whatever line was still open, so that "1.5 -2" starts a line of its own.
  sink.text.clear();
  Feed(parser, "\n1.5 -2\n", sink);
  EXPECT_EQ(sink.text, "0=1.5 1=-2");
}

TEST(PlotLineParserTest, ResetForgetsNamesAndTheLineUnderWay) {
  TPlotLineParser parser;
  LineText sink;
  // "1 2 3" has no line end, so the 3 is still pending when Reset comes. Were it kept, the next
  // block would complete the line as 1, 2 and 34 instead of giving 4 alone.
  Feed(parser, "a b\n1 2 3", sink);
  const unsigned version = parser.NamesVersion();
  EXPECT_GT(version, 0u);
  parser.Reset();
  Feed(parser, "4\n", sink);
  EXPECT_EQ(sink.text, "0=4");
  EXPECT_EQ(Names(parser), "");
}

}  // namespace

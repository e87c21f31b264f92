// Numbers in received lines, for the plot. Fed the received blocks as they
// arrive; each completed line that holds a number goes to the sink as one
// TPlotLine, stamped with the time its first byte arrived.
//
//   21.5 40.2 1013        positional: the k-th number of a line is series k
//   t:21.5,h:40.2         labelled: "label:number" or "label=number"
//   Temp: 21.5 Hum: 40    a field "label:" labels the number right after it
//   temp hum pressure     a line of names only names series 0, 1, 2
//
// A line ends at LF, CR LF or a bare CR; a CR LF split across two blocks is
// one line end. Fields are separated by blanks, commas, semicolons and tabs.
// A number is decimal or scientific with an optional sign (-1.5e-3, +7, .5);
// positions count every number, labelled or not. nan and inf, and numbers
// beyond a double's range, take their position but give no sample (one too
// small for a double reads as 0). Words in a line with numbers are skipped; a
// line without a number and with anything but names is ignored.
//
// At most kPlotMaxSeries series: numbers at later positions and labels past
// the last free series are dropped. A field longer than kPlotMaxField bytes
// is a word, so a line of a million digits gives nothing; lines of any length
// cost no memory beyond the object itself, which allocates nothing after
// construction.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

constexpr int kPlotMaxSeries = 16;
constexpr std::size_t kPlotMaxField = 96;  // bytes of one field, label included
constexpr std::size_t kPlotMaxName = 32;   // bytes of a series name

// The numbers of one line, by series.
struct TPlotLine {
  double values[kPlotMaxSeries];
  std::uint16_t present;  // bit k set: values[k] holds series k's number
};

// Takes the lines the parser completes.
class TPlotLineSink {
 public:
  virtual ~TPlotLineSink() = default;
  virtual void PlotLine(const TPlotLine& line, std::int64_t arrivedMs) = 0;
};

class TPlotLineParser {
 public:
  // Parses a block of received bytes that arrived at arrivedMs (any clock in
  // milliseconds; the sink gets it back unchanged).
  void Feed(const unsigned char* bytes, std::size_t n, std::int64_t arrivedMs, TPlotLineSink& sink);

  // Series 0 .. SeriesCount() - 1 have been named or given a number.
  int SeriesCount() const { return FSeriesCount; }
  // The name a header line or a label gave series k; empty when none did.
  std::string_view SeriesName(int k) const;
  // Goes up whenever a name changes.
  unsigned NamesVersion() const { return FNamesVersion; }
  // Forgets names, series and the line under way.
  void Reset();

 private:
  struct TName {
    char text[kPlotMaxName];
    std::uint8_t length;
  };

  void EndField();
  void EndLine(TPlotLineSink& sink);
  void TakeNumber(const char* label, std::size_t labelLength, const char* text, std::size_t length);
  int FindOrAddSeries(const char* label, std::size_t length);
  void NameSeries(int k, const char* text, std::size_t length);

  // Names and series, kept across lines.
  TName FNames[kPlotMaxSeries] = {};
  int FSeriesCount = 0;
  unsigned FNamesVersion = 0;

  // The field under way.
  char FField[kPlotMaxField];
  std::size_t FFieldLength = 0;
  bool FFieldTooLong = false;
  bool FPendingCr = false;  // a CR ended the last line; an LF next is part of that end

  // The line under way.
  bool FLineStarted = false;
  std::int64_t FLineTime = 0;
  TPlotLine FLine = {};
  int FPosition = 0;       // numbers seen in the line
  bool FNamesOnly = true;  // every field so far is a name
  int FHeaderCount = 0;    // names of the line, for a header
  TName FHeader[kPlotMaxSeries] = {};
  TName FLabel = {};  // from a field "label:", for the next field
  bool FLabelPending = false;
};

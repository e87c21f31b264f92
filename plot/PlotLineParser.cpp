// Numbers in received lines: a byte loop that collects one field at a time in
// a fixed buffer and decides what the field is when it ends.
#include "plot/PlotLineParser.h"

#include <array>
#include <charconv>
#include <cstring>
#include <system_error>

namespace {

enum TByteClass : unsigned char { bcField, bcSeparator, bcLf, bcCr };

constexpr std::array<TByteClass, 256> kByteClass = [] {
  std::array<TByteClass, 256> table{};
  table[' '] = table[','] = table[';'] = table['\t'] = bcSeparator;
  table['\n'] = bcLf;
  table['\r'] = bcCr;
  return table;
}();

enum TNumberKind { nkNone, nkNumber, nkSkipped };

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

bool IsLetter(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80;
}

// A name starts with a letter (or a byte of a UTF-8 character) and goes on
// with letters, digits and a few marks of units and indices.
bool IsName(const char* text, std::size_t length) {
  if (length == 0 || length > kPlotMaxName) return false;
  if (!IsLetter(static_cast<unsigned char>(text[0]))) return false;
  for (std::size_t i = 1; i < length; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (!IsLetter(c) && !IsDigit(static_cast<char>(c)) && !std::strchr(".-()[]/%#", c))
      return false;
  }
  return true;
}

bool EqualsIgnoringCase(const char* text, std::size_t length, const char* word) {
  for (std::size_t i = 0; i < length; ++i, ++word)
    if (*word == '\0' || (text[i] | 0x20) != *word) return false;
  return *word == '\0';
}

// Whether the exponent of a number out of a double's range is negative, so
// that it is too small rather than too large.
bool HasNegativeExponent(const char* p, const char* end) {
  for (; p + 1 < end; ++p)
    if ((*p == 'e' || *p == 'E') && p[1] == '-') return true;
  return false;
}

TNumberKind ParseNumber(const char* text, std::size_t length, double* value) {
  const char* p = text;
  const char* const end = text + length;
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  if (p == end) return nkNone;
  if (!IsDigit(*p) && *p != '.') {
    const std::size_t rest = static_cast<std::size_t>(end - p);
    const bool special = EqualsIgnoringCase(p, rest, "nan") || EqualsIgnoringCase(p, rest, "inf") ||
                         EqualsIgnoringCase(p, rest, "infinity");
    return special ? nkSkipped : nkNone;
  }
  double parsed = 0;
  const std::from_chars_result result = std::from_chars(p, end, parsed, std::chars_format::general);
  if (result.ptr != end) return nkNone;
  if (result.ec == std::errc::result_out_of_range) {
    if (!HasNegativeExponent(p, end)) return nkSkipped;
    parsed = 0;
  } else if (result.ec != std::errc()) {
    return nkNone;
  }
  *value = negative ? -parsed : parsed;
  return nkNumber;
}

}  // namespace

void TPlotLineParser::Feed(const unsigned char* bytes, std::size_t n, std::int64_t arrivedMs,
                           TPlotLineSink& sink) {
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char b = bytes[i];
    const TByteClass kind = kByteClass[b];
    if (kind == bcLf || kind == bcCr) {
      const bool endOfCrLf = kind == bcLf && FPendingCr;
      FPendingCr = kind == bcCr;
      if (!endOfCrLf) EndLine(sink);
      continue;
    }
    FPendingCr = false;
    if (!FLineStarted) {
      FLineStarted = true;
      FLineTime = arrivedMs;
    }
    if (kind == bcSeparator)
      EndField();
    else if (FFieldLength < kPlotMaxField)
      FField[FFieldLength++] = static_cast<char>(b);
    else
      FFieldTooLong = true;
  }
}

std::string_view TPlotLineParser::SeriesName(int k) const {
  if (k < 0 || k >= kPlotMaxSeries) return {};
  return {FNames[k].text, FNames[k].length};
}

void TPlotLineParser::Reset() {
  *this = TPlotLineParser();
}

void TPlotLineParser::EndField() {
  if (FFieldLength == 0 && !FFieldTooLong) return;
  const char* const field = FField;
  const std::size_t length = FFieldLength;
  const bool tooLong = FFieldTooLong;
  FFieldLength = 0;
  FFieldTooLong = false;

  // A label from a field "label:" applies to this field only.
  TName label = {};
  const bool labelled = FLabelPending;
  if (labelled) label = FLabel;
  FLabelPending = false;
  if (tooLong) {
    FNamesOnly = false;
    return;
  }

  const char* mark = nullptr;
  for (const char* p = field; p < field + length && !mark; ++p)
    if (*p == ':' || *p == '=') mark = p;
  const std::size_t markAt = mark ? static_cast<std::size_t>(mark - field) : 0;
  if (mark && IsName(field, markAt)) {
    if (markAt + 1 == length) {  // "label:" labels the next field
      std::memcpy(FLabel.text, field, markAt);
      FLabel.length = static_cast<std::uint8_t>(markAt);
      FLabelPending = true;
      FNamesOnly = false;
      return;
    }
    TakeNumber(field, markAt, mark + 1, length - markAt - 1);
    return;
  }
  if (labelled) {
    TakeNumber(label.text, label.length, field, length);
    return;
  }
  TakeNumber(nullptr, 0, field, length);
}

// A field that may be a number, with the label it carries (labelLength 0:
// none); a field that is no number is a word, and may be a header's name.
void TPlotLineParser::TakeNumber(const char* label, std::size_t labelLength, const char* text,
                                 std::size_t length) {
  double value = 0;
  const TNumberKind kind = ParseNumber(text, length, &value);
  if (kind == nkNone) {
    if (labelLength == 0 && IsName(text, length)) {
      if (FHeaderCount < kPlotMaxSeries) {
        TName& name = FHeader[FHeaderCount++];
        std::memcpy(name.text, text, length);
        name.length = static_cast<std::uint8_t>(length);
      }
    } else {
      FNamesOnly = false;
    }
    return;
  }
  FNamesOnly = false;
  // Positions past the last series all read as kPlotMaxSeries: dropped.
  const int position = FPosition;
  if (FPosition < kPlotMaxSeries) ++FPosition;
  const int k = labelLength > 0 ? FindOrAddSeries(label, labelLength) : position;
  if (kind != nkNumber || k < 0 || k >= kPlotMaxSeries) return;
  FLine.values[k] = value;
  FLine.present = static_cast<std::uint16_t>(FLine.present | (1u << k));
  if (k >= FSeriesCount) FSeriesCount = k + 1;
}

int TPlotLineParser::FindOrAddSeries(const char* label, std::size_t length) {
  for (int k = 0; k < FSeriesCount; ++k)
    if (FNames[k].length == length && std::memcmp(FNames[k].text, label, length) == 0) return k;
  if (FSeriesCount >= kPlotMaxSeries) return -1;
  NameSeries(FSeriesCount, label, length);
  return FSeriesCount++;
}

void TPlotLineParser::NameSeries(int k, const char* text, std::size_t length) {
  TName& name = FNames[k];
  if (name.length == length && std::memcmp(name.text, text, length) == 0) return;
  std::memcpy(name.text, text, length);
  name.length = static_cast<std::uint8_t>(length);
  ++FNamesVersion;
}

void TPlotLineParser::EndLine(TPlotLineSink& sink) {
  EndField();
  if (FLine.present != 0) {
    sink.PlotLine(FLine, FLineTime);
  } else if (FNamesOnly && FHeaderCount > 0) {
    for (int k = 0; k < FHeaderCount; ++k) NameSeries(k, FHeader[k].text, FHeader[k].length);
    if (FHeaderCount > FSeriesCount) FSeriesCount = FHeaderCount;
  }
  FLine.present = 0;
  FLineStarted = false;
  FPosition = 0;
  FNamesOnly = true;
  FHeaderCount = 0;
  FLabelPending = false;
}

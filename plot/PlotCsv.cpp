/*
 * Merges the series' separate sample rings back into the lines they came from. Each ring is
 * already in order, so one read position per series is enough: each round finds the earliest
 * waiting sample, then writes a row from every series whose next sample has the same time and tag.
 * Text gathers in a buffer that goes to the device in large pieces, and a short write ends the
 * export with false.
 */
#include "plot/PlotCsv.h"

#include <QIODevice>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string>

namespace {

// Whether sample (time, tag) came before (otherTime, otherTag). Tags count
// lines modulo 65536, so within one millisecond the nearer way round is the
// order.
bool Before(std::uint32_t time, std::uint16_t tag, std::uint32_t otherTime,
            std::uint16_t otherTag) {
  if (time != otherTime) return time < otherTime;
  // The signed difference handles the wrap: tag 65535 against 2 gives 65533, which is -3 as 16
  // bits, so 65535 came first. This holds while the tags are less than 32768 lines apart.
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(tag - otherTag)) < 0;
}

}  // namespace

bool WritePlotCsv(const TSampleStore& store, const QStringList& names, QIODevice& device) {
  const int columns = std::min<int>(static_cast<int>(names.size()), kPlotMaxSeries);
  QByteArray out = "time";
  for (int k = 0; k < columns; ++k) out += ',' + names[k].toUtf8();
  out += '\n';

  std::size_t next[kPlotMaxSeries] = {};
  for (;;) {
    // The earliest line among the series' next samples.
    int first = -1;
    for (int k = 0; k < columns; ++k) {
      const TSampleRing& ring = store.Series(k);
      if (next[k] >= ring.Size()) continue;
      if (first < 0 ||
          Before(ring.Time(next[k]), ring.Tag(next[k]), store.Series(first).Time(next[first]),
                 store.Series(first).Tag(next[first])))
        first = k;
    }
    if (first < 0) break;
    // Copied before the row is written, because the loop below moves next[first] on.
    const std::uint32_t time = store.Series(first).Time(next[first]);
    const std::uint16_t tag = store.Series(first).Tag(next[first]);
    char text[40];
    // Milliseconds to seconds in whole numbers: 12045 becomes 12.045.
    std::snprintf(text, sizeof text, "%u.%03u", time / 1000, time % 1000);
    out += text;
    for (int k = 0; k < columns; ++k) {
      out += ',';
      const TSampleRing& ring = store.Series(k);
      // A series whose next sample belongs to a later line leaves its cell empty and keeps its
      // place. The series chosen above does match, so each row uses up at least one sample and the
      // loop ends.
      if (next[k] >= ring.Size() || ring.Time(next[k]) != time || ring.Tag(next[k]) != tag)
        continue;
      const std::to_chars_result written =
          std::to_chars(text, text + sizeof text, ring.Value(next[k]));
      out.append(text, static_cast<int>(written.ptr - text));
      ++next[k];
    }
    out += '\n';
    if (out.size() >= (1 << 16)) {
      if (device.write(out) != out.size()) return false;
      out.clear();
    }
  }
  return device.write(out) == out.size();
}

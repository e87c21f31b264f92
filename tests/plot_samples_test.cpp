// The plot's sample rings and their CSV export: wrap-around, a wrapped ring
// exported in time order, lines of one millisecond kept apart, a clock that
// steps back, and a store that runs for weeks.
#include "plot/PlotCsv.h"
#include "plot/PlotRecorder.h"

#include <gtest/gtest.h>

#include <QBuffer>

#include <string>

namespace {

void Feed(TPlotRecorder& recorder, const std::string& text, std::int64_t ms) {
  recorder.Feed(reinterpret_cast<const unsigned char*>(text.data()), text.size(), ms);
}

std::string Csv(const TPlotRecorder& recorder) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  EXPECT_TRUE(WritePlotCsv(recorder.Samples(), recorder.SeriesLabels(), buffer));
  return bytes.toStdString();
}

TEST(PlotSamplesTest, RingWrapsAroundKeepingTheNewestInOrder) {
  // Small, and across chunks: the slot arithmetic differs.
  for (const std::size_t capacity : {std::size_t{5}, TSampleRing::kChunkSamples + 3}) {
    SCOPED_TRACE(capacity);
    TSampleRing ring(capacity);
    const std::size_t pushed = 2 * capacity + 2;
    for (std::size_t i = 0; i < pushed; ++i)
      ring.Push(static_cast<double>(i), static_cast<std::uint32_t>(10 * i),
                static_cast<std::uint16_t>(i));
    ASSERT_EQ(ring.Size(), capacity);
    EXPECT_EQ(ring.Total(), pushed);
    for (std::size_t i = 0; i < capacity; ++i) {
      const std::size_t number = pushed - capacity + i;
      ASSERT_EQ(ring.Value(i), static_cast<double>(number)) << i;
      ASSERT_EQ(ring.Time(i), 10 * number) << i;
    }
    const std::uint32_t newest = ring.Time(capacity - 1);
    EXPECT_EQ(ring.FirstAtOrAfter(0), 0u);
    EXPECT_EQ(ring.FirstAtOrAfter(newest), capacity - 1);
    EXPECT_EQ(ring.FirstAtOrAfter(newest - 15), capacity - 2);
    EXPECT_EQ(ring.FirstAtOrAfter(newest + 1), capacity);
  }
}

TEST(PlotSamplesTest, WrappedRingsExportInTimeOrder) {
  TPlotRecorder recorder(4);
  Feed(recorder, "a b\n", 1000);
  Feed(recorder, "1 10\n", 1000);
  Feed(recorder, "2 20\n", 1250);
  Feed(recorder, "3\n", 1500);
  Feed(recorder, "4 40\n", 2000);
  Feed(recorder, "5 50\n6 60\n", 3001);
  // a keeps 3..6; b keeps 20, 40, 50, 60: its 20 came before a's oldest.
  EXPECT_EQ(Csv(recorder),
            "time,a,b\n"
            "0.250,,20\n"
            "0.500,3,\n"
            "1.000,4,40\n"
            "2.001,5,50\n"
            "2.001,6,60\n");
}

TEST(PlotSamplesTest, LinesOfOneMillisecondStayApart) {
  TPlotRecorder recorder;
  Feed(recorder, "a:1\nb:2\na:3 b:4\nb:5\n", 7);
  EXPECT_EQ(Csv(recorder),
            "time,a,b\n"
            "0.000,1,\n"
            "0.000,,2\n"
            "0.000,3,4\n"
            "0.000,,5\n");
}

TEST(PlotSamplesTest, ValuesReadBackExactly) {
  TPlotRecorder recorder;
  Feed(recorder, "0.1 -2.5e-300 123456789012345678 1e308 -0\n", 0);
  EXPECT_EQ(Csv(recorder), "time,1,2,3,4,5\n0.000,0.1,-2.5e-300,123456789012345680,1e+308,-0\n");
}

TEST(PlotSamplesTest, AClockThatStepsBackIsHeldAtTheNewestTime) {
  TPlotRecorder recorder;
  Feed(recorder, "1\n", 5000);
  Feed(recorder, "2\n", 7000);
  Feed(recorder, "3\n", 6000);  // the clock stepped back
  Feed(recorder, "4\n", 1000);  // before the start
  const TSampleRing& ring = recorder.Samples().Series(0);
  ASSERT_EQ(ring.Size(), 4u);
  EXPECT_EQ(ring.Time(1), 2000u);
  EXPECT_EQ(ring.Time(2), 2000u);
  EXPECT_EQ(ring.Time(3), 2000u);
}

TEST(PlotSamplesTest, AfterWeeksTheStartMovesOnAndOldSamplesGo) {
  constexpr std::int64_t kDay = 24 * 3600 * 1000LL;
  TPlotRecorder recorder;
  Feed(recorder, "1\n", 0);
  Feed(recorder, "2\n", 30 * kDay);
  Feed(recorder, "3\n", 47 * kDay);
  const TSampleStore& samples = recorder.Samples();
  const TSampleRing& ring = samples.Series(0);
  ASSERT_EQ(ring.Size(), 2u);
  EXPECT_EQ(ring.Value(0), 2);
  // Times still from the (new) start, still in order.
  EXPECT_EQ(samples.StartMs() + ring.Time(0), 30 * kDay);
  EXPECT_EQ(samples.StartMs() + ring.Time(1), 47 * kDay);
}

TEST(PlotSamplesTest, ANewCapacityDropsTheSamples) {
  TPlotRecorder recorder;
  Feed(recorder, "a\n1\n2\n", 0);
  recorder.SetCapacity(1);
  EXPECT_TRUE(recorder.Samples().Empty());
  Feed(recorder, "3\n4\n", 10);
  EXPECT_EQ(Csv(recorder), "time,a\n0.000,4\n");  // the name stays, the start is new
}

}  // namespace

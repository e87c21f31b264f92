// The live plot's costs, offscreen:
//   PlotParse/10MiB    10 MiB of lines of 8 numbers through the line parser
//                      into the sample rings, in received blocks of 4 KiB
//   PlotFrame/<s>      one frame of 8 series x 60,000 samples (60 s at 1,000
//                      lines a second) with <s> seconds across the plot
//   PlotMemory         bytes a sample costs the heap, 8 full rings of 100,000
//   PlotLive/<s>       the pane shown for <s> seconds while 8 series arrive at
//                      1,000 lines a second: frames a second and CPU share
#include "bench/support/offscreen_main.h"
#include "plot/PlotArea.h"
#include "plot/PlotPainter.h"
#include "plot/PlotPane.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include <malloc.h>

namespace {

constexpr int kSeries = 8;
constexpr int kLinesPerSecond = 1000;

// Line i of 8 numbers as a board prints them: a few decimals, signs, a
// counter and a slow wave among fast ones.
std::string NumberLine(int i) {
  char line[160];
  int n = 0;
  for (int k = 0; k < kSeries; ++k) {
    const double value = k == 0 ? i : (k * 10) * std::sin(i / (20.0 * k) + k) + 0.01 * (i % 7);
    n += std::snprintf(line + n, sizeof line - n, k ? " %.3f" : "%.0f", value);
  }
  line[n++] = '\r';
  line[n++] = '\n';
  return std::string(line, n);
}

std::string NumberLines(std::size_t bytes) {
  std::string text;
  text.reserve(bytes + 160);
  for (int i = 0; text.size() < bytes; ++i) text += NumberLine(i);
  text.resize(bytes);
  return text;
}

double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

void BM_PlotParse(benchmark::State& state) {
  static const std::string text = NumberLines(10u << 20);
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  for (auto _ : state) {
    TPlotRecorder recorder;
    for (std::size_t at = 0; at < text.size(); at += 4096)
      recorder.Feed(bytes + at, std::min<std::size_t>(4096, text.size() - at), at / 4096);
    benchmark::DoNotOptimize(recorder.Samples().Generation());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_PlotParse)->Name("PlotParse/10MiB")->Unit(benchmark::kMillisecond);

// 60 s of lines, 1 ms apart.
void FillMinute(TPlotRecorder& recorder) {
  for (int i = 0; i < 60 * kLinesPerSecond; ++i) {
    const std::string line = NumberLine(i);
    recorder.Feed(reinterpret_cast<const unsigned char*>(line.data()), line.size(), i);
  }
}

void BM_PlotFrame(benchmark::State& state) {
  TPlotRecorder recorder;
  FillMinute(recorder);
  TPlotPainter painter;
  TPlotView view;
  view.span = state.range(0) * 1000.0;
  view.right = std::max<double>(recorder.Samples().NewestTime(), view.span);
  QImage image(800, 250, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    QPainter p(&image);
    painter.Paint(p, image.size(), view, recorder);
  }
  state.counters["samples"] = kSeries * 60.0 * kLinesPerSecond;
}
BENCHMARK(BM_PlotFrame)
    ->Name("PlotFrame")
    ->Arg(10)
    ->Arg(60)
    ->Arg(600)
    ->Unit(benchmark::kMillisecond);

void BM_PlotMemory(benchmark::State& state) {
  constexpr std::size_t kCapacity = TSampleStore::kDefaultCapacity;
  for (auto _ : state) {
    const struct mallinfo2 before = mallinfo2();
    auto recorder = std::make_unique<TPlotRecorder>(kCapacity);
    for (std::size_t i = 0; i < kCapacity; ++i) {
      const std::string line = NumberLine(static_cast<int>(i));
      recorder->Feed(reinterpret_cast<const unsigned char*>(line.data()), line.size(),
                     static_cast<std::int64_t>(i));
    }
    const struct mallinfo2 after = mallinfo2();
    const double heap =
        static_cast<double>((after.uordblks + after.hblkhd) - (before.uordblks + before.hblkhd));
    state.counters["bytes_per_sample"] = heap / (kSeries * kCapacity);
    state.counters["ring_bytes_per_sample"] =
        static_cast<double>(recorder->Samples().Bytes()) / (kSeries * kCapacity);
  }
}
BENCHMARK(BM_PlotMemory)->Name("PlotMemory")->Iterations(1)->Unit(benchmark::kMillisecond);

// The pane shown as the window will show it, fed 8 lines every 8 ms.
void BM_PlotLive(benchmark::State& state) {
  const int seconds = static_cast<int>(state.range(0));
  static const std::string text = [] {
    std::string lines;
    for (int i = 0; i < 600 * kLinesPerSecond; ++i) lines += NumberLine(i);
    return lines;
  }();
  for (auto _ : state) {
    TPlotRecorder recorder;
    TPlotPane pane(recorder);
    pane.resize(800, 280);
    pane.SetXRange(TPlotPane::xrLast60s);
    pane.show();
    QApplication::processEvents();
    const int framesBefore = pane.Area()->FramesDrawn();
    QElapsedTimer clock;
    clock.start();
    std::size_t at = 0;
    int fed = 0;
    QTimer feed;
    feed.setTimerType(Qt::PreciseTimer);
    QObject::connect(&feed, &QTimer::timeout, [&] {
      // What a 1,000 lines a second device has sent by now.
      const int due = static_cast<int>(clock.elapsed() * kLinesPerSecond / 1000);
      std::size_t end = at;
      for (; fed < due; ++fed) end = text.find('\n', end) + 1;
      recorder.Feed(reinterpret_cast<const unsigned char*>(text.data()) + at, end - at,
                    clock.elapsed());
      at = end;
    });
    feed.start(8);
    const double cpu = ProcessCpuSeconds();
    QTimer::singleShot(seconds * 1000, [] { QApplication::exit(); });
    QApplication::exec();
    const double wall = clock.elapsed() / 1000.0;
    state.counters["frames_per_second"] = (pane.Area()->FramesDrawn() - framesBefore) / wall;
    state.counters["cpu_percent"] = 100 * (ProcessCpuSeconds() - cpu) / wall;
    state.counters["lines_per_second"] = fed / wall;
  }
}
BENCHMARK(BM_PlotLive)->Name("PlotLive")->Arg(60)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  return OffscreenBenchmarkMain(argc, argv);
}

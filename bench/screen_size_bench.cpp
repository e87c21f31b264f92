// What a large screen costs: a resize of a 200 x 60 screen with the default
// ring of kept rows full (to 199 x 59 and back, each repainted), in the text
// modes and the emulation, on the window's thread; the resident memory of
// such a window, as the counter rss_mb; and a whole paint per cell at
// 200 x 60 beside 80 x 24.
#include "bench/support/bench_form.h"
#include "bench/support/offscreen_main.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

namespace {

// Resident memory of this process in MB, from /proc/self/statm.
double ResidentMegabytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * 4096.0 / (1024.0 * 1024.0);
}

// A shown window of columns x rows in mode ansi, its ring of kept rows full
// of rows of that width.
class SizedForm : public BenchForm {
 public:
  SizedForm(int columns, int rows, int ansi)
      : BenchForm("[SETTINGS]\nCTSCTRL=0\nANSI=" + std::to_string(ansi) + "\n") {
    form->FView.Resize(columns, rows);
    const std::string row(static_cast<std::size_t>(columns - 1), 'x');
    std::string text;
    for (int i = 0; i < kDefaultScrollbackRows + rows; ++i) text += row + "\r\n";
    form->FView.Feed(reinterpret_cast<const BYTE*>(text.data()), text.size(), 1);
  }
  TMainForm& Form() { return *form; }
};

void BM_ResizeFullScrollback(benchmark::State& state) {
  SizedForm sized(200, 60, static_cast<int>(state.range(0)));
  TTerminalView& view = sized.Form().FView;
  state.counters["rss_mb"] = ResidentMegabytes();
  state.counters["kept"] = view.FScrollback.Count();
  bool smaller = true;
  for (auto _ : state) {
    view.Resize(smaller ? 199 : 200, smaller ? 59 : 60);
    smaller = !smaller;
  }
}
BENCHMARK(BM_ResizeFullScrollback)->ArgName("ansi")->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_PaintPerCell(benchmark::State& state) {
  const int columns = static_cast<int>(state.range(0)), rows = static_cast<int>(state.range(1));
  SizedForm sized(columns, rows, 0);
  TTerminalView& view = sized.Form().FView;
  for (auto _ : state) view.PaintScreen();
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * columns * rows);
}
BENCHMARK(BM_PaintPerCell)->ArgNames({"columns", "rows"})->Args({80, 24})->Args({200, 60});

}  // namespace

int main(int argc, char** argv) {
  return OffscreenBenchmarkMain(argc, argv);
}

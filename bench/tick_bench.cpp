// The poll tick on a scripted port: an idle tick, and a tick that drains a
// full driver queue (one read call per byte, one repaint).
#include "app/MainDlg.h"
#include "bench/support/bench_form.h"
#include "bench/support/offscreen_main.h"
#include "testing/recording_ui_host.h"
#include "testing/scripted_serial.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

void BM_IdleTick(benchmark::State& state) {
  BenchForm b;
  for (auto _ : state) b.form->Timer1Timer(b.form.get());
}
BENCHMARK(BM_IdleTick);

void BM_TickDrainingQueue(benchmark::State& state) {
  BenchForm b;
  std::string bytes(static_cast<size_t>(state.range(0)), 'x');
  for (size_t i = 79; i < bytes.size(); i += 80) bytes[i] = '\n';
  for (auto _ : state) {
    state.PauseTiming();
    b.com2->Deliver(bytes);
    state.ResumeTiming();
    b.form->Timer1Timer(b.form.get());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_TickDrainingQueue)->Arg(512)->Arg(32000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return OffscreenBenchmarkMain(argc, argv);
}

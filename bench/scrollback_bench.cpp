// What keeping scrolled-off rows costs: received text lines through
// OutputChar, a scroll on its own, and a tick that drains and paints scrolling
// text, each with no rows kept (kept:0) and with the default ring (kept:10000,
// full before timing starts, so every scroll also overwrites the oldest row).
// The two should differ by the copy of one row per scroll and nothing per byte.
#include "app/MainDlg.h"
#include "bench/support/offscreen_main.h"
#include "testing/recording_ui_host.h"
#include "testing/scripted_serial.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

// A shown window on a scripted COM2 keeping `kept` rows, in a fresh directory,
// timer stopped, its ring already full.
class KeptForm {
 public:
  explicit KeptForm(int kept) {
    QDir::setCurrent(FDir.path());
    QFile settings(FDir.filePath("vellix.ini"));
    if (settings.open(QIODevice::WriteOnly))
      settings.write(("[SETTINGS]\nSCROLLBACK=" + std::to_string(kept) + "\n").c_str());
    settings.close();
    FCom2 = testing_seams::ScriptedSerial::Attach("COM2");
    FForm = std::make_unique<TMainForm>();
    MainForm = FForm.get();
    FForm->Timer1.stop();
    FForm->show();
    QApplication::processEvents();
    for (int i = 0; i < kept + FForm->FLines; ++i) FForm->FTextScreen.ScrollUp(1);
  }
  ~KeptForm() {
    FForm->FormClose(FForm.get());
    FForm.reset();
    MainForm = nullptr;
    testing_seams::ScriptedSerial::DetachAll();
  }
  TMainForm& Form() { return *FForm; }
  testing_seams::ScriptedSerial& Com2() { return *FCom2; }

 private:
  QTemporaryDir FDir;
  testing_seams::RecordingUiHost FUi;
  std::shared_ptr<testing_seams::ScriptedSerial> FCom2;
  std::unique_ptr<TMainForm> FForm;
};

// Lines of 60 characters, each ended by CR LF: a scroll every 62 bytes.
std::string ScrollingText(std::size_t size) {
  std::string text;
  while (text.size() < size) {
    for (int k = 0; k < 60; ++k) text += static_cast<char>('!' + (text.size() + k) % 90);
    text += "\r\n";
  }
  text.resize(size);
  return text;
}

void BM_OutputCharScrolling(benchmark::State& state) {
  KeptForm kept(static_cast<int>(state.range(0)));
  TMainForm& form = kept.Form();
  static const std::string text = ScrollingText(64 * 1024);
  for (auto _ : state) {
    for (char byte : text) form.FTextScreen.OutputChar(static_cast<BYTE>(byte), 1);
    benchmark::DoNotOptimize(form.FTextScreen.FCells);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_OutputCharScrolling)->ArgName("kept")->Arg(0)->Arg(10000);

void BM_ScrollUp(benchmark::State& state) {
  KeptForm kept(static_cast<int>(state.range(0)));
  TMainForm& form = kept.Form();
  for (auto _ : state) {
    form.FTextScreen.ScrollUp(1);
    benchmark::DoNotOptimize(form.FTextScreen.FCells);
  }
}
BENCHMARK(BM_ScrollUp)->ArgName("kept")->Arg(0)->Arg(10000);

void BM_TickScrolling(benchmark::State& state) {
  KeptForm kept(static_cast<int>(state.range(0)));
  TMainForm& form = kept.Form();
  const std::string text = ScrollingText(32000);
  for (auto _ : state) {
    state.PauseTiming();
    kept.Com2().Deliver(text);
    state.ResumeTiming();
    form.Timer1Timer(&form);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_TickScrolling)->ArgName("kept")->Arg(0)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return OffscreenBenchmarkMain(argc, argv);
}

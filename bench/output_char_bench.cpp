// OutputChar over 64 KiB of mixed terminal traffic (text lines, CR LF, a few
// control bytes, cursor and colour sequences), with hex mode and escape
// interpretation on and off. Reports bytes per second.
#include "app/MainDlg.h"
#include "testing/scripted_serial.h"
#include "win32/ui_host.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

// Answers everything at once and records nothing, so the numbers are the
// screen's own.
class QuietUiHost : public win32::UiHost {
 public:
  void Beep(UINT) override {}
  int ShowMessage(HWND, const std::string&, const std::string&, UINT) override { return IDOK; }
  void Sleep(DWORD) override {}
};

// Builds exactly size bytes out of weighted random pieces: of 100 picks, 0-69 give a run of 10 to
// 69 printable characters, 70-84 a CR LF, 85-89 one control byte and 90-99 a whole escape
// sequence.
std::vector<BYTE> MixedTraffic(std::size_t size) {
  static const char* const kSequences[] = {"\x1b[32m",
                                           "\x1b[0;1;32m",
                                           "\x1b[10;20H",
                                           "\x1b[K",
                                           "\x1b[3A",
                                           "\x1b[2C",
                                           "\x1b[1J",
                                           "\x1b[2S",
                                           "\x1b"
                                           "E"};
  // A fixed seed gives the same bytes on each run, so figures from different builds can be
  // compared.
  std::mt19937 random(12345);
  std::vector<BYTE> out;
  out.reserve(size + 64);
  while (out.size() < size) {
    const unsigned pick = random() % 100;
    if (pick < 70) {
      for (int i = 0, n = 10 + random() % 60; i < n; ++i) out.push_back(' ' + random() % 95);
    } else if (pick < 85) {
      out.push_back('\r');
      out.push_back('\n');
    } else if (pick < 90) {
      // The control byte can be ESC itself (27), which then takes the following bytes into a
      // sequence that is not in the list above.
      out.push_back(static_cast<BYTE>(random() % 32));  // BS, TAB, NUL, ...
    } else {
      const std::string s = kSequences[random() % std::size(kSequences)];
      out.insert(out.end(), s.begin(), s.end());
    }
  }
  // The last piece usually runs past size and is cut here, perhaps in the middle of a sequence.
  out.resize(size);
  return out;
}

void BM_OutputChar(benchmark::State& state, TMainForm* form) {
  // Built once, before the timed loop, and shared by the four combinations of the flags. The form
  // is shared too, so the screen and cursor carry over between iterations.
  static const std::vector<BYTE> traffic = MixedTraffic(64 * 1024);
  form->FTextScreen.FHex = static_cast<std::int32_t>(state.range(0));
  form->FTextScreen.FAnsi = static_cast<std::int32_t>(state.range(1));
  for (auto _ : state) {
    for (BYTE byte : traffic) form->FTextScreen.OutputChar(byte, 1);
    benchmark::DoNotOptimize(form->FTextScreen.FCells);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(traffic.size()));
  state.SetLabel(std::string(state.range(0) ? "hex" : "text") + (state.range(1) ? ", ansi" : ""));
}

}  // namespace

int main(int argc, char** argv) {
  // The last argument 0 keeps a platform already set in the environment. It must come before
  // QApplication, which reads the variable.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  QTemporaryDir dir;
  if (!dir.isValid() || !QDir::setCurrent(dir.path())) return 1;
  QuietUiHost ui;
  win32::SetUiHost(&ui);
  auto com2 = testing_seams::ScriptedSerial::Attach("COM2");
  {
    // The inner block destroys the form while the scripted port and the quiet host are still in
    // place.
    TMainForm form;
    MainForm = &form;
    benchmark::RegisterBenchmark("OutputChar/64KiB", BM_OutputChar, &form)
        ->ArgsProduct({{0, 1}, {0, 1}})
        ->ArgNames({"hex", "ansi"});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    form.FormClose(&form);
    MainForm = nullptr;
  }
  testing_seams::ScriptedSerial::DetachAll();
  win32::SetUiHost(nullptr);
  return 0;
}

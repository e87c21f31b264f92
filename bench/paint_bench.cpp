// A full repaint of a 48 x 80 screen, offscreen: the window's PaintScreen, and
// for comparison the same screen drawn with one TextOut per cell.
#include "app/MainDlg.h"
#include "tests/support/cell_by_cell.h"
#include "testing/recording_ui_host.h"
#include "testing/scripted_serial.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWindow>

#include <cstdlib>
#include <memory>

namespace {

enum class Content { kText, kHex };

// A shown window with 48 rows, its current directory a fresh one.
class Screen {
 public:
  explicit Screen(Content content) {
    QDir::setCurrent(FDir.path());
    QFile settings(FDir.filePath("vellix.ini"));
    if (settings.open(QIODevice::WriteOnly)) settings.write("[SETTINGS]\nLINES=48\n");
    settings.close();
    FCom2 = testing_seams::ScriptedSerial::Attach("COM2");
    FForm = std::make_unique<TMainForm>();
    MainForm = FForm.get();
    FForm->show();
    while (!FForm->windowHandle() || !FForm->windowHandle()->isExposed())
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::processEvents();
    Fill(content);
  }
  ~Screen() {
    FForm->FormClose(FForm.get());
    FForm.reset();
    MainForm = nullptr;
    testing_seams::ScriptedSerial::DetachAll();
  }

  TMainForm& Form() { return *FForm; }

 private:
  // kText: received lines with an echoed word in each; kHex: what hex mode
  // writes, a received character, two hex digits and a blank, over and over.
  void Fill(Content content) {
    static const char kHexDigits[] = "0123456789ABCDEF";
    for (int i = 0; i < FForm->FLines * kColumns; ++i) {
      const int column = i % kColumns;
      const auto byte = static_cast<std::uint8_t>(0x21 + (i * 7) % 94);
      std::uint16_t cell = 0;
      if (content == Content::kText) {
        const bool echoed = column >= 20 && column < 28;
        cell =
            column > 70 ? kBlankCell : static_cast<std::uint16_t>(byte | (echoed ? 0 : cfReceived));
      } else {
        switch (column % 4) {
          case 0:
            cell = byte | cfReceived;
            break;
          case 1:
            cell = static_cast<std::uint8_t>(kHexDigits[byte >> 4]) | cfHexDigit;
            break;
          case 2:
            cell = static_cast<std::uint8_t>(kHexDigits[byte & 15]) | cfHexDigit;
            break;
          default:
            cell = kBlankCell;
            break;
        }
      }
      FForm->FCells[i] = cell;
    }
  }

  QTemporaryDir FDir;
  testing_seams::RecordingUiHost FUi;
  std::shared_ptr<testing_seams::ScriptedSerial> FCom2;
  std::unique_ptr<TMainForm> FForm;
};

void PaintScreen(benchmark::State& state, Content content) {
  Screen screen(content);
  TMainForm& form = screen.Form();
  for (auto _ : state) form.PaintScreen();
  state.counters["cells"] = form.FLines * kColumns;
}

void CellByCell(benchmark::State& state, Content content) {
  Screen screen(content);
  TMainForm& form = screen.Form();
  const auto draw = [&] { DrawCellByCell(form); };
  for (auto _ : state) form.ClientArea->Draw(draw);
  state.counters["cells"] = form.FLines * kColumns;
}

BENCHMARK_CAPTURE(PaintScreen, text, Content::kText)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(PaintScreen, hex, Content::kHex)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(CellByCell, text, Content::kText)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(CellByCell, hex, Content::kHex)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

// A full repaint of a 48 x 80 screen in the default 8-point font, offscreen:
// the window's PaintScreen (BM_PaintScreen/<content>) and, for comparison, the
// same screen drawn with one TextOut per cell (BM_CellByCell/<content>), for
// text, hex mode output and random bytes.
#include "app/MainDlg.h"
#include "bench/support/offscreen_main.h"
#include "tests/support/cell_by_cell.h"
#include "testing/recording_ui_host.h"
#include "testing/scripted_serial.h"
#include "vcl/work_area.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWindow>

#include <cstdlib>
#include <memory>
#include <random>

namespace {

enum class Content { kText, kHex, kRandom };

// A shown window with 48 rows, its current directory a fresh one, on a desktop
// large enough that the font keeps its size.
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
  // writes, a received character, two hex digits and a blank, over and over;
  // kRandom: every byte value in every colour, at random.
  void Fill(Content content) {
    static const char kHexDigits[] = "0123456789ABCDEF";
    std::mt19937 random(10);
    for (int i = 0; i < FForm->FLines * kDefaultColumns; ++i) {
      const int column = i % kDefaultColumns;
      const auto byte = static_cast<std::uint8_t>(0x21 + (i * 7) % 94);
      std::uint16_t cell = 0;
      if (content == Content::kRandom) {
        static const std::uint16_t kMarks[] = {cfReceived, cfHexDigit, 0};
        cell = static_cast<std::uint16_t>((random() & 0xFF) | kMarks[random() % 3]);
      } else if (content == Content::kText) {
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
      FForm->FTextScreen.FCells[i] = cell;
    }
  }

  QTemporaryDir FDir;
  WorkAreaOverride FDesktop{QRect(0, 0, 4096, 4096)};
  testing_seams::RecordingUiHost FUi;
  std::shared_ptr<testing_seams::ScriptedSerial> FCom2;
  std::unique_ptr<TMainForm> FForm;
};

void BM_PaintScreen(benchmark::State& state, Content content) {
  Screen screen(content);
  TMainForm& form = screen.Form();
  for (auto _ : state) form.PaintScreen();
  state.counters["cells"] = form.FLines * kDefaultColumns;
  state.counters["points"] = form.ClientArea->Canvas.FontSize();
}

void BM_CellByCell(benchmark::State& state, Content content) {
  Screen screen(content);
  TMainForm& form = screen.Form();
  const auto draw = [&] { DrawCellByCell(form); };
  for (auto _ : state) form.ClientArea->Draw(draw);
  state.counters["cells"] = form.FLines * kDefaultColumns;
  state.counters["points"] = form.ClientArea->Canvas.FontSize();
}

BENCHMARK_CAPTURE(BM_PaintScreen, text, Content::kText)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PaintScreen, hex, Content::kHex)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PaintScreen, random, Content::kRandom)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CellByCell, text, Content::kText)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CellByCell, hex, Content::kHex)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CellByCell, random, Content::kRandom)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return OffscreenBenchmarkMain(argc, argv);
}

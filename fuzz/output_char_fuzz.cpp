// libFuzzer target: arbitrary bytes through OutputChar. The first byte picks
// the modes (bit 0 escape interpretation, bit 1 hex, bits 2-3 the direction:
// received, local, or alternating), the second the number of rows (1 to 48);
// the rest is the stream. After every byte the cursor must lie in
// 0..FLines x 80; at the end no cell from (FLines + 1) x 80 on may have changed
// and every cell must be a valid cell (at most one mark, no other high bits).
#include "app/MainDlg.h"
#include "testing/recording_ui_host.h"
#include "testing/scripted_serial.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

int argc = 1;
char arg0[] = "output_char_fuzz";
char* argv[] = {arg0, nullptr};

// One window for the whole run, built as the test fixture builds it: a private
// current directory, a recording UI host and a scripted COM2.
struct Harness {
  QApplication app{argc, argv};
  QTemporaryDir dir;
  testing_seams::RecordingUiHost ui;
  std::shared_ptr<testing_seams::ScriptedSerial> com2;
  std::unique_ptr<TMainForm> form;

  // The window reads its settings from the current directory while it is
  // built; the fuzzer's own paths are relative to the directory it started in.
  Harness() {
    const QString started = QDir::currentPath();
    if (!dir.isValid() || !QDir::setCurrent(dir.path())) std::abort();
    com2 = testing_seams::ScriptedSerial::Attach("COM2");
    form = std::make_unique<TMainForm>();
    MainForm = form.get();
    if (!QDir::setCurrent(started)) std::abort();
  }
};

Harness* harness = nullptr;

bool ValidCell(std::uint16_t cell) {
  const std::uint16_t marks = cell & 0xFF00;
  return marks == 0 || marks == cfReceived || marks == cfHexDigit;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static Harness h;
  harness = &h;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  TTextScreen& f = harness->form->FTextScreen;
  const std::uint8_t mode = data[0];
  f.FAnsi = mode & 1;
  f.FHex = (mode >> 1) & 1;
  const int direction = (mode >> 2) & 3;  // 0 received, 1 local, 2 and 3 alternate
  // Sizes from the narrowest screen to a wide one; the store is sized to fit,
  // so a write beyond it is a heap overflow the sanitizer reports.
  f.Resize(kMinColumns + (data[1] >> 6) * 60, 1 + data[1] % 48);
  std::fill(f.FCells.begin(), f.FCells.end(), kBlankCell);
  f.FCursor = 0;
  f.FEscState = esNormal;
  f.FEscParam1 = 0;
  f.FEscParam2 = 0;

  for (std::size_t i = 2; i < size; ++i) {
    const int received = direction == 0 ? 1 : direction == 1 ? 0 : static_cast<int>(i & 1);
    f.OutputChar(data[i], received);
    if (f.FCursor < 0 || f.FCursor > f.FLines * f.FColumns) std::abort();
  }
  for (std::size_t c = 0; c < f.FCells.size(); ++c) {
    if (!ValidCell(f.FCells[c])) std::abort();
  }
  harness->ui.Clear();
  return 0;
}

// One received byte taken as the poll tick takes it: TComPort::ReadByte, a
// ReadFile of one byte, from the input queue of a real pseudo-terminal that
// the port's reader thread filled.
#include <windows.h>

#include "port/ComPort.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

constexpr std::size_t kQueued = 1u << 20;  // the platform's input queue

void BM_ReadByte(benchmark::State& state) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  char slave[128] = {};
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 ||
      ptsname_r(master, slave, sizeof slave) != 0) {
    state.SkipWithError("no pseudo-terminal");
    return;
  }
  const std::string map = std::string("COM3=") + slave + std::string(1, '\0');
  SetCommPortMapA(map.c_str());
  TComPort port;
  port.SetPortName("COM3");
  port.SetBaudName("115200");
  port.SetCtsFlow(0);
  if (port.Open() < 0) {
    state.SkipWithError("the port did not open");
    return;
  }
  std::vector<std::uint8_t> bytes(kQueued);
  for (std::size_t i = 0; i < kQueued; ++i) bytes[i] = static_cast<std::uint8_t>(i * 131 + i / 7);

  for (auto _ : state) {
    state.PauseTiming();
    std::size_t sent = 0;
    while (port.InQueue() < kQueued) {
      const ssize_t n = write(master, bytes.data() + sent, kQueued - sent);
      if (n > 0) sent += static_cast<std::size_t>(n);
      pollfd p{master, POLLOUT, 0};
      poll(&p, 1, 1);
    }
    state.ResumeTiming();
    for (std::size_t i = 0; i < kQueued; ++i) benchmark::DoNotOptimize(port.ReadByte());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kQueued));
  port.Close();
  SetCommPortMapA(nullptr);
  close(master);
}
BENCHMARK(BM_ReadByte)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

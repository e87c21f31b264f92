// XMODEM and YMODEM over a socat pair of pseudo-terminals, 1 MiB each way,
// beside lrzsz to lrzsz over the same kind of pair. The terminal's side is
// its port with the state machines driven as the reader's wake-up drives
// them: each received block goes in as it arrives and what the session then
// has to send goes out at once; the 50 ms tick only times the waits. lrzsz
// runs on the far pseudo-terminal itself (XMODEM with 128-byte blocks, YMODEM
// with 1K: `sx`, `sb -k`). A send lasts until the receiver has the whole file
// and has ended, or the sender is done; a receive until the terminal's
// session has it.
//
// The window rows run the same transfers, and ZMODEM's beside `sz` to `rz`,
// in the real window (offscreen) on the same kind of pair: its poll tick and
// the reader's wake-up move the blocks, as in the program.
//
//   build/xymodem_bench [--benchmark_filter=...]
#include "app/MainDlg.h"
#include "bench/report/socat_line.h"
#include "testing/recording_ui_host.h"
#include "port/ComPort.h"
#include "transfer/XYModemReceive.h"
#include "transfer/XYModemSend.h"
#include "win32/comm_device.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kGiveUp = std::chrono::minutes(10);
constexpr auto kTick = std::chrono::milliseconds(50);
constexpr std::size_t kFileSize = 1 << 20;

// The far end's folder, the file to move, and a socat cable whose end a the
// terminal (or the sending lrzsz program) uses and whose end b the far end
// does.
class Bench {
 public:
  Bench() : pair(dir.path()) {
    source = dir.filePath(QStringLiteral("send.bin"));
    std::vector<char> bytes(kFileSize);
    std::mt19937_64 random(20270127);
    for (char& c : bytes) c = static_cast<char>(random());
    QFile file(source);
    ready = pair.ok && into.isValid() && file.open(QIODevice::WriteOnly) &&
            file.write(bytes.data(), static_cast<qint64>(bytes.size())) ==
                static_cast<qint64>(bytes.size());
  }
  ~Bench() {
    for (QProcess* p : {&near, &far}) {
      if (p->state() == QProcess::NotRunning) continue;
      p->kill();
      p->waitForFinished(5000);
    }
  }

  // The far end has the file: its program has ended, or the sender is done
  // and the whole file is there (lrzsz's rz, given its line by a sender that
  // flushed its last words away, waits for them for half a minute).
  bool Received(bool senderDone) const {
    return far.state() == QProcess::NotRunning ||
           (senderDone && Arrived(QStringLiteral("send.bin")));
  }

  bool Arrived(const QString& name) const {
    QFile sent(source), got(into.filePath(name));
    if (!sent.open(QIODevice::ReadOnly) || !got.open(QIODevice::ReadOnly)) return false;
    const QByteArray expected = sent.readAll();
    // XMODEM pads the last block.
    return got.readAll().left(expected.size()) == expected;
  }

  QTemporaryDir dir, into;
  SocatPair pair;
  QString source;
  QProcess near, far;
  bool ready = false;
};

// The terminal's port on end a, driven as the reader's wake-up drives it.
class Terminal {
 public:
  explicit Terminal(const QString& line) {
    const std::string map = "COM5=" + QFileInfo(line).canonicalFilePath().toStdString() + '\0';
    SetCommPortMapA(map.c_str());
    port.SetPortName("COM5");
    port.SetBaudName("115200");
    port.SetCtsFlow(0);
    open = port.Open() >= 0;
  }
  ~Terminal() {
    win32::NotifyCommArrival(port.FHandle, nullptr);
    port.Close();
    SetCommPortMapA(nullptr);
  }

  // Until done or the time is up: what arrives goes to the session at once,
  // its answer out at once.
  bool Run(TTransferSession& session, const std::function<bool()>& done) {
    const auto end = Clock::now() + kGiveUp;
    std::vector<BYTE> block;
    while (!done()) {
      if (Clock::now() >= end) return false;
      {
        std::unique_lock<std::mutex> guard(lock_);
        arrived_ = false;
      }
      win32::NotifyCommArrival(port.FHandle, [this] {
        std::lock_guard<std::mutex> guard(lock_);
        arrived_ = true;
        wake_.notify_one();
      });
      const BYTE* out = nullptr;
      if (session.Waiting(&out) == 0) {
        std::unique_lock<std::mutex> guard(lock_);
        wake_.wait_for(guard, kTick, [this] { return arrived_; });
      }
      if (const DWORD queued = port.InQueue(); queued > 0) {
        block.resize(queued);
        DWORD read = 0;
        ReadFile(port.FHandle, block.data(), queued, &read, nullptr);
        session.Receive(block.data(), read);
      }
      session.Tick();
      for (DWORD waiting = session.Waiting(&out); waiting > 0; waiting = session.Waiting(&out)) {
        const DWORD room = port.OutQueueFree();
        if (room == 0) break;
        const DWORD written = port.Write(std::min(waiting, DWORD{room}), out);
        session.Taken(written);
        if (written == 0) break;
      }
      QCoreApplication::processEvents();
    }
    return true;
  }

  TComPort port;
  bool open = false;

 private:
  std::mutex lock_;
  std::condition_variable wake_;
  bool arrived_ = false;
};

// The window on end a, as COM5: a transfer started on its session runs on
// the window's own tick and wake-up, in an event loop, until done.
class Window {
 public:
  explicit Window(const QString& line) {
    QDir::setCurrent(folder.path());
    // The window maps its ports from its settings file.
    const QByteArray settings = "[SETTINGS]\nCOM=COM5\nCTSCTRL=0\n[PORTS]\nCOM5=" +
                                QFile::encodeName(QFileInfo(line).canonicalFilePath()) + "\n";
    QFile file(folder.filePath(QStringLiteral("vellix.ini")));
    open = file.open(QIODevice::WriteOnly) && file.write(settings) == settings.size();
    file.close();
    form = std::make_unique<TMainForm>();
    MainForm = form.get();
    open = open && form->FPort->IsOpen();
  }
  ~Window() {
    form->FormClose(form.get());
    form.reset();
    MainForm = nullptr;
  }

  bool Run(const std::function<bool()>& done) {
    QEventLoop loop;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
      if (done()) loop.quit();
    });
    look.start(2);
    QTimer::singleShot(std::chrono::duration_cast<std::chrono::milliseconds>(kGiveUp), &loop,
                       [&] { loop.exit(1); });
    return loop.exec() == 0;
  }

  QTemporaryDir folder;
  testing_seams::RecordingUiHost ui;
  std::unique_ptr<TMainForm> form;
  bool open = false;
};

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

void Report(benchmark::State& state, bool ok, Clock::time_point start, const char* error) {
  const double seconds = Seconds(Clock::now() - start);
  if (!ok) {
    state.SkipWithError(error);
    return;
  }
  state.SetIterationTime(seconds);
  state.counters["KiB/s"] = static_cast<double>(kFileSize) / 1024 / seconds;
}

struct Protocol {
  TXYModemProtocol protocol;
  TProtocol windowProtocol;
  const char* send;     // the lrzsz sender, with its options
  const char* receive;  // the lrzsz receiver
  QStringList sendArgs;
  QStringList receiveArgs;
};

const Protocol kXmodem{TXYModemProtocol::xmXmodem,
                       tpXmodem,
                       "sx",
                       "rx",
                       {},
                       {QStringLiteral("-c"), QStringLiteral("send.bin")}};
const Protocol kYmodem{TXYModemProtocol::xmYmodem, tpYmodem, "sb", "rb",
                       {QStringLiteral("-k")},     {}};
const Protocol kZmodem{TXYModemProtocol::xmYmodem, tpZmodem, "sz", "rz", {}, {}};

// The far end's lrzsz program on end b: the receiver, or the sender of the
// file.
void FarReceives(Bench& bench, const Protocol& p) {
  StartOn(bench.far, QString::fromLatin1(p.receive), p.receiveArgs, bench.into.path(),
          bench.pair.b);
}

void FarSends(Bench& bench, const Protocol& p) {
  StartOn(bench.far, QString::fromLatin1(p.send), p.sendArgs + QStringList{bench.source},
          bench.dir.path(), bench.pair.b);
}

void LrzszToLrzsz(benchmark::State& state, const Protocol& p) {
  for (auto _ : state) {
    Bench bench;
    if (!bench.ready) {
      state.SkipWithError("no socat pair");
      return;
    }
    const auto start = Clock::now();
    FarReceives(bench, p);
    StartOn(bench.near, QString::fromLatin1(p.send), p.sendArgs + QStringList{bench.source},
            bench.dir.path(), bench.pair.a);
    const auto end = start + kGiveUp;
    while (!bench.Received(bench.near.state() == QProcess::NotRunning) && Clock::now() < end) {
      bench.near.waitForFinished(1);
      bench.far.waitForFinished(1);
    }
    const bool ended = bench.Received(bench.near.state() == QProcess::NotRunning);
    Report(state, ended && bench.Arrived(QStringLiteral("send.bin")), start,
           "lrzsz did not move the file");
  }
}

// The pair and the terminal's port are there; else the benchmark is told.
bool Ready(benchmark::State& state, const Bench& bench, bool open) {
  if (bench.ready && open) return true;
  state.SkipWithError("no socat pair");
  return false;
}

// The terminal's side of a run: the far end started, then the session made
// and driven until done.
void OnTerminal(benchmark::State& state, const Protocol& p, bool sends) {
  for (auto _ : state) {
    Bench bench;
    Terminal terminal(bench.pair.a);
    if (!Ready(state, bench, terminal.open)) return;
    const auto start = Clock::now();
    std::unique_ptr<TTransferSession> session;
    std::function<bool()> done;
    if (sends) {
      FarReceives(bench, p);
      session = std::make_unique<TXYModemSend>(
          p.protocol, std::vector<std::string>{QFile::encodeName(bench.source).toStdString()},
          false);
      done = [&] { return bench.Received(session->Ended()); };
    } else {
      session = std::make_unique<TXYModemReceive>(
          p.protocol, QFile::encodeName(bench.into.path()).toStdString(), "send.bin");
      FarSends(bench, p);
      done = [&] { return session->Ended(); };
    }
    const bool ended = terminal.Run(*session, done) &&
                       session->Result() != TTransferResult::trFailed &&
                       bench.Arrived(QStringLiteral("send.bin"));
    Report(state, ended, start, "the terminal's transfer did not end well");
  }
}

// The window's side of a run: the far end started, then the transfer started
// on the window's session and left to its tick and wake-up until done.
void OnWindow(benchmark::State& state, const Protocol& p, bool sends) {
  for (auto _ : state) {
    Bench bench;
    Window window(bench.pair.a);
    if (!Ready(state, bench, window.open)) return;
    TPortSession& session = window.form->FSession;
    std::function<bool()> done;
    const auto start = Clock::now();
    if (sends) {
      FarReceives(bench, p);
      session.StartSend(p.windowProtocol, {bench.source});
      done = [&] { return bench.Received(!session.FTransfer); };
    } else {
      session.StartReceive(p.windowProtocol, bench.into.path(), QStringLiteral("send.bin"));
      FarSends(bench, p);
      done = [&] { return !session.FTransfer; };
    }
    const bool ran = window.Run(done);
    for (const auto& box : window.ui.boxes) std::fprintf(stderr, "box: %s\n", box.text.c_str());
    const bool ended = ran && window.ui.boxes.empty() && bench.Arrived(QStringLiteral("send.bin"));
    Report(state, ended, start, "the window's transfer did not end well");
  }
}

void WindowSends(benchmark::State& state, const Protocol& p) {
  OnWindow(state, p, true);
}

void WindowReceives(benchmark::State& state, const Protocol& p) {
  OnWindow(state, p, false);
}

void TerminalSends(benchmark::State& state, const Protocol& p) {
  OnTerminal(state, p, true);
}

void TerminalReceives(benchmark::State& state, const Protocol& p) {
  OnTerminal(state, p, false);
}

void Register(const char* name, void (*run)(benchmark::State&, const Protocol&),
              const Protocol& protocol) {
  benchmark::RegisterBenchmark(name, run, protocol)
      ->Iterations(1)
      ->UseManualTime()
      ->Unit(benchmark::kSecond);
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  struct Row {
    const char* name;
    void (*run)(benchmark::State&, const Protocol&);
    const Protocol& protocol;
  };
  const Row rows[] = {
      {"XMODEM/lrzsz_sx_to_rx", LrzszToLrzsz, kXmodem},
      {"XMODEM/terminal_send_to_rx", TerminalSends, kXmodem},
      {"XMODEM/terminal_receive_from_sx", TerminalReceives, kXmodem},
      {"YMODEM/lrzsz_sb_to_rb", LrzszToLrzsz, kYmodem},
      {"YMODEM/terminal_send_to_rb", TerminalSends, kYmodem},
      {"YMODEM/terminal_receive_from_sb", TerminalReceives, kYmodem},
      {"XMODEM/window_send_to_rx", WindowSends, kXmodem},
      {"XMODEM/window_receive_from_sx", WindowReceives, kXmodem},
      {"YMODEM/window_send_to_rb", WindowSends, kYmodem},
      {"YMODEM/window_receive_from_sb", WindowReceives, kYmodem},
      {"ZMODEM/lrzsz_sz_to_rz", LrzszToLrzsz, kZmodem},
      {"ZMODEM/window_send_to_rz", WindowSends, kZmodem},
      {"ZMODEM/window_receive_from_sz", WindowReceives, kZmodem},
  };
  for (const Row& row : rows) Register(row.name, row.run, row.protocol);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

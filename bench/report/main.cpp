// bench_report: runs the Google Benchmark programs beside it, the
// side-by-side receive run (the terminal and picocom on the same feed, in
// turns) and the idle run (the window focused on an Xvfb of its own), and
// prints one table of every speed figure with its target.
//
//   bench_report [--plot] [--rounds N] [--mib N] [--flood-mib N] [--ymodem-mib N] [--network 1]
//
// --plot runs only the typed-key figure during a flood of number lines with
// the plot shown, beside the same flood to the screen alone. --network 1 runs
// only the receive through ser2net's tcp:// beside the local pseudo-terminal,
// and prints their rows.
//   bench_report --script [MiB]    (only a script's expect beside a capture)
//
// Exits 0 when every figure meets its target (ratios by their median over the
// rounds, the others by their worst round), else 1.
#include "idle_run.h"
#include "microbench.h"
#include "picocom_run.h"
#include "script_run.h"
#include "ser2net_bridge.h"
#include "terminal_child.h"
#include "terminal_run.h"
#include "ymodem_run.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// Sizes are held in bytes, although the command line gives them in MiB. The defaults are five
// rounds, a 10 MiB feed, a 50 MiB flood and a 10 MiB YMODEM file.
struct Options {
  int rounds = 5;
  std::size_t feedBytes = 10u << 20;
  std::size_t floodBytes = 50u << 20;
  std::size_t ymodemBytes = 10u << 20;
  bool networkOnly = false;
};

// Reads the arguments as pairs of a name and a positive number. A name without a number, an
// unknown name, zero or text (which atol turns into 0) gives false, and options may already be
// partly changed by then.
bool ParseOptions(int argc, char** argv, Options* options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) return false;
    const long value = std::atol(argv[++i]);
    if (value <= 0) return false;
    if (arg == "--rounds") {
      options->rounds = static_cast<int>(value);
    } else if (arg == "--mib") {
      options->feedBytes = static_cast<std::size_t>(value) << 20;
    } else if (arg == "--flood-mib") {
      options->floodBytes = static_cast<std::size_t>(value) << 20;
    } else if (arg == "--ymodem-mib") {
      options->ymodemBytes = static_cast<std::size_t>(value) << 20;
    } else if (arg == "--network") {
      // The number only has to be positive; its size is not used.
      options->networkOnly = true;
    } else {
      return false;
    }
  }
  // The flood repeats the feed, so that the capture can be checked against it.
  options->floodBytes -= options->floodBytes % options->feedBytes;
  // A flood smaller than the feed rounds down to 0 and is refused. With the default 50 MiB flood,
  // --mib 20 gives a flood of 40 MiB, while --mib 60 gives 0 and so needs a larger --flood-mib
  // beside it.
  return options->floodBytes > 0;
}

// Takes a copy because it sorts. An even count gives the mean of the middle two, so 1, 2, 3, 4
// gives 2.5; an empty list gives -1.
double Median(std::vector<double> values) {
  if (values.empty()) return -1;
  std::sort(values.begin(), values.end());
  const std::size_t mid = values.size() / 2;
  return values.size() % 2 != 0 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// The -1 of an empty list would pass a "<=" target, so callers that judge the result must also
// check that there were values.
double Max(const std::vector<double>& values) {
  return values.empty() ? -1 : *std::max_element(values.begin(), values.end());
}

double Min(const std::vector<double>& values) {
  return values.empty() ? -1 : *std::min_element(values.begin(), values.end());
}

// Collects the rows in the order of the calls and prints them together at the end, clear of the
// progress lines on stderr. Its AllMet gives the exit status of each mode that prints a table.
class Table {
 public:
  // A figure with a target; met says whether it is met.
  void Row(const std::string& figure, const std::string& target, const std::string& result,
           const std::string& spread, bool met) {
    rows_.push_back({figure, target, result, spread, met ? "yes" : "NO"});
    // One missed target keeps this false for the rest of the run; later rows cannot restore it.
    allMet_ = allMet_ && met;
  }
  // A figure shown for information.
  void Info(const std::string& figure, const std::string& result, const std::string& spread = "") {
    // Leaves the target and the last column blank and does not touch allMet_, so such a row cannot
    // change the exit status.
    rows_.push_back({figure, "", result, spread, ""});
  }
  void Print() const {
    std::printf("\n%-52s %-10s %-16s %-22s %s\n", "figure", "target", "result", "spread (rounds)",
                "met");
    std::printf("%s\n", std::string(108, '-').c_str());
    for (const auto& r : rows_)
      std::printf("%-52s %-10s %-16s %-22s %s\n", r[0].c_str(), r[1].c_str(), r[2].c_str(),
                  r[3].c_str(), r[4].c_str());
  }
  bool AllMet() const { return allMet_; }

 private:
  // Each row holds figure, target, result, spread and met, in the order Print writes them.
  std::vector<std::array<std::string, 5>> rows_;
  bool allMet_ = true;
};

// The format must hold exactly one conversion for a double, which is why counts are cast before
// they come here. Text beyond 63 characters is cut.
std::string Format(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// Gives the smallest and largest value in the same format, such as "0.41 - 0.47", and an empty
// text when no round left a value.
std::string Spread(const char* format, const std::vector<double>& values) {
  if (values.empty()) return "";
  return Format(format, Min(values)) + " - " + Format(format, Max(values));
}

// How many times faster paint_bench's full repaint of the content is than the
// same screen drawn with one text call per cell: its own counter of that
// when it reports one, else the ratio of the two benchmarks' times. -1 when
// missing.
double PaintRatio(const Microbench& paint, const QString& content) {
  // Looks for the benchmark names with the BM_ prefix first, then without it, and returns from the
  // first form that yields a ratio.
  for (const QString& prefix : {QStringLiteral("BM_"), QString()}) {
    const QString screen = prefix + QStringLiteral("PaintScreen/") + content;
    const QJsonObject found = paint.Find(screen);
    for (auto it = found.begin(); it != found.end(); ++it)
      if (it.key().contains(QStringLiteral(" vs "))) return it.value().toDouble();
    const double fast = paint.Nanoseconds(screen);
    const double slow = paint.Nanoseconds(prefix + QStringLiteral("CellByCell/") + content);
    // Both times must be there before they are divided: 4000 ns cell by cell against 400 ns for
    // PaintScreen gives 10.
    if (fast > 0 && slow > 0) return slow / fast;
  }
  return -1;
}

// Lines of 8 numbers as a board prints them, size bytes of them (the last
// one cut where the size ends; the flood repeats the whole).
std::vector<std::uint8_t> NumberLines(std::size_t size) {
  std::vector<std::uint8_t> lines;
  // The extra 160 bytes hold the line that runs past size, so the vector does not have to grow.
  lines.reserve(size + 160);
  for (int i = 0; lines.size() < size; ++i) {
    char line[160];
    int n = 0;
    for (int k = 0; k < 8; ++k)
      n += std::snprintf(line + n, sizeof line - n, k ? " %.3f" : "%.3f",
                         (k + 1) * std::sin(i / (50.0 + 10 * k)));
    n += std::snprintf(line + n, sizeof line - n, "\r\n");
    lines.insert(lines.end(), line, line + n);
  }
  lines.resize(size);
  return lines;
}

// The typed-key figure during a flood of number lines with the plot shown,
// and the same flood to the screen alone beside it.
void PlotRows(Table& table, const std::string& self, const Options& options) {
  // Both runs get the same lines and flood size and differ only in the PLOT=1 setting, so a
  // difference between them is the plot's cost.
  const std::vector<std::uint8_t> lines = NumberLines(options.feedBytes);
  std::fprintf(stderr, "number lines: the screen alone, then with the plot shown ...\n");
  const TerminalFigures alone = RunTerminal(self, lines, options.floodBytes);
  const TerminalFigures shown = RunTerminal(self, lines, options.floodBytes, {}, "PLOT=1\n");
  for (const TerminalFigures* t : {&alone, &shown})
    if (!t->error.empty()) std::fprintf(stderr, "number lines: %s\n", t->error.c_str());
  // The row needs both runs to finish and at least one key to be timed. Without the last check,
  // the -1 that Max gives for no keys would count as under 100 ms.
  const bool done = alone.error.empty() && shown.error.empty() && !shown.keyLatencyMs.empty();
  table.Row("typed key, flood of number lines, plot shown, max", "<= 100 ms",
            done ? Format("%.1f ms", Max(shown.keyLatencyMs)) : "missing",
            Format("screen alone %.1f", Max(alone.keyLatencyMs)) +
                Format(", n=%.0f", static_cast<double>(shown.keyLatencyMs.size())),
            done && Max(shown.keyLatencyMs) <= 100);
  table.Info("  receive CPU, number lines, plot / screen alone",
             done && alone.cpuSeconds > 0 ? Format("%.2fx", shown.cpuSeconds / alone.cpuSeconds)
                                          : "missing",
             Format("%.3f s", shown.cpuSeconds) + Format(" / %.3f s", alone.cpuSeconds));
  table.Info("  longest tick, plot shown", Format("%.1f ms", shown.longestTickMs),
             Format("screen alone %.1f", alone.longestTickMs));
}

// The receive through ser2net's tcp:// against the local pseudo-terminal,
// round by round: CPU and wall time, each by its median ratio.
void NetworkTable(const std::string& feedName, const std::vector<TerminalFigures>& terminal,
                  const std::vector<TerminalFigures>& network, Table* table) {
  std::vector<double> cpuRatio, wallRatio;
  int identical = 0;
  bool complete = true;
  // Entry i of both vectors comes from the same round, so each ratio compares runs made close
  // together in time.
  for (std::size_t i = 0; i < network.size() && i < terminal.size(); ++i) {
    // A failed network run makes both rows miss their target, whatever the other rounds show. A
    // failed local run only drops its pair from the ratios.
    complete = complete && network[i].error.empty();
    identical += network[i].identical ? 1 : 0;
    if (!network[i].error.empty() || !terminal[i].error.empty()) continue;
    // A time of 0 cannot be a divisor, so CPU and wall may end up with different numbers of
    // ratios.
    if (terminal[i].cpuSeconds > 0)
      cpuRatio.push_back(network[i].cpuSeconds / terminal[i].cpuSeconds);
    if (terminal[i].wallSeconds > 0)
      wallRatio.push_back(network[i].wallSeconds / terminal[i].wallSeconds);
  }
  for (const TerminalFigures& n : network)
    if (!n.error.empty()) std::fprintf(stderr, "tcp://: %s\n", n.error.c_str());
  const bool allIdentical = identical == static_cast<int>(network.size());
  // The two rows differ only in their ratios. Both also need every network capture to be identical
  // to the feed, so a fast run that lost bytes does not pass.
  const std::pair<const char*, const std::vector<double>*> rows[] = {{"CPU", &cpuRatio},
                                                                     {"wall", &wallRatio}};
  for (const auto& [what, ratio] : rows)
    table->Row(
        "receive " + feedName + " + capture via ser2net tcp://: " + what + ", network / local pty",
        "<= 1.50x", ratio->empty() ? "missing" : Format("%.2fx", Median(*ratio)),
        Spread("%.2f", *ratio) + Format(", identical %.0f", double(identical)),
        complete && !ratio->empty() && Median(*ratio) <= 1.5 && allIdentical);
}

// --network: the local pseudo-terminal and ser2net's tcp:// in turns.
int NetworkRows(const std::string& self, const Options& options, Table* table) {
  std::vector<std::uint8_t> feed(options.feedBytes);
  // The fixed seed repeats the same feed in each run of the report. One byte is taken from each
  // draw here, so these bytes differ from those of the full report, which uses all eight.
  std::mt19937_64 random(20260101);
  for (auto& byte : feed) byte = static_cast<std::uint8_t>(random());
  std::vector<TerminalFigures> terminal, network;
  for (int round = 0; round < options.rounds; ++round) {
    // A flood size of 0 leaves only the feed, for the local run and the network run alike.
    terminal.push_back(RunTerminal(self, feed, 0));
    // Each round has a bridge of its own, gone when the round ends. The callback below holds it by
    // reference and starts it on the pseudo-terminal's slave that the run hands over.
    Ser2netBridge bridge;
    network.push_back(
        RunTerminal(self, feed, 0, [&](const std::string& slave) { return bridge.Start(slave); }));
    std::fprintf(stderr, "round %d: local wall %.3f s, tcp:// wall %.3f s\n", round + 1,
                 terminal.back().wallSeconds, network.back().wallSeconds);
  }
  NetworkTable(Format("%.0f MiB", static_cast<double>(options.feedBytes) / (1 << 20)), terminal,
               network, table);
  table->Print();
  return table->AllMet() ? 0 : 1;
}

// The script's rows: its expect's processor time against a capture's, and how
// soon its match follows the flood.
void ScriptRows(const ScriptFigures& script, const std::string& feedName, Table* table) {
  // Stays -1 when the capture's time is missing, which the row shows as "missing" and not met. For
  // example, 0.30 s for the expect against 0.25 s for the capture is 1.20x and passes.
  const double scriptRatio =
      script.captureCpuSeconds > 0 ? script.expectCpuSeconds / script.captureCpuSeconds : -1;
  table->Row(
      "script: expect over " + feedName + " / a capture of it, CPU", "<= 1.50x",
      scriptRatio > 0 ? Format("%.2fx", scriptRatio) : "missing",
      Format("%.2f s", script.expectCpuSeconds) + Format(" vs %.2f s", script.captureCpuSeconds),
      script.error.empty() && scriptRatio > 0 && scriptRatio <= 1.5);
  // A latency of 0 is a valid result here; only a negative one means that no match was timed.
  table->Row("  script: its match after the flood's last line", "<= 50 ms",
             script.matchLatencyMs >= 0 ? Format("%.1f ms", script.matchLatencyMs) : "missing", "",
             script.matchLatencyMs >= 0 && script.matchLatencyMs <= 50);
}

// `bench_report --script [MiB]`: the script's rows alone.
int ScriptOnly(const QString& here, std::size_t bytes) {
  std::vector<std::uint8_t> feed(bytes);
  std::mt19937_64 random(20260101);
  for (std::size_t i = 0; i < feed.size(); i += 8) {
    const std::uint64_t word = random();
    // Each draw fills eight bytes and the last copy is cut to what is left, so a feed of 20 bytes
    // would take 8, 8 and 4.
    std::memcpy(feed.data() + i, &word, std::min<std::size_t>(8, feed.size() - i));
  }
  const ScriptFigures script =
      RunScriptFlood((here + QStringLiteral("/brakmo-terminal")).toStdString(), feed, bytes);
  if (!script.error.empty()) std::fprintf(stderr, "script: %s\n", script.error.c_str());
  Table table;
  ScriptRows(script, Format("%.0f MiB", static_cast<double>(bytes) / (1 << 20)), &table);
  table.Print();
  return table.AllMet() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // With --terminal as its first argument, this same program plays the terminal's side of a run.
  // That is decided before QCoreApplication is made, because a process can hold only one Qt
  // application object.
  if (argc > 1 && std::strcmp(argv[1], "--terminal") == 0) return TerminalChildMain(argc, argv);

  QCoreApplication app(argc, argv);
  Options options;
  char self[4096] = {};
  // readlink writes no terminating zero; the zeroed buffer and the byte held back supply it. The
  // link gives the program's full path even when argv[0] is relative or was found through PATH.
  if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) return 2;
  // The folder of this program, where the benchmarks and brakmo-terminal are expected too.
  const QString here = QFileInfo(QString::fromLocal8Bit(self)).absolutePath();
  // Handled before ParseOptions, which would refuse --script. The size is in MiB, 10 when none is
  // given.
  if (argc > 1 && std::strcmp(argv[1], "--script") == 0)
    return ScriptOnly(here, static_cast<std::size_t>(argc > 2 ? std::atol(argv[2]) : 10) << 20);
  // --plot: the plot's run alone.
  const bool plotOnly = argc > 1 && std::strcmp(argv[1], "--plot") == 0;
  // Drops one argument so that ParseOptions sees only pairs. "--plot" then stands at index 0,
  // which it skips as the program's name.
  if (plotOnly) --argc, ++argv;
  if (!ParseOptions(argc, argv, &options)) {
    std::fprintf(stderr,
                 "usage: bench_report [--plot] [--rounds N] [--mib N] [--flood-mib N] "
                 "[--ymodem-mib N] [--network 1]\n");
    return 2;
  }

  Table table;
  const double feedMiB = static_cast<double>(options.feedBytes) / (1 << 20);
  const double floodMiB = static_cast<double>(options.floodBytes) / (1 << 20);
  // Tested before networkOnly, so --plot wins when both are given.
  if (plotOnly) {
    PlotRows(table, self, options);
    table.Print();
    return table.AllMet() ? 0 : 1;
  }

  if (options.networkOnly) return NetworkRows(self, options, &table);

  // ---- the Google Benchmark programs
  std::fprintf(stderr, "running the benchmarks ...\n");
  const Microbench paint(here + QStringLiteral("/paint_bench"));
  const Microbench readByte(here + QStringLiteral("/read_byte_bench"));
  const Microbench tick(here + QStringLiteral("/tick_bench"));
  const Microbench output(here + QStringLiteral("/output_char_bench"));
  const Microbench plot(here + QStringLiteral("/plot_bench"));
  // A benchmark program that failed is reported here and the run goes on with the others.
  for (const Microbench* bench : {&paint, &readByte, &tick, &output, &plot})
    if (!bench->error().isEmpty()) std::fprintf(stderr, "%s\n", qPrintable(bench->error()));

  // ---- the side-by-side run, in turns
  std::vector<std::uint8_t> feed(options.feedBytes);
  std::mt19937_64 random(20260101);
  // Fills the feed eight bytes a draw, from the same seed as ScriptOnly, so equal sizes give equal
  // feeds in both.
  for (std::size_t i = 0; i < feed.size(); i += 8) {
    const std::uint64_t word = random();
    std::memcpy(feed.data() + i, &word, std::min<std::size_t>(8, feed.size() - i));
  }
  std::vector<TerminalFigures> terminal;
  std::vector<TerminalFigures> network;  // the same feed through ser2net, over tcp://
  std::vector<PicocomFigures> picocom;
  for (int round = 0; round < options.rounds; ++round) {
    for (int turn = 0; turn < 2; ++turn) {
      // Swaps the order from round to round: round 0 runs the terminal first, round 1 picocom, so
      // neither always has the place of the first run.
      if ((turn == 0) == (round % 2 == 0)) {
        terminal.push_back(RunTerminal(self, feed, options.floodBytes));
        // The reference is good only until the next push_back, which may move the vector's
        // elements.
        const TerminalFigures& t = terminal.back();
        std::fprintf(stderr,
                     "round %d terminal: %s cpu %.3f s wall %.3f s, %.0f bytes per read%s\n",
                     round + 1, t.error.empty() ? "" : t.error.c_str(), t.cpuSeconds, t.wallSeconds,
                     t.bytesPerReadCall, t.identical ? "" : " NOT IDENTICAL");
      } else {
        picocom.push_back(RunPicocom(feed));
        const PicocomFigures& p = picocom.back();
        std::fprintf(stderr, "round %d picocom:  %s cpu %.3f s wall %.3f s%s\n", round + 1,
                     p.error.empty() ? "" : p.error.c_str(), p.cpuSeconds, p.wallSeconds,
                     p.identical ? "" : " NOT IDENTICAL");
      }
    }
    // The network run comes last in each round and skips the flood. NetworkTable later pairs it
    // with the terminal run of the same round.
    Ser2netBridge bridge;
    network.push_back(
        RunTerminal(self, feed, 0, [&](const std::string& slave) { return bridge.Start(slave); }));
    const TerminalFigures& n = network.back();
    std::fprintf(stderr, "round %d tcp://:   %s cpu %.3f s wall %.3f s, %.0f bytes per read%s\n",
                 round + 1, n.error.empty() ? "" : n.error.c_str(), n.cpuSeconds, n.wallSeconds,
                 n.bytesPerReadCall, n.identical ? "" : " NOT IDENTICAL");
  }

  // Rows appear in the order they are added, so the plot's rows head the table, above the receive
  // rows.
  PlotRows(table, self, options);

  // ---- idle, once: the window focused on a real X server, the caret's blink
  // timed out after the first 10 s, as a user's window left alone
  std::fprintf(stderr, "idle: the window focused on Xvfb, 30 s after the first 10 s ...\n");
  // Waits 10 s after the focus, then measures for 30 s; the texts of the idle rows below name the
  // same times.
  const IdleFigures idle = RunIdle(self, 10, 30);
  if (!idle.error.empty()) std::fprintf(stderr, "idle: %s\n", idle.error.c_str());

  // ---- the YMODEM send, once: each side takes minutes through lrzsz
  std::fprintf(stderr, "YMODEM send to rb, the terminal and sb ...\n");
  const YmodemFigures ymodem = RunYmodemSend(options.ymodemBytes);
  if (!ymodem.error.empty()) std::fprintf(stderr, "ymodem: %s\n", ymodem.error.c_str());

  // ---- a script's expect over the feed, beside a capture of it, once
  std::fprintf(stderr, "a script's expect over the feed, and its capture ...\n");
  // The flood size equals the feed's, so the script sees the feed once over.
  const ScriptFigures script = RunScriptFlood(
      (here + QStringLiteral("/brakmo-terminal")).toStdString(), feed, options.feedBytes);
  if (!script.error.empty()) std::fprintf(stderr, "script: %s\n", script.error.c_str());

  // ---- the table
  std::vector<double> cpuRatio, wallRatio, termCpu, termWall, picoCpu, picoWall, keys, ticks,
      events, peak, growth, perRead;
  int termIdentical = 0, picoIdentical = 0, floodIdentical = 0;
  bool complete = true;
  // Each round added one entry to both vectors, whichever ran first, so index i is the same round
  // in both.
  for (int i = 0; i < options.rounds; ++i) {
    const TerminalFigures& t = terminal[static_cast<std::size_t>(i)];
    const PicocomFigures& p = picocom[static_cast<std::size_t>(i)];
    // One failed round is enough to miss the CPU and wall targets, even when the median of the
    // other rounds would meet them.
    complete = complete && t.error.empty() && p.error.empty();
    termIdentical += t.identical ? 1 : 0;
    picoIdentical += p.identical ? 1 : 0;
    floodIdentical += t.floodIdentical ? 1 : 0;
    // A round that failed on either side is left out for both, so the medians of terminal and
    // picocom cover the same rounds. The identical counts above have already been taken.
    if (!t.error.empty() || !p.error.empty()) continue;
    // The ratio is formed per round and the median taken afterwards, so a slow spell of the
    // machine that hits both programs largely cancels out: 0.20 s against 0.50 s is 0.40.
    cpuRatio.push_back(t.cpuSeconds / p.cpuSeconds);
    wallRatio.push_back(t.wallSeconds / p.wallSeconds);
    termCpu.push_back(t.cpuSeconds);
    termWall.push_back(t.wallSeconds);
    picoCpu.push_back(p.cpuSeconds);
    picoWall.push_back(p.wallSeconds);
    // Keys of all the rounds go into one list, so the median and n in the row below count single
    // keys and not rounds.
    keys.insert(keys.end(), t.keyLatencyMs.begin(), t.keyLatencyMs.end());
    ticks.push_back(t.longestTickMs);
    events.push_back(t.longestEventMs);
    peak.push_back(t.peakRssKiB / 1024.0);
    growth.push_back(t.rssGrowthKiB / 1024.0);
    perRead.push_back(t.bytesPerReadCall);
  }
  for (const TerminalFigures& t : terminal)
    if (!t.error.empty()) std::fprintf(stderr, "terminal: %s\n", t.error.c_str());
  for (const PicocomFigures& p : picocom)
    if (!p.error.empty()) std::fprintf(stderr, "picocom: %s\n", p.error.c_str());

  const std::string feedName = Format("%.0f MiB", feedMiB);
  // complete also covers the empty case: with no failed round there is at least one ratio, so the
  // -1 of Median cannot pass as a small one.
  table.Row("receive " + feedName + " + capture: CPU, terminal / picocom", "<= 0.50x",
            Format("%.2fx", Median(cpuRatio)), Spread("%.2f", cpuRatio),
            complete && Median(cpuRatio) <= 0.50);
  table.Row("receive " + feedName + " + capture: wall, terminal / picocom", "<= 0.25x",
            Format("%.2fx", Median(wallRatio)), Spread("%.2f", wallRatio),
            complete && Median(wallRatio) <= 0.25);
  table.Info("  terminal: CPU s, wall s",
             Format("%.3f", Median(termCpu)) + ", " + Format("%.3f", Median(termWall)),
             Spread("%.3f", termWall) + " wall");
  table.Info("  picocom: CPU s, wall s",
             Format("%.3f", Median(picoCpu)) + ", " + Format("%.3f", Median(picoWall)),
             Spread("%.3f", picoWall) + " wall");
  // The network port against the local one, round by round.
  NetworkTable(feedName, terminal, network, &table);
  const int rounds = options.rounds;
  // Every round has to be identical in all three captures; a single differing one misses the
  // target.
  table.Row("byte-identical: capture, picocom log, flood capture", "always",
            std::to_string(termIdentical) + "/" + std::to_string(rounds) + ", " +
                std::to_string(picoIdentical) + "/" + std::to_string(rounds) + ", " +
                std::to_string(floodIdentical) + "/" + std::to_string(rounds),
            "", termIdentical == rounds && picoIdentical == rounds && floodIdentical == rounds);
  table.Row(
      "typed key reaches the device during a flood, max", "<= 100 ms", Format("%.1f ms", Max(keys)),
      Format("median %.1f", Median(keys)) + Format(", n=%.0f", static_cast<double>(keys.size())),
      !keys.empty() && Max(keys) <= 100);
  table.Row("longest tick, feed and flood", "<= 100 ms", Format("%.1f ms", Max(ticks)),
            Spread("%.1f", ticks), !ticks.empty() && Max(ticks) <= 100);
  table.Info("  longest event of the window's thread", Format("%.1f ms", Max(events)),
             Spread("%.1f", events));
  // After a failed idle run the figures may be partly filled, so the rows go by the error text and
  // not by the values.
  const bool idleDone = idle.error.empty();
  table.Row("idle CPU, window focused on Xvfb, quiet pty", "<= 0.5 %",
            idleDone ? Format("%.2f %%", idle.cpuPercent) : "missing", "",
            idleDone && idle.cpuPercent <= 0.5);
  table.Row("idle wake-ups, all threads, focused, 30 s after 10", "<= 3 /s",
            idleDone ? Format("%.1f /s", idle.wakeups) : "missing",
            idleDone ? Format("window's thread %.1f", idle.windowWakeups) : "",
            idleDone && idle.wakeups <= 3);
  table.Info("  the X server's CPU meanwhile",
             idleDone ? Format("%.2f %%", idle.xServerCpuPercent) : "missing");
  // The result is in MiB but the target in MB, hence the factor: 38.1 MiB is 39.95 MB and passes,
  // 38.5 MiB is 40.37 MB and does not.
  table.Row("resident memory, peak", "< 40 MB", Format("%.1f MiB", Max(peak)), Spread("%.1f", peak),
            !peak.empty() && Max(peak) * 1.048576 < 40);
  table.Row(Format("resident memory growth over a %.0f MiB flood", floodMiB), "<= 1 MiB",
            Format("%.2f MiB", Max(growth)), Spread("%.2f", growth),
            !growth.empty() && Max(growth) <= 1);

  // Without a time for sb there is nothing to divide by; the -1 then shows as "missing" and cannot
  // pass.
  const double ymodemRatio = ymodem.sbSeconds > 0 ? ymodem.terminalSeconds / ymodem.sbSeconds : -1;
  table.Row(Format("YMODEM send %.0f MiB to rb: terminal / sb",
                   static_cast<double>(options.ymodemBytes) / (1 << 20)),
            "<= 1.50x", ymodemRatio > 0 ? Format("%.2fx", ymodemRatio) : "missing",
            Format("%.1f s", ymodem.terminalSeconds) + Format(" vs %.1f s", ymodem.sbSeconds),
            ymodem.error.empty() && ymodemRatio > 0 && ymodemRatio <= 1.5);
  table.Row("  YMODEM file byte-identical at rb: terminal, sb", "always",
            std::string(ymodem.terminalIdentical ? "yes" : "no") + ", " +
                (ymodem.sbIdentical ? "yes" : "no"),
            "", ymodem.terminalIdentical && ymodem.sbIdentical);

  ScriptRows(script, feedName, &table);

  // These names must match the ones paint_bench registers its benchmarks with. A missing ratio is
  // -1, which fails ">= 8" without a check of its own.
  for (const char* content : {"text", "hex", "random"}) {
    const double ratio = PaintRatio(paint, QLatin1String(content));
    table.Row(std::string("paint vs one text call per cell: ") + content, ">= 8x",
              ratio > 0 ? Format("%.1fx", ratio) : "missing", "", ratio >= 8);
  }

  // The plot: its parser against the receive path above, a frame of a full
  // minute, the pane live, and the heap a sample takes.
  const double parseNs = plot.CpuNanoseconds(QStringLiteral("PlotParse/10MiB"));
  // The benchmark parses 10 MiB, so its time is scaled to the feed before it is set against the
  // receive CPU. With 60 ms for 10 MiB, a 20 MiB feed counts as 120 ms, which is 24 % of a receive
  // that took 0.5 s.
  const double parseShare = parseNs > 0 && Median(termCpu) > 0
                                ? 100 * (parseNs / 1e9) * (feedMiB / 10) / Median(termCpu)
                                : -1;
  table.Row("plot: parser on " + feedName + " of number lines / receive CPU", "<= 30 %",
            parseShare > 0 ? Format("%.1f %%", parseShare) : "missing",
            Format("%.1f ms CPU", parseNs / 1e6 * feedMiB / 10),
            parseShare > 0 && parseShare <= 30);
  const double frameNs = plot.CpuNanoseconds(QStringLiteral("PlotFrame/60"));
  // The time is in nanoseconds, so 6e6 is 6 ms; 25 such frames a second take 150 ms, the 15 % of a
  // core named in the row.
  table.Row("plot: frame of 8 series x 60,000 samples, CPU", "<= 6 ms",
            frameNs > 0 ? Format("%.2f ms", frameNs / 1e6) : "missing", "15 % of a core at 25/s",
            frameNs > 0 && frameNs <= 6e6);
  // Google Benchmark adds "/iterations:1" to the name of a benchmark with a fixed iteration count.
  // A change to the argument or the count in plot_bench has to be repeated here.
  const QString live = QStringLiteral("PlotLive/60/iterations:1");
  const double fps = plot.Counter(live, QStringLiteral("frames_per_second"));
  const double liveCpu = plot.Counter(live, QStringLiteral("cpu_percent"));
  table.Row("plot: 8 series at 1,000 lines/s for 60 s, frames", ">= 25 /s",
            fps >= 0 ? Format("%.1f /s", fps) : "missing", "", fps >= 25);
  table.Row("plot: 8 series at 1,000 lines/s for 60 s, CPU", "<= 15 %",
            liveCpu >= 0 ? Format("%.1f %%", liveCpu) : "missing", "pane alone, offscreen",
            liveCpu >= 0 && liveCpu <= 15);
  const double perSample =
      plot.Counter(QStringLiteral("PlotMemory/iterations:1"), QStringLiteral("bytes_per_sample"));
  table.Row("plot: heap per sample, 8 full rings of 100,000", "<= 16 B",
            perSample > 0 ? Format("%.1f B", perSample) : "missing", "",
            perSample > 0 && perSample <= 16);

  // The benchmark counts one item per byte, so the inverse is the time for a byte: 100 million
  // items a second are 10 ns each.
  const double perByte =
      readByte.Counter(QStringLiteral("BM_ReadByte"), QStringLiteral("items_per_second"));
  table.Info("ReadByte from the input queue",
             perByte > 0 ? Format("%.1f ns/byte", 1e9 / perByte) : "missing");
  table.Info("bytes per read call of the port's reader thread", Format("%.0f", Median(perRead)),
             Spread("%.0f", perRead));
  const double drain = tick.Counter(QStringLiteral("BM_TickDrainingQueue/32000"),
                                    QStringLiteral("bytes_per_second"));
  table.Info("tick taking 32000 bytes (scripted port)",
             drain > 0 ? Format("%.0f MB/s", drain / 1e6) : "missing");
  table.Print();
  // The exit status covers all the rows with a target; a figure that could not be measured counts
  // as missed.
  return table.AllMet() ? 0 : 1;
}

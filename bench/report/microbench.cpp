/*
 * Runs a benchmark program once, in the constructor, and keeps its JSON results in a map keyed by
 * benchmark name. Time and Counter both look entries up through Find, whose empty object stands
 * for an unknown name, so after a failed run they return -1.
 */
#include "microbench.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

Microbench::Microbench(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, QStringList(arguments) << QStringLiteral("--benchmark_format=json"));
  if (!process.waitForFinished(-1) || process.exitCode() != 0) {
    error_ = program + QStringLiteral(" failed: ") + process.readAllStandardError();
    return;
  }
  const QJsonDocument document = QJsonDocument::fromJson(process.readAllStandardOutput());
  for (const QJsonValue& entry : document.object().value(QStringLiteral("benchmarks")).toArray()) {
    const QJsonObject benchmark = entry.toObject();
    // A name reported twice keeps its last entry.
    benchmarks_[benchmark.value(QStringLiteral("name")).toString()] = benchmark;
  }
  // Output that is not JSON gives a null document and thus an empty array, so it ends here too.
  if (benchmarks_.empty()) error_ = program + QStringLiteral(" reported nothing");
}

QJsonObject Microbench::Find(const QString& name) const {
  const auto it = benchmarks_.find(name);
  return it == benchmarks_.end() ? QJsonObject() : it->second;
}

double Microbench::Time(const QString& name, const QString& field) const {
  const QJsonObject benchmark = Find(name);
  if (benchmark.isEmpty()) return -1;
  const QString unit = benchmark.value(QStringLiteral("time_unit")).toString();
  // 2.5 with unit "us" becomes 2500; "ns" or an absent unit leaves the value unscaled.
  const double scale = unit == QLatin1String("s")    ? 1e9
                       : unit == QLatin1String("ms") ? 1e6
                       : unit == QLatin1String("us") ? 1e3
                                                     : 1;
  return benchmark.value(field).toDouble() * scale;
}

double Microbench::Counter(const QString& name, const QString& counter) const {
  const QJsonValue value = Find(name).value(counter);
  return value.isDouble() ? value.toDouble() : -1;
}

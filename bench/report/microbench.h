// The Google Benchmark programs beside the report: run with JSON output and
// read back by benchmark name.
#pragma once

#include <QJsonObject>
#include <QString>

#include <map>

class Microbench {
 public:
  // Runs program (a path) with --benchmark_format=json; error() tells whether
  // it ran.
  explicit Microbench(const QString& program, const QStringList& arguments = {});

  const QString& error() const { return error_; }
  // The benchmark of that name ("PaintScreen/text"), or an empty object.
  QJsonObject Find(const QString& name) const;
  // Its real time per iteration in nanoseconds, -1 when missing.
  double Nanoseconds(const QString& name) const { return Time(name, QStringLiteral("real_time")); }
  // Its CPU time per iteration in nanoseconds, -1 when missing.
  double CpuNanoseconds(const QString& name) const {
    return Time(name, QStringLiteral("cpu_time"));
  }
  // One of its counters, -1 when missing.
  double Counter(const QString& name, const QString& counter) const;

 private:
  double Time(const QString& name, const QString& field) const;

  std::map<QString, QJsonObject> benchmarks_;
  QString error_;
};

// SIGINT and SIGTERM (and SIGHUP) in a run without a window: each becomes one
// call of OnStop(signal) from the event loop, so that the run ends as it
// ends by itself (the script stopped, the port's settings given back). The
// handler only writes the signal's number to a pipe. One object at a time;
// the previous dispositions come back when it is destroyed.
#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

class TStopSignals : public QObject {
 public:
  explicit TStopSignals(std::function<void(int)> onStop);
  ~TStopSignals() override;
  TStopSignals(const TStopSignals&) = delete;
  TStopSignals& operator=(const TStopSignals&) = delete;

 private:
  std::function<void(int)> FOnStop;
  QSocketNotifier* FNotifier = nullptr;
};

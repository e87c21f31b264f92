// The end of the session as the desktop announces it to a program: the
// signals a logout, a service manager or Ctrl+C in the starting shell send
// (SIGTERM, SIGHUP, SIGINT). TSessionEnd turns them into one call of OnEnd on
// the application's thread, made from the outermost event loop once every
// modal box and dialog has been closed, so that the window can close as its
// close box closes it: transfers stopped, settings saved, port released.
//
// The signals reach the event loop through a pipe the handler writes one
// byte to (the only thing a signal handler may safely do here). One object
// at a time; the previous dispositions come back when it is destroyed.
#pragma once

#include <QObject>

#include <functional>
#include <memory>

class QSocketNotifier;
class QTimer;

class TSessionEnd : public QObject {
 public:
  explicit TSessionEnd(std::function<void()> onEnd, QObject* parent = nullptr);
  ~TSessionEnd() override;
  TSessionEnd(const TSessionEnd&) = delete;
  TSessionEnd& operator=(const TSessionEnd&) = delete;

  // False when the pipe or a handler could not be set up; the program then
  // ends on these signals as it would without this object.
  bool Installed() const { return FInstalled; }

 private:
  void SignalArrived();
  void EndWhenUnwound();

  std::function<void()> FOnEnd;
  bool FInstalled = false;
  bool FEnding = false;
  QSocketNotifier* FNotifier = nullptr;
  QTimer* FRetry = nullptr;
};

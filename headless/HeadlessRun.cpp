/*
 * Runs one script on a port without a window, inside a Qt core event loop. RunHeadless opens the
 * port, runs the script and closes the port, and closes it after a failed opening too. A timer
 * drives the session; bytes the session reports go to standard output and to the script, while
 * messages go to standard error. ScriptEnded keeps the exit status and ends the event loop, after
 * which Run returns that status.
 */
#include "headless/HeadlessRun.h"

#include "headless/StopSignals.h"
#include "script/ScriptRunner.h"
#include "session/OpenError.h"
#include "session/PortSession.h"
#include "settings/Settings.h"
#include "settings/StartDevice.h"
#include "settings/StartOverrides.h"

#include <QCoreApplication>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <string>

namespace {

constexpr char kProgram[] = "brakmo-terminal";
// The poll of the port while nothing else wakes the run.
constexpr std::chrono::milliseconds kTick{10};
// A signal's stop reads as the shells' 128 + its number.
constexpr int kSignalBase = 128;

// "\n\r" parts the lines of a box's text; one line each on a terminal.
std::string OneLine(std::string text) {
  // Both strings are two characters long, so the search can go on from the same place: "a\n\rb"
  // becomes "a: b".
  for (std::size_t at = text.find("\n\r"); at != std::string::npos; at = text.find("\n\r", at))
    text.replace(at, 2, ": ");
  return text;
}

class THeadless final : public TPortSessionHost, public TScriptHost {
 public:
  explicit THeadless(const TStartOptions& options) : FOptions(options) {}

  // Opens the port as the settings and the command line say; false, with the
  // reason on standard error, when it cannot.
  bool OpenPort() {
    UseSettingsFile(FOptions.SettingsFile ? FOptions.SettingsFile->c_str() : nullptr);
    char path[MAX_PATH];
    TSettings settings = ReadSettings(SettingsPath(path) ? path : nullptr);
    // Applied after the file is read, so that the command line wins.
    ApplyStartOverrides(settings, FOptions.Overrides);
    LoadPortMap();
    std::string port = settings.Port;
    if (FOptions.Device) {
      port = StartPortName(*FOptions.Device);
      // An empty result from StartPortName means the device is used as typed.
      if (port.empty()) port = *FOptions.Device;
    }
    TComPort& com = *FSession.FPort;
    com.SetPortName(port.c_str());
    com.SetBaudName(settings.Baud);
    com.SetLine(settings.LineKeys.Line);
    FSession.FEnter = settings.LineKeys.Enter;
    FSession.FSendDelay = settings.SendDelay;
    FSession.FXmodem1K = settings.Xmodem1K;
    FSession.FZmodemAuto = settings.ZmodemAuto;
    FSession.FSendChunk = FSession.SendChunkSize();
    if (!FSession.Open()) {
      std::fprintf(stderr, "%s: %s\n", kProgram,
                   OneLine(OpenErrorText(&com, com.LastError())).c_str());
      return false;
    }
    // A capture that cannot be opened is reported, but the run goes on without it.
    if (FOptions.CaptureFile && !FSession.OpenCaptureFile(FOptions.CaptureFile->c_str(), true))
      std::fprintf(stderr, "%s: cannot write the capture to %s\n", kProgram,
                   FOptions.CaptureFile->c_str());
    // --log replaces the file's TEXTLOG; with both empty no log is started.
    const std::string log = FOptions.LogFile ? *FOptions.LogFile : settings.TextLog;
    if (!log.empty()) FSession.StartTextLog(log.c_str(), TTextLog::lmAppend);
    return true;
  }

  int Run() {
    // Tick starts the timer again itself, choosing the delay each time.
    FTick.setSingleShot(true);
    QObject::connect(&FTick, &QTimer::timeout, [this] { Tick(); });
    // Lives until Run returns, so it covers the whole event loop. Signal 15 gives status 143.
    TStopSignals stopSignals([this](int signal) {
      FRunner.Stop(kSignalBase + signal, "stopped by signal " + std::to_string(signal));
    });
    if (!FRunner.Start(*FOptions.ScriptFile)) return FStatus;
    FTick.start(0);
    QCoreApplication::exec();
    return FStatus;
  }

  // Ends what runs on the port and closes it, which gives the device its
  // settings back.
  void Close() {
    FTick.stop();
    FSession.StopAll(QStringLiteral("the script ended"));
    FSession.FPort.reset();
  }

  // ---------------------------------------------------------------- the session's
  void Received(const BYTE* bytes, DWORD count) override {
    if (!FOptions.Quiet) {
      std::fwrite(bytes, 1, count, stdout);
      // Standard output into a pipe is buffered in blocks; flushing lets the reader see the bytes
      // as they arrive.
      std::fflush(stdout);
    }
    FRunner.Feed(bytes, count);
  }
  void PasteSent(const std::string& bytes, std::size_t from, std::size_t to) override {}
  void TransferText(const QString& text) override {}
  void Bell() override {}
  void Failure(const char* caption, const std::string& text) override {
    std::fprintf(stderr, "%s: %s\n", kProgram, OneLine(text).c_str());
  }
  void PortChanged() override {}
  void PortFailed(std::int32_t code) override {
    std::fprintf(stderr, "%s: %s\n", kProgram,
                 OneLine(OpenErrorText(FSession.FPort.get(), code)).c_str());
  }
  void RunningChanged(TRunning what) override {}
  void WakeTick(bool now) override {
    // Restarting cuts short a wait of up to 10 ms. Otherwise the pending tick is left to come in
    // its own time.
    if (now) FTick.start(0);
  }

  // ---------------------------------------------------------------- the script's
  void ScriptLog(const std::string& text) override {
    std::fprintf(stderr, "%s: %s\n", FRunner.Name().c_str(), text.c_str());
  }
  void ScriptLineChanged() override {}
  void ScriptEnded(int code, const std::string& error) override {
    if (!error.empty()) std::fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
    FStatus = code;
    QCoreApplication::exit(code);
  }

 private:
  // The session's tick, again at once while the queue holds more.
  void Tick() {
    const TDrained drained = FSession.DrainInput();
    FSession.Tick(!drained.leftOver);
    FSession.AfterTick();
    // Checked after the session's work, which may have closed the port. Returning here leaves the
    // timer stopped, so polling ends.
    if (FSession.FPort == nullptr || !FSession.FPort->IsOpen()) {
      FRunner.Stop(hsPortFailed, "the port was closed");
      return;
    }
    FTick.start(drained.leftOver ? std::chrono::milliseconds(0) : kTick);
  }

  const TStartOptions& FOptions;
  TPortSession FSession{*this};
  // Declared after FSession, which it refers to, and so destroyed before it.
  TScriptRunner FRunner{FSession, *this};
  QTimer FTick;
  int FStatus = hsScriptDone;
};

}  // namespace

int RunHeadless(const TStartOptions& options, char* program) {
  // Run dereferences ScriptFile, so nothing may get past here without one.
  if (!options.ScriptFile) return hsBadArguments;  // the command line refuses it
  int argc = 1;
  // QCoreApplication keeps references to argc and argv, so both must outlive it.
  char* argv[] = {program, nullptr};
  QCoreApplication application(argc, argv);
  // Created after the application and destroyed before it, as its QTimer needs the application's
  // event loop.
  THeadless run(options);
  if (!run.OpenPort()) {
    run.Close();
    return hsPortFailed;
  }
  const int status = run.Run();
  run.Close();
  return status;
}

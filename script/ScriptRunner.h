// TScriptRunner: a Lua 5.4 script run on a port session. The script is a
// coroutine resumed from the event loop, never a thread of its own: expect,
// sleep and the transfers yield until what they wait for is there (received
// bytes that match, a time, the transfer's end), and a script that computes
// without yielding is made to yield every few milliseconds, so that the
// window, Stop and the signals are served meanwhile.
//
// Received bytes reach it through Feed (every block the session hands its
// host); expect sees what arrived since the start and was not consumed by an
// earlier match, at most the last kExpectWindow bytes of it. Times are
// GetTickCount's, so a stepping clock drives the waits in tests, which call
// Tick themselves instead of running the event loop.
#pragma once

#include <windows.h>

#include "script/ScriptHost.h"

#include <QTimer>

#include <cstddef>
#include <string>
#include <vector>

struct lua_State;
class TPortSession;

// How much received text not yet consumed expect keeps: enough for any
// prompt or banner, small enough that a flood is matched at its pace.
constexpr std::size_t kExpectWindow = 64 * 1024;

class TScriptRunner {
 public:
  TScriptRunner(TPortSession& session, TScriptHost& host);
  ~TScriptRunner();
  TScriptRunner(const TScriptRunner&) = delete;
  TScriptRunner& operator=(const TScriptRunner&) = delete;

  // Loads the script at path and starts it at the next Tick (or event-loop
  // turn). False when one runs already, or when the file cannot be loaded:
  // the host then hears ScriptEnded(1, why) at once.
  bool Start(const std::string& path);
  // Ends the script now (its code: code, why: reason); nothing when none
  // runs. Called during a resume (from a box the script's call opened), it
  // ends the script as soon as that call returns.
  void Stop(int code, const std::string& reason);
  // A received block.
  void Feed(const BYTE* bytes, DWORD count);
  // Resumes the script when what it waits for is there or its time came.
  void Tick();

  bool Running() const { return FState != rsIdle; }
  // The script's file name without its folder, for the status panel.
  const std::string& Name() const { return FName; }

  // ---------------------------------------------------------------- for the API (ScriptApi.cpp)
  enum TWait : int {
    wtNone,      // runs, or is to be resumed at once
    wtExpect,    // expect: FPatterns, until FDeadline when FTimed
    wtSleep,     // sleep: until FDeadline
    wtTransfer,  // a transfer protocol runs on the session
    wtExit,      // exit(FExitCode): ended at the yield
  };
  TPortSession& FSession;
  TScriptHost& FHost;
  TWait FWait = wtNone;
  DWORD FDeadline = 0;
  bool FTimed = false;
  std::vector<std::string> FPatterns;
  // Received text not consumed, and whether some came since the last try.
  std::string FReceived;
  bool FFed = false;
  int FExitCode = 0;
  int FFindRef = 0;  // string.find as the script started, in the registry
  // Whether FDeadline has come.
  bool Due() const;
  // The runner of a Lua state made by Start.
  static TScriptRunner& Of(lua_State* L);

 private:
  enum TState : int { rsIdle, rsWaiting, rsInResume };
  void Resume();
  void Finish(int code, const std::string& error);
  void CloseState();
  void ArmWake();
  static void Hook(lua_State* L, struct lua_Debug* ar);

  TState FState = rsIdle;
  lua_State* FLua = nullptr;
  lua_State* FThread = nullptr;
  std::string FName;
  // Stop asked for during a resume: its code and reason.
  bool FStopAsked = false;
  int FStopCode = 0;
  std::string FStopReason;
  // When the current resume began (steady clock, ns), for the hook's slice.
  long long FResumedAt = 0;
  QTimer FWake;
};

// Registers the API's functions (send, expect, sleep, ...) as globals of L
// (ScriptApi.cpp).
void OpenScriptApi(lua_State* L);

#include "script/ScriptRunner.h"

#include "session/PortSession.h"

#include <lua.hpp>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace {

// How long the script may compute before it yields to the event loop, and
// how often (in Lua instructions) the hook looks at the time.
constexpr long long kSliceNs = 10'000'000;
constexpr int kHookInstructions = 10'000;
// How often a transfer's end is looked for.
constexpr int kTransferPollMs = 20;

long long SteadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::string FileName(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The error value at the top of L as text: a string as it is, else what
// tostring makes of it.
std::string ErrorText(lua_State* L) {
  const char* text = luaL_tolstring(L, -1, nullptr);
  std::string result = text != nullptr ? text : "error";
  lua_pop(L, 1);
  return result;
}

}  // namespace

TScriptRunner::TScriptRunner(TPortSession& session, TScriptHost& host)
    : FSession(session), FHost(host) {
  FWake.setSingleShot(true);
  QObject::connect(&FWake, &QTimer::timeout, [this] { Tick(); });
}

TScriptRunner::~TScriptRunner() {
  CloseState();
}

TScriptRunner& TScriptRunner::Of(lua_State* L) {
  return **static_cast<TScriptRunner**>(lua_getextraspace(L));
}

bool TScriptRunner::Start(const std::string& path) {
  if (FState != rsIdle) return false;
  FName = FileName(path);
  FLua = luaL_newstate();
  if (FLua == nullptr) {
    FHost.ScriptEnded(1, FName + ": out of memory");
    return false;
  }
  // Threads made later copy the extra space: each finds the runner there.
  *static_cast<TScriptRunner**>(lua_getextraspace(FLua)) = this;
  luaL_openlibs(FLua);
  lua_getglobal(FLua, "string");
  lua_getfield(FLua, -1, "find");
  FFindRef = luaL_ref(FLua, LUA_REGISTRYINDEX);
  lua_pop(FLua, 1);
  OpenScriptApi(FLua);
  FThread = lua_newthread(FLua);
  luaL_ref(FLua, LUA_REGISTRYINDEX);  // kept for the state's life
  if (luaL_loadfile(FThread, path.c_str()) != LUA_OK) {
    const std::string error = ErrorText(FThread);
    CloseState();
    FHost.ScriptEnded(1, error);
    return false;
  }
  lua_sethook(FThread, &TScriptRunner::Hook, LUA_MASKCOUNT, kHookInstructions);
  FReceived.clear();
  FFed = false;
  FWait = wtNone;
  FStopAsked = false;
  FState = rsWaiting;
  ArmWake();
  return true;
}

void TScriptRunner::Stop(int code, const std::string& reason) {
  switch (FState) {
    case rsIdle:
      return;
    case rsInResume:
      FStopAsked = true;
      FStopCode = code;
      FStopReason = reason;
      return;
    case rsWaiting:
      Finish(code, reason);
      return;
  }
}

void TScriptRunner::Feed(const BYTE* bytes, DWORD count) {
  if (FState == rsIdle || count == 0) return;
  FReceived.append(reinterpret_cast<const char*>(bytes), count);
  if (FReceived.size() > kExpectWindow) FReceived.erase(0, FReceived.size() - kExpectWindow);
  FFed = true;
  // The match is tried from the event loop, after the tick that brought the
  // bytes: the script's calls never run inside the session's tick.
  // The wake may stand at the time-out: it comes at once instead.
  if (FState == rsWaiting && FWait == wtExpect) FWake.start(0);
}

bool TScriptRunner::Due() const {
  return static_cast<LONG>(GetTickCount() - FDeadline) >= 0;
}

void TScriptRunner::Tick() {
  if (FState != rsWaiting) return;
  switch (FWait) {
    case wtNone:
      Resume();
      break;
    case wtExpect:
      if (FFed || (FTimed && Due())) Resume();
      break;
    case wtSleep:
      if (Due()) Resume();
      break;
    case wtTransfer:
      if (!FSession.FTransfer) Resume();
      break;
    case wtExit:
      break;
  }
  if (FState == rsWaiting) ArmWake();
}

// The wait's own continuation (ScriptApi.cpp) looks again at what it waits
// for and yields once more when it is not there yet.
void TScriptRunner::Resume() {
  FState = rsInResume;
  FWait = wtNone;
  FResumedAt = SteadyNs();
  int results = 0;
  const int status = lua_resume(FThread, FLua, 0, &results);
  FState = rsWaiting;
  if (FStopAsked) {
    Finish(FStopCode, FStopReason);
    return;
  }
  switch (status) {
    case LUA_YIELD:
      lua_pop(FThread, results);
      if (FWait == wtExit) Finish(FExitCode, std::string());
      return;
    case LUA_OK:
      Finish(0, std::string());
      return;
    default:
      Finish(1, ErrorText(FThread));
      return;
  }
}

void TScriptRunner::ArmWake() {
  int wait = -1;
  switch (FWait) {
    case wtNone:
      wait = 0;
      break;
    case wtExpect:
    case wtSleep:
      if (FWait == wtExpect && (FFed || !FTimed)) {
        wait = FFed ? 0 : -1;
        break;
      }
      wait = Due() ? 0 : static_cast<int>(FDeadline - GetTickCount());
      break;
    case wtTransfer:
      wait = kTransferPollMs;
      break;
    case wtExit:
      break;
  }
  if (wait >= 0) FWake.start(wait);
}

void TScriptRunner::Finish(int code, const std::string& error) {
  CloseState();
  FHost.ScriptEnded(code, error);
}

void TScriptRunner::CloseState() {
  FWake.stop();
  if (FLua != nullptr) lua_close(FLua);
  FLua = nullptr;
  FThread = nullptr;
  FState = rsIdle;
  FWait = wtNone;
  FPatterns.clear();
  FReceived.clear();
}

// A script that computes for longer than its slice yields to the event loop
// and goes on at the next turn; a stop asked for meanwhile ends it there.
void TScriptRunner::Hook(lua_State* L, lua_Debug* ar) {
  TScriptRunner& runner = Of(L);
  if (!lua_isyieldable(L)) return;
  if (runner.FStopAsked || SteadyNs() - runner.FResumedAt > kSliceNs) lua_yield(L, 0);
}

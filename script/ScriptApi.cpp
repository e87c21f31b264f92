// The script's functions: each a few lines over the port session. The waits
// (expect, sleep, the transfers) are continuations that look at what they
// wait for and yield again until it is there; the runner resumes them.
#include "script/ScriptRunner.h"

#include "session/PortSession.h"

#include <lua.hpp>

#include <QFile>
#include <QStringList>

#include <cstring>

namespace {

TScriptRunner& Runner(lua_State* L) {
  return TScriptRunner::Of(L);
}

TComPort& Port(lua_State* L) {
  TComPort* port = Runner(L).FSession.FPort.get();
  if (port == nullptr || !port->IsOpen()) luaL_error(L, "the port is not open");
  return *port;
}

// ---------------------------------------------------------------- send, expect, sleep

int Send(lua_State* L) {
  std::size_t size = 0;
  const char* bytes = luaL_checklstring(L, 1, &size);
  Port(L);
  Runner(L).FSession.SendTyped(bytes, size);
  return 0;
}

// Tries every pattern on the text not consumed; the match that starts first
// wins (the lower index on a tie), and the text up to its end is consumed.
// Pushes the index and the match and returns true when one matched. A bad
// pattern is the script's error, at the line of its expect.
bool TryMatch(lua_State* L) {
  TScriptRunner& runner = Runner(L);
  runner.FFed = false;
  lua_Integer bestStart = 0, bestEnd = 0;
  std::size_t bestIndex = 0;
  for (std::size_t i = 0; i < runner.FPatterns.size(); ++i) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, runner.FFindRef);
    lua_pushlstring(L, runner.FReceived.data(), runner.FReceived.size());
    lua_pushlstring(L, runner.FPatterns[i].data(), runner.FPatterns[i].size());
    if (lua_pcall(L, 2, 2, 0) != LUA_OK) {
      luaL_where(L, 1);
      lua_insert(L, -2);
      lua_concat(L, 2);
      lua_error(L);
    }
    if (lua_isinteger(L, -2) && (bestIndex == 0 || lua_tointeger(L, -2) < bestStart)) {
      bestIndex = i + 1;
      bestStart = lua_tointeger(L, -2);
      bestEnd = lua_tointeger(L, -1);
    }
    lua_pop(L, 2);
  }
  if (bestIndex == 0) return false;
  lua_pushinteger(L, static_cast<lua_Integer>(bestIndex));
  lua_pushlstring(L, runner.FReceived.data() + bestStart - 1,
                  static_cast<std::size_t>(bestEnd - bestStart + 1));
  runner.FReceived.erase(0, static_cast<std::size_t>(bestEnd));
  return true;
}

int ExpectGoOn(lua_State* L, int status, lua_KContext context) {
  TScriptRunner& runner = Runner(L);
  if (TryMatch(L)) return 2;
  if (runner.FTimed && runner.Due()) {
    lua_pushnil(L);
    return 1;
  }
  runner.FWait = TScriptRunner::wtExpect;
  return lua_yieldk(L, 0, 0, ExpectGoOn);
}

// expect(pattern or {patterns}, timeout_ms): index, match; nil on time-out.
// Without a time-out it waits as long as it takes.
int Expect(lua_State* L) {
  TScriptRunner& runner = Runner(L);
  std::vector<std::string> patterns;
  if (lua_istable(L, 1)) {
    const lua_Integer count = luaL_len(L, 1);
    for (lua_Integer i = 1; i <= count; ++i) {
      lua_geti(L, 1, i);
      std::size_t size = 0;
      const char* text = lua_tolstring(L, -1, &size);
      if (text == nullptr) luaL_error(L, "expect: pattern %d is not a string", static_cast<int>(i));
      patterns.emplace_back(text, size);
      lua_pop(L, 1);
    }
    luaL_argcheck(L, !patterns.empty(), 1, "no patterns");
  } else {
    std::size_t size = 0;
    const char* text = luaL_checklstring(L, 1, &size);
    patterns.emplace_back(text, size);
  }
  runner.FPatterns = std::move(patterns);
  runner.FTimed = !lua_isnoneornil(L, 2);
  if (runner.FTimed) {
    const lua_Integer timeout = luaL_checkinteger(L, 2);
    luaL_argcheck(L, timeout >= 0, 2, "negative time-out");
    runner.FDeadline = GetTickCount() + static_cast<DWORD>(timeout);
  }
  lua_settop(L, 0);
  return ExpectGoOn(L, LUA_OK, 0);
}

int SleepGoOn(lua_State* L, int status, lua_KContext context) {
  TScriptRunner& runner = Runner(L);
  if (runner.Due()) return 0;
  runner.FWait = TScriptRunner::wtSleep;
  return lua_yieldk(L, 0, 0, SleepGoOn);
}

int Sleep(lua_State* L) {
  const lua_Integer ms = luaL_checkinteger(L, 1);
  luaL_argcheck(L, ms >= 0, 1, "negative time");
  Runner(L).FDeadline = GetTickCount() + static_cast<DWORD>(ms);
  lua_settop(L, 0);
  return SleepGoOn(L, LUA_OK, 0);
}

// ---------------------------------------------------------------- modem lines, break, line
// settings

int SetLine(lua_State* L, bool dtr) {
  luaL_checkany(L, 1);
  const bool on = lua_toboolean(L, 1) != 0;
  TComPort& port = Port(L);
  const int done =
      dtr ? (on ? port.SetDTR() : port.ClearDTR()) : (on ? port.SetRTS() : port.ClearRTS());
  Runner(L).FHost.ScriptLineChanged();
  lua_pushboolean(L, done != 0);
  return 1;
}

int Dtr(lua_State* L) {
  return SetLine(L, true);
}

int Rts(lua_State* L) {
  return SetLine(L, false);
}

int Break(lua_State* L) {
  Port(L);
  Runner(L).FSession.SendBreak();
  return 0;
}

int Modem(lua_State* L) {
  TComPort& port = Port(L);
  DWORD status = 0;
  GetCommModemStatus(port.FHandle, &status);
  lua_createtable(L, 0, 4);
  const struct {
    const char* name;
    DWORD bit;
  } lines[] = {{"dsr", MS_DSR_ON}, {"cts", MS_CTS_ON}, {"dcd", MS_RLSD_ON}, {"ri", MS_RING_ON}};
  for (const auto& line : lines) {
    lua_pushboolean(L, (status & line.bit) != 0);
    lua_setfield(L, -2, line.name);
  }
  return 1;
}

// A field of line{} as text ("8", "even", "2"), or nullptr when absent.
const char* FieldText(lua_State* L, const char* name) {
  lua_getfield(L, 1, name);
  const char* text = lua_isnil(L, -1) ? nullptr : luaL_tolstring(L, -1, nullptr);
  return text;  // both values stay on the stack until Line returns
}

// line{baud=, databits=, parity=, stopbits=, flow=}: as the Baud and Line
// menus change them. A value that is none of the choices is the script's
// error; one the device refuses gives false and why.
int Line(lua_State* L) {
  luaL_checktype(L, 1, LUA_TTABLE);
  TComPort& port = Port(L);
  TLineSettings line = port.Line();
  if (const char* text = FieldText(L, "databits")) {
    line.DataBits = DataBitsFromText(text);
    if (std::strlen(text) != 1 || line.DataBits == 0 || line.DataBits != text[0] - '0')
      luaL_error(L, "line: databits must be 5, 6, 7 or 8");
  }
  if (const char* text = FieldText(L, "parity")) {
    static const char* const kNames[] = {"none", "even", "odd", "mark", "space", nullptr};
    line.Parity = "NEOMS"[luaL_checkoption(L, -1, nullptr, kNames)];
    (void)text;
  }
  if (const char* text = FieldText(L, "stopbits")) {
    if (std::strcmp(text, "1") != 0 && std::strcmp(text, "2") != 0)
      luaL_error(L, "line: stopbits must be 1 or 2");
    line.StopBits = static_cast<BYTE>(text[0] - '0');
  }
  if (FieldText(L, "flow") != nullptr) {
    static const char* const kFlows[] = {"none", "hard", "soft", nullptr};
    const int flow = luaL_checkoption(L, -1, nullptr, kFlows);
    line.CtsFlow = flow == 1;
    line.XonXoff = flow == 2;
  }
  const char* baud = FieldText(L, "baud");
  if (baud != nullptr && (std::strlen(baud) > 7 || RateOfText(baud) == 0))
    luaL_error(L, "line: baud %s is no rate", baud);
  TScriptRunner& runner = Runner(L);
  bool done = true;
  if (baud != nullptr && runner.FSession.ChangeRate(baud) < 0) done = false;
  if (done && runner.FSession.FPort != nullptr && runner.FSession.FPort->SetLine(line) < 0)
    done = false;
  runner.FHost.ScriptLineChanged();
  lua_pushboolean(L, done);
  if (done) return 1;
  lua_pushstring(L, "the device refused the settings");
  return 2;
}

// ---------------------------------------------------------------- transfers

int TransferGoOn(lua_State* L, int status, lua_KContext context) {
  TScriptRunner& runner = Runner(L);
  if (runner.FSession.FTransfer) {
    runner.FWait = TScriptRunner::wtTransfer;
    return lua_yieldk(L, 0, 0, TransferGoOn);
  }
  lua_pushboolean(L, runner.FSession.FLastTransferDone);
  if (runner.FSession.FLastTransferDone) return 1;
  lua_pushstring(L, runner.FSession.FLastTransferReason.toLocal8Bit().constData());
  return 2;
}

// The start's result: waits for the transfer when it started, else false
// and why.
int AwaitTransfer(lua_State* L, bool started) {
  if (!started) {
    lua_pushboolean(L, false);
    lua_pushstring(L, "the port is not free for a transfer");
    return 2;
  }
  lua_settop(L, 0);
  return TransferGoOn(L, LUA_OK, 0);
}

// Lua leaves a C function by longjmp when it raises an error or yields, past
// the destructors of what the function holds: every check comes first, and
// the Qt values live in a scope that ends before the transfer is awaited.
int SendFiles(lua_State* L, TProtocol protocol, bool several) {
  const int count = several ? lua_gettop(L) : 1;
  for (int i = 1; i <= count; ++i) luaL_checkstring(L, i);
  luaL_argcheck(L, count >= 1, 1, "no file");
  Port(L);
  bool started;
  {
    QStringList files;
    for (int i = 1; i <= count; ++i) files << QFile::decodeName(lua_tostring(L, i));
    started = Runner(L).FSession.StartSend(protocol, files);
  }
  return AwaitTransfer(L, started);
}

int Receive(lua_State* L, TProtocol protocol) {
  luaL_checkstring(L, 1);
  const char* given = luaL_optstring(L, 2, "");
  if (protocol == tpXmodem && given[0] == '\0') luaL_argerror(L, 2, "XMODEM needs a file name");
  Port(L);
  bool started;
  {
    const QString folder = QFile::decodeName(lua_tostring(L, 1));
    const QString name = QFile::decodeName(given);
    started = Runner(L).FSession.StartReceive(protocol, folder, name);
  }
  return AwaitTransfer(L, started);
}

int XmodemSend(lua_State* L) {
  return SendFiles(L, tpXmodem, false);
}
int YmodemSend(lua_State* L) {
  return SendFiles(L, tpYmodem, true);
}
int ZmodemSend(lua_State* L) {
  return SendFiles(L, tpZmodem, true);
}
int XmodemReceive(lua_State* L) {
  return Receive(L, tpXmodem);
}
int YmodemReceive(lua_State* L) {
  return Receive(L, tpYmodem);
}
int ZmodemReceive(lua_State* L) {
  return Receive(L, tpZmodem);
}

// ---------------------------------------------------------------- log, exit

int Log(lua_State* L) {
  std::size_t size = 0;
  const char* text = luaL_tolstring(L, 1, &size);
  TScriptRunner& runner = Runner(L);
  if (runner.FSession.FTextLog.Running()) {
    const std::string line = "script: " + std::string(text, size) + "\n";
    SYSTEMTIME now;
    GetLocalTime(&now);
    runner.FSession.FTextLog.Write(reinterpret_cast<const BYTE*>(line.data()),
                                   static_cast<DWORD>(line.size()), now);
  }
  runner.FHost.ScriptLog(std::string(text, size));
  return 0;
}

// exit(code): the script ends with code (0 when not given).
int Exit(lua_State* L) {
  TScriptRunner& runner = Runner(L);
  runner.FExitCode = static_cast<int>(luaL_optinteger(L, 1, 0));
  runner.FWait = TScriptRunner::wtExit;
  if (!lua_isyieldable(L)) luaL_error(L, "exit: cannot end the script from here");
  return lua_yield(L, 0);
}

}  // namespace

void OpenScriptApi(lua_State* L) {
  const luaL_Reg functions[] = {
      {"send", Send},
      {"expect", Expect},
      {"sleep", Sleep},
      {"dtr", Dtr},
      {"rts", Rts},
      {"brk", Break},
      {"modem", Modem},
      {"line", Line},
      {"xmodem_send", XmodemSend},
      {"ymodem_send", YmodemSend},
      {"zmodem_send", ZmodemSend},
      {"xmodem_receive", XmodemReceive},
      {"ymodem_receive", YmodemReceive},
      {"zmodem_receive", ZmodemReceive},
      {"log", Log},
      {"exit", Exit},
      {nullptr, nullptr},
  };
  lua_pushglobaltable(L);
  luaL_setfuncs(L, functions, 0);
  // os.exit would end the whole program, window and all: it ends the script.
  lua_getfield(L, -1, "os");
  lua_pushcfunction(L, Exit);
  lua_setfield(L, -2, "exit");
  lua_pop(L, 2);
}

// What a running script tells whoever runs it (the window, or a run without
// one): a line it logs, that it changed the line settings, the rate or the
// modem lines (so the status can follow), and that it ended. Every call comes
// on the session's thread, from a resume of the script.
#pragma once

#include <string>

class TScriptHost {
 public:
  // log(text): the line for the status panel (or standard error).
  virtual void ScriptLog(const std::string& text) = 0;
  // line{}, dtr() or rts() changed what the port runs with.
  virtual void ScriptLineChanged() = 0;
  // The script is over: its exit code (0 at its end, exit(N)'s N, 1 for an
  // error) and, for an error or a stop, "file:line: message" or why. The
  // runner may be started again from here on, but not destroyed in this call.
  virtual void ScriptEnded(int code, const std::string& error) = 0;

 protected:
  ~TScriptHost() = default;
};

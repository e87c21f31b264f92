/*
 * Starts the terminal as a child on an Xvfb display of its own, focuses its window, lets it
 * settle, then reads its process counters before and after a sleep and turns the differences into
 * rates. The order matters: display, pseudo-terminal and port map come before the child, and focus
 * before the measurement. A step that fails ends the run with its reason in error, so a caller
 * must look there before using a figure.
 */
#include "idle_run.h"

#include "process_stats.h"
#include "pty_feed.h"
#include "terminal_child.h"
#include "x_server.h"

#include <cstdio>
#include <cstdlib>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// `xdotool windowfocus <window>` on the display; true when it succeeded.
bool FocusWindow(const std::string& display, const std::string& window) {
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("DISPLAY", display.c_str(), 1);
    execlp("xdotool", "xdotool", "windowfocus", window.c_str(), static_cast<char*>(nullptr));
    // Reached only when xdotool could not be started. _exit skips the exit handlers and stdio
    // buffers inherited from the parent, and the status makes FocusWindow return false.
    _exit(127);
  }
  int status = 0;
  return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

// Gives the child's window the focus; false when it did not become the
// active window within the time-out.
bool Focus(TerminalChild& child, const std::string& display, Clock::duration timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  while (Clock::now() < deadline) {
    // The child answers with its window and a flag for being active. A flag of 0 leads to a focus
    // request, a pause of 100 ms and the same question again, since the focus change arrives
    // later.
    child.Send('w');
    char window[32] = {};
    int active = 0;
    if (std::sscanf(child.Line(std::chrono::seconds(10)).c_str(), "%31s %d", window, &active) != 2)
      return false;
    if (active == 1) return true;
    if (!FocusWindow(display, window)) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

// The figures of the terminal and the X server over seconds from now.
void Measure(pid_t terminal, pid_t server, int seconds, IdleFigures* figures) {
  const long switches0 = ContextSwitches(terminal);
  const long window0 = ContextSwitches(terminal, terminal);  // its first thread
  const double cpu0 = CpuSeconds(terminal);
  const double server0 = CpuSeconds(server);
  const Clock::time_point start = Clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  // The measured time is the divisor, as a sleep can last longer than asked.
  const double time = Seconds(Clock::now() - start);
  const long switches = ContextSwitches(terminal);
  const long window = ContextSwitches(terminal, terminal);
  figures->cpuPercent = 100.0 * (CpuSeconds(terminal) - cpu0) / time;
  figures->xServerCpuPercent = 100.0 * (CpuSeconds(server) - server0) / time;
  // A negative or falling count gives no rate. The CPU figures are already stored by then.
  if (switches0 < 0 || switches < switches0 || window0 < 0 || window < window0) {
    figures->error = "the context switches could not be read";
    return;
  }
  figures->wakeups = static_cast<double>(switches - switches0) / time;
  figures->windowWakeups = static_cast<double>(window - window0) / time;
}

}  // namespace

IdleFigures RunIdle(const std::string& self, int settleSeconds, int seconds) {
  IdleFigures figures;
  // Locals are destroyed in reverse order, so the child goes before its folder, its device and the
  // display it draws on.
  XvfbServer server;
  const std::string display = server.Start();
  DevicePty device;
  const TerminalFolder folder;
  if (display.empty()) {
    figures.error = "no X server (is Xvfb installed?)";
    return figures;
  }
  if (!device.ok() || folder.path.empty()) {
    figures.error = "no pseudo-terminal or temporary folder";
    return figures;
  }
  folder.MapCom2(device.slave);
  TerminalChild child(self, folder.path, folder.capture, display);
  const std::string hello = child.Line(std::chrono::seconds(60));
  if (child.pid <= 0 || hello != "ready") {
    figures.error = "the terminal did not start on " + display + ": " + hello + folder.Log();
  } else if (!Focus(child, display, std::chrono::seconds(20))) {
    figures.error = "the window did not take the focus (is xdotool installed?)" + folder.Log();
  } else {
    std::this_thread::sleep_for(std::chrono::seconds(settleSeconds));
    Measure(child.pid, server.pid(), seconds, &figures);
  }
  return figures;
}

/*
 * Reads a process's figures from its CPU-time clock and from the text files under /proc. ProcField
 * does the parsing for the status and io files alike; the per-thread functions list the task
 * directory and read one file per thread. Threads may end between the listing and the read, so a
 * file that has vanished is an expected case.
 */
#include "process_stats.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>

#include <dirent.h>
#include <unistd.h>

double CpuSeconds(pid_t pid) {
  clockid_t clock = 0;
  timespec now{};
  if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &now) != 0) return -1;
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

namespace {

// The number after "name:" in a /proc file of "name: value" lines.
long ProcField(const std::string& path, const std::string& name) {
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    // The colon must follow at once, so a longer field name that merely starts with name is passed
    // over. std::stol skips the blanks and stops at the unit: "VmRSS:   1234 kB" gives 1234. The
    // value has to start with a number, as std::stol throws otherwise.
    if (line.compare(0, name.size(), name) == 0 && line.size() > name.size() &&
        line[name.size()] == ':')
      return std::stol(line.substr(name.size() + 1));
  }
  return -1;
}

}  // namespace

long StatusKiB(pid_t pid, const char* field) {
  return ProcField("/proc/" + std::to_string(pid) + "/status", field);
}

std::map<pid_t, ThreadReads> ReadsByThread(pid_t pid) {
  std::map<pid_t, ThreadReads> threads;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = opendir(tasks.c_str());
  if (dir == nullptr) return threads;
  while (const dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    const std::string io = tasks + "/" + entry->d_name + "/io";
    // A thread whose io file cannot be read stays in the map with -1 for both figures.
    threads[std::atoi(entry->d_name)] = {ProcField(io, "syscr"), ProcField(io, "rchar")};
  }
  closedir(dir);
  return threads;
}

namespace {

// Both kinds of switches of the thread whose status file this is; 0 for a
// thread that ended meanwhile (it has no status left).
long TaskSwitches(const std::string& status) {
  long switches = 0;
  for (const char* field : {"voluntary_ctxt_switches", "nonvoluntary_ctxt_switches"}) {
    const long n = ProcField(status, field);
    // The -1 of a missing field must not lower the sum.
    if (n > 0) switches += n;
  }
  return switches;
}

}  // namespace

long ContextSwitches(pid_t pid) {
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = opendir(tasks.c_str());
  if (dir == nullptr) return -1;
  long switches = 0;
  while (const dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    // Only threads still listed count, so a later total can be smaller than an earlier one.
    switches += TaskSwitches(tasks + "/" + entry->d_name + "/status");
  }
  closedir(dir);
  return switches;
}

long ContextSwitches(pid_t pid, pid_t tid) {
  const std::string status =
      "/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid) + "/status";
  // TaskSwitches gives 0 for an unreadable file, so the access check is what tells a thread that
  // is gone from one without switches.
  return access(status.c_str(), R_OK) == 0 ? TaskSwitches(status) : -1;
}

#include "process_stats.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>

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

long ReadCalls(pid_t pid) {
  return ProcField("/proc/" + std::to_string(pid) + "/io", "syscr");
}

// What the report reads of a process it started: CPU time of all its
// threads, resident memory, how many read calls it made, and how often its
// threads were switched to.
#pragma once

#include <sys/types.h>

#include <map>

// CPU seconds the process used so far (its CPU-time clock); -1 when it cannot
// be read.
double CpuSeconds(pid_t pid);

// A kB field of /proc/<pid>/status ("VmRSS", "VmHWM"); -1 when missing.
long StatusKiB(pid_t pid, const char* field);

// Per thread of the process: the read calls (read, readv, ...) it made so far
// and the bytes they read, from /proc/<pid>/task/<tid>/io.
struct ThreadReads {
  long calls = 0;
  long long bytes = 0;
};
std::map<pid_t, ThreadReads> ReadsByThread(pid_t pid);

// Context switches of all the process's threads so far (voluntary ones, a
// thread that slept and woke, and involuntary ones), from
// /proc/<pid>/task/<tid>/status; -1 when they cannot be read.
long ContextSwitches(pid_t pid);
// The same of one of its threads.
long ContextSwitches(pid_t pid, pid_t tid);

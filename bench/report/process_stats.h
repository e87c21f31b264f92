// What the report reads of a process it started: CPU time of all its
// threads, resident memory, and how many read calls it made.
#pragma once

#include <sys/types.h>

// CPU seconds the process used so far (its CPU-time clock); -1 when it cannot
// be read.
double CpuSeconds(pid_t pid);

// A kB field of /proc/<pid>/status ("VmRSS", "VmHWM"); -1 when missing.
long StatusKiB(pid_t pid, const char* field);

// The read calls (read, readv, ...) the process made so far, from
// /proc/<pid>/io; -1 when unreadable.
long ReadCalls(pid_t pid);

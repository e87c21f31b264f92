// The paced writer: the one loop that moves bytes to the port for whoever
// owns its output (a file being sent, a paste, a transfer session). Each step
// hands over at most a limit of bytes and no more than the output queue has
// room for, in pieces of at most kPieceSize bytes, so that no write waits
// longer than its time-out for a few bytes (645 ms for 64) and the window's
// thread never stalls; it stops at the first piece the port does not take
// whole, and what was not taken waits in its source for a later step.
//
// A step does nothing, and asks its source for nothing, when the queue has
// no room, or (asked only when it has room) when CTS is low while CTS flow
// control is on; it says which held it.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>

class TComPort;

// The most bytes handed to the port in one Write.
constexpr DWORD kPieceSize = 64;

// What waits to go out to the port.
class TOutputSource {
 public:
  virtual ~TOutputSource() = default;
  // Up to limit of the bytes waiting, in order, at *bytes; 0 when none wait
  // now. Asked once per step, before the writes.
  virtual DWORD Waiting(DWORD limit, const BYTE** bytes) = 0;
  // The port took count of the bytes Waiting gave (0 included); the rest is
  // still to go.
  virtual void Taken(DWORD count) = 0;
};

// Bytes in memory: a paste, a session's outgoing buffer. sent counts what the
// port took, from the start of bytes.
class TBufferSource final : public TOutputSource {
 public:
  TBufferSource(const std::string& bytes, std::size_t& sent) : FBytes(bytes), FSent(sent) {}
  DWORD Waiting(DWORD limit, const BYTE** bytes) override;
  void Taken(DWORD count) override { FSent += count; }

 private:
  const std::string& FBytes;
  std::size_t& FSent;
};

// What held a step back: nothing, a full output queue, or CTS low under CTS
// flow control.
enum TPaceHold : int { phNone, phQueueFull, phCts };

struct TPaceResult {
  TPaceHold hold = phNone;
  DWORD offered = 0;  // what the source gave
  DWORD taken = 0;    // what the port took of it
};

// One step from source to the open port, at most limit bytes.
TPaceResult WritePaced(TComPort& port, TOutputSource& source, DWORD limit);

// The line settings of an rfc2217 port on their way to the server's port, and
// what the server made of them. A unit of its own, without a socket: changes
// in, COM-PORT-OPTION commands out, the server's answers in.
//
// A change (a DCB) goes out as SET-BAUDRATE, SET-DATASIZE, SET-PARITY,
// SET-STOPSIZE and SET-CONTROL (no flow, XON/XOFF with fOutX or fInX,
// hardware with fOutxCtsFlow), and the caller goes on at once. The server
// answers each command with the value its port now runs (ser2net: the rate
// set, the same data size, parity, stop size and flow control); an answer is
// matched to the oldest change still waiting for that command, whatever order
// the answers come in. A change whose every answer agrees (the rate within 2 %)
// is confirmed: it is what the far port runs. An answer that disagrees, or none
// within kAnswerTime (ser2net says nothing to a value its port refuses), is a
// refusal: it is counted, and the far port is sent back to the settings last
// confirmed, unless a later change is already on its way. SET-CONTROL answers
// other than flow control (DTR, RTS, break: ser2net leaves those unanswered
// on a device without modem lines) are not waited for.
//
// Not thread-safe: the network device calls it under its lock.
#pragma once

#include <windows.h>

#include "win32/telnet_codec.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>

namespace win32 {

class ComPortChanges {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kAnswerTime{3000};

  // The settings for the next connection, kept without sending (the port is
  // not open yet, or has lost its connection).
  void Want(const DCB& dcb) { wanted_ = dcb; }
  // A change on the open port: kept as wanted and sent.
  void Change(const DCB& dcb, Clock::time_point now, TelnetCodec::Bytes* out);
  // A new connection: nothing waits and nothing is known of the far port;
  // the wanted settings (when there are any) go out.
  void Connected(Clock::time_point now, TelnetCodec::Bytes* out);

  // A message from the server; replies to the commands above are taken in,
  // others are left alone. A refusal may send the restoring change to out.
  void Answer(const TelnetCodec::ComPortMessage& message, Clock::time_point now,
              TelnetCodec::Bytes* out);
  // Changes that waited kAnswerTime for an answer count as refused.
  void Expire(Clock::time_point now, TelnetCodec::Bytes* out);
  // When the oldest change waiting runs out of time; nothing while none waits.
  std::optional<Clock::time_point> NextDeadline() const;

  // Changes sent and not yet answered in full.
  DWORD Unconfirmed() const { return static_cast<DWORD>(waiting_.size()); }
  DWORD Refusals() const { return refusals_; }
  // The confirmed settings and the last refusal, for GetCommConfirm.
  void Report(COMMCONFIRM* confirm) const;

 private:
  struct Sent {
    DCB dcb;
    bool restore = false;  // puts the far port back after a refusal
    DWORD waiting = 0;     // COMMFIELD_ bits without an answer yet
    DWORD refused = 0;     // COMMFIELD_ bits answered otherwise
    Clock::time_point deadline;
  };

  void Send(const DCB& dcb, bool restore, Clock::time_point now, TelnetCodec::Bytes* out);
  // Takes the changes answered in full off the front: each confirmed or refused.
  void Settle(Clock::time_point now, TelnetCodec::Bytes* out);

  std::optional<DCB> wanted_;
  std::optional<DCB> confirmed_;
  std::deque<Sent> waiting_;
  DWORD refusals_ = 0;
  DWORD refusedFields_ = 0;
  DCB refused_{};
};

}  // namespace win32

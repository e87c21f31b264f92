// Line settings sent to an rfc2217 server and matched with its answers. See
// comport_changes.h.
#include "win32/comport_changes.h"

#include <iterator>

namespace win32 {
namespace {

constexpr DWORD kAllFields =
    COMMFIELD_RATE | COMMFIELD_DATABITS | COMMFIELD_PARITY | COMMFIELD_STOPBITS | COMMFIELD_FLOW;

// The codes of RFC 2217 for a DCB's Parity (NOPARITY to SPACEPARITY) and
// StopBits (ONESTOPBIT, ONE5STOPBITS, TWOSTOPBITS), which ValidDcb bounds.
std::uint8_t ParityCode(BYTE parity) {
  constexpr std::uint8_t kCodes[] = {comport::kParityNone, comport::kParityOdd,
                                     comport::kParityEven, comport::kParityMark,
                                     comport::kParitySpace};
  return parity < std::size(kCodes) ? kCodes[parity] : comport::kParityNone;
}

std::uint8_t StopCode(BYTE stopBits) {
  constexpr std::uint8_t kCodes[] = {comport::kStopOne, comport::kStopOneAndHalf,
                                     comport::kStopTwo};
  return stopBits < std::size(kCodes) ? kCodes[stopBits] : comport::kStopOne;
}

std::uint8_t FlowCode(const DCB& dcb) {
  if (dcb.fOutxCtsFlow) return comport::kControlHardware;
  if (dcb.fOutX || dcb.fInX) return comport::kControlXonXoff;
  return comport::kControlNoFlow;
}

TelnetCodec::Bytes RateValue(DWORD rate) {
  return {static_cast<std::uint8_t>(rate >> 24), static_cast<std::uint8_t>(rate >> 16),
          static_cast<std::uint8_t>(rate >> 8), static_cast<std::uint8_t>(rate)};
}

// Within 2 %, as a local device's rate is checked (line_check.h).
bool RateMatches(DWORD asked, DWORD answered) {
  const std::uint64_t difference = asked > answered ? asked - answered : answered - asked;
  return difference * 50 <= asked;
}

// The field a reply answers (0: none of ours) and whether its value agrees
// with what dcb asked for.
DWORD FieldOf(const TelnetCodec::ComPortMessage& message) {
  const TelnetCodec::Bytes& value = message.value;
  switch (message.command) {
    case comport::kServerReply + comport::kSetBaudRate:
      return COMMFIELD_RATE;
    case comport::kServerReply + comport::kSetDataSize:
      return COMMFIELD_DATABITS;
    case comport::kServerReply + comport::kSetParity:
      return COMMFIELD_PARITY;
    case comport::kServerReply + comport::kSetStopSize:
      return COMMFIELD_STOPBITS;
    case comport::kServerReply + comport::kSetControl:
      // Only the flow control values answer a flow control command; the
      // others are answers about DTR, RTS and break.
      return value.size() == 1 && value[0] >= comport::kControlNoFlow &&
                     value[0] <= comport::kControlHardware
                 ? COMMFIELD_FLOW
                 : 0;
    default:
      return 0;
  }
}

bool Agrees(DWORD field, const TelnetCodec::Bytes& value, const DCB& dcb) {
  if (field == COMMFIELD_RATE) {
    if (value.size() != 4) return false;
    const DWORD rate =
        DWORD{value[0]} << 24 | DWORD{value[1]} << 16 | DWORD{value[2]} << 8 | DWORD{value[3]};
    return RateMatches(dcb.BaudRate, rate);
  }
  if (value.size() != 1) return false;
  switch (field) {
    case COMMFIELD_DATABITS:
      return value[0] == dcb.ByteSize;
    case COMMFIELD_PARITY:
      return value[0] == ParityCode(dcb.Parity);
    case COMMFIELD_STOPBITS:
      return value[0] == StopCode(dcb.StopBits);
    default:
      return value[0] == FlowCode(dcb);
  }
}

}  // namespace

void ComPortChanges::Change(const DCB& dcb, Clock::time_point now, TelnetCodec::Bytes* out) {
  wanted_ = dcb;
  Send(dcb, false, now, out);
}

void ComPortChanges::Connected(Clock::time_point now, TelnetCodec::Bytes* out) {
  waiting_.clear();
  confirmed_.reset();
  if (wanted_) Send(*wanted_, false, now, out);
}

void ComPortChanges::Send(const DCB& dcb, bool restore, Clock::time_point now,
                          TelnetCodec::Bytes* out) {
  TelnetCodec::EncodeComPort(comport::kSetBaudRate, RateValue(dcb.BaudRate), out);
  TelnetCodec::EncodeComPort(comport::kSetDataSize, {dcb.ByteSize}, out);
  TelnetCodec::EncodeComPort(comport::kSetParity, {ParityCode(dcb.Parity)}, out);
  TelnetCodec::EncodeComPort(comport::kSetStopSize, {StopCode(dcb.StopBits)}, out);
  TelnetCodec::EncodeComPort(comport::kSetControl, {FlowCode(dcb)}, out);
  Sent sent;
  sent.dcb = dcb;
  sent.restore = restore;
  sent.waiting = kAllFields;
  sent.deadline = now + kAnswerTime;
  waiting_.push_back(sent);
}

void ComPortChanges::Answer(const TelnetCodec::ComPortMessage& message, Clock::time_point now,
                            TelnetCodec::Bytes* out) {
  const DWORD field = FieldOf(message);
  if (field == 0) return;
  for (Sent& sent : waiting_) {
    if ((sent.waiting & field) == 0) continue;
    sent.waiting &= ~field;
    if (!Agrees(field, message.value, sent.dcb)) sent.refused |= field;
    break;
  }
  Settle(now, out);
}

void ComPortChanges::Expire(Clock::time_point now, TelnetCodec::Bytes* out) {
  for (Sent& sent : waiting_) {
    if (sent.deadline > now) break;
    sent.refused |= sent.waiting;
    sent.waiting = 0;
  }
  Settle(now, out);
}

std::optional<ComPortChanges::Clock::time_point> ComPortChanges::NextDeadline() const {
  if (waiting_.empty()) return std::nullopt;
  return waiting_.front().deadline;
}

void ComPortChanges::Settle(Clock::time_point now, TelnetCodec::Bytes* out) {
  while (!waiting_.empty() && waiting_.front().waiting == 0) {
    const Sent done = waiting_.front();
    waiting_.pop_front();
    if (done.refused == 0) {
      confirmed_ = done.dcb;
      continue;
    }
    ++refusals_;
    refusedFields_ = done.refused;
    refused_ = done.dcb;
    // The far port may run part of the change: it goes back to what it ran,
    // unless a later change sets it anyway. A restore refused in turn is not
    // tried again.
    if (done.restore || !waiting_.empty() || !confirmed_) continue;
    wanted_ = confirmed_;
    Send(*confirmed_, true, now, out);
  }
}

void ComPortChanges::Report(COMMCONFIRM* confirm) const {
  *confirm = COMMCONFIRM{};
  confirm->Known = confirmed_ ? TRUE : FALSE;
  if (confirmed_) confirm->Confirmed = *confirmed_;
  confirm->Refusals = refusals_;
  confirm->RefusedFields = refusedFields_;
  confirm->Refused = refused_;
}

}  // namespace win32

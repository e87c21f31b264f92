// The telnet layer of a network serial port: option negotiation, IAC
// doubling and the COM-PORT-OPTION (44) subnegotiations that carry a serial
// port's settings, line controls and modem-state notifications. A unit of its
// own, without a socket: bytes in, data bytes and replies out.
//
// The client asks for BINARY both ways and SUPPRESS-GO-AHEAD both ways, and
// offers COM-PORT-OPTION (WILL 44); the server accepts with DO 44. Other
// options the server offers or asks for are refused once per request, so a
// peer that repeats itself gets one answer per request and no loop. Within
// data and subnegotiations a 0xFF byte travels as IAC IAC, so every byte
// value passes unchanged.
//
// Decode keeps its state between calls: a sequence may span reads. A
// subnegotiation longer than kMaxSubnegotiation keeps its first bytes and is
// still ended by IAC SE; an IAC followed by a byte that is no command is
// dropped with that byte. A subnegotiation that is not well formed (an IAC in
// it followed by neither IAC nor SE, or a COM-PORT-OPTION one without its
// command or too long to hold) is dropped and remembered (Broken): a server
// that answers the negotiation so is not waited for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace win32 {

namespace telnet {
constexpr std::uint8_t kSe = 240;
constexpr std::uint8_t kNop = 241;
constexpr std::uint8_t kSb = 250;
constexpr std::uint8_t kWill = 251;
constexpr std::uint8_t kWont = 252;
constexpr std::uint8_t kDo = 253;
constexpr std::uint8_t kDont = 254;
constexpr std::uint8_t kIac = 255;

constexpr std::uint8_t kBinary = 0;
constexpr std::uint8_t kEcho = 1;
constexpr std::uint8_t kSuppressGoAhead = 3;
constexpr std::uint8_t kComPort = 44;
}  // namespace telnet

// The client's COM-PORT-OPTION commands; the server answers each with the
// same number plus kServerReply.
namespace comport {
constexpr std::uint8_t kSetBaudRate = 1;  // 4 bytes, network order; 0 asks
constexpr std::uint8_t kSetDataSize = 2;  // 5..8; 0 asks
constexpr std::uint8_t kSetParity = 3;    // see kParity*
constexpr std::uint8_t kSetStopSize = 4;  // 1 one, 2 two, 3 one and a half
constexpr std::uint8_t kSetControl = 5;   // see kControl*
constexpr std::uint8_t kNotifyLineState = 6;
constexpr std::uint8_t kNotifyModemState = 7;  // one byte, kModem* bits
constexpr std::uint8_t kFlowSuspend = 8;       // from the server: it cannot take more
constexpr std::uint8_t kFlowResume = 9;
constexpr std::uint8_t kSetModemStateMask = 11;
constexpr std::uint8_t kPurgeData = 12;
constexpr std::uint8_t kServerReply = 100;

constexpr std::uint8_t kParityNone = 1;
constexpr std::uint8_t kParityOdd = 2;
constexpr std::uint8_t kParityEven = 3;
constexpr std::uint8_t kParityMark = 4;
constexpr std::uint8_t kParitySpace = 5;

constexpr std::uint8_t kStopOne = 1;
constexpr std::uint8_t kStopTwo = 2;
constexpr std::uint8_t kStopOneAndHalf = 3;

constexpr std::uint8_t kControlNoFlow = 1;
constexpr std::uint8_t kControlXonXoff = 2;
constexpr std::uint8_t kControlHardware = 3;
constexpr std::uint8_t kControlBreakOn = 5;
constexpr std::uint8_t kControlBreakOff = 6;
constexpr std::uint8_t kControlDtrOn = 8;
constexpr std::uint8_t kControlDtrOff = 9;
constexpr std::uint8_t kControlRtsOn = 11;
constexpr std::uint8_t kControlRtsOff = 12;

constexpr std::uint8_t kModemCts = 0x10;
constexpr std::uint8_t kModemDsr = 0x20;
constexpr std::uint8_t kModemRing = 0x40;
constexpr std::uint8_t kModemCd = 0x80;
}  // namespace comport

class TelnetCodec {
 public:
  using Bytes = std::vector<std::uint8_t>;

  // A COM-PORT-OPTION subnegotiation from the server: its command byte (a
  // reply is the client's command + 100) and its value, IAC IAC undone.
  struct ComPortMessage {
    std::uint8_t command = 0;
    Bytes value;
  };

  static constexpr std::size_t kMaxSubnegotiation = 64;

  // The client's opening requests, appended to out.
  void Start(Bytes* out);

  // Decodes n received bytes. The data bytes among them go to data (which
  // must hold n bytes); their count is returned. Negotiation answers are
  // appended to replies, COM-PORT-OPTION messages to messages.
  std::size_t Decode(const std::uint8_t* in, std::size_t n, std::uint8_t* data, Bytes* replies,
                     std::vector<ComPortMessage>* messages);

  // Appends n data bytes to out with every 0xFF doubled.
  static void EncodeData(const std::uint8_t* in, std::size_t n, Bytes* out);
  // Appends IAC SB 44 command value IAC SE, the value's 0xFF doubled.
  static void EncodeComPort(std::uint8_t command, const Bytes& value, Bytes* out);

  // The server accepted COM-PORT-OPTION (DO 44), or refused it (DONT 44).
  bool ComPortAccepted() const { return local_[kComPortIndex] == State::kYes; }
  bool ComPortRefused() const { return comPortRefused_; }
  // A subnegotiation that was not well formed came since the start.
  bool Broken() const { return broken_; }

 private:
  enum class State : std::uint8_t { kNo, kWanted, kYes };
  enum class Parse : std::uint8_t { kData, kIac, kOption, kSub, kSubIac };

  // The options this side keeps state for, by index.
  static constexpr int kBinaryIndex = 0;
  static constexpr int kSgaIndex = 1;
  static constexpr int kComPortIndex = 2;
  static constexpr int kOptionCount = 3;
  static int IndexOf(std::uint8_t option);

  void AddSubByte(std::uint8_t byte);
  void OnOption(std::uint8_t verb, std::uint8_t option, Bytes* replies);
  void EndSubnegotiation(std::vector<ComPortMessage>* messages);

  Parse parse_ = Parse::kData;
  std::uint8_t verb_ = 0;
  Bytes sub_;
  bool subOverflow_ = false;
  // What this side does (WILL) and what the server does (its WILL), per option.
  State local_[kOptionCount] = {};
  State remote_[kOptionCount] = {};
  bool comPortRefused_ = false;
  bool broken_ = false;
};

}  // namespace win32

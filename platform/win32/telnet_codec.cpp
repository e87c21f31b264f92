// Telnet negotiation and COM-PORT-OPTION framing. See telnet_codec.h.
#include "win32/telnet_codec.h"

namespace win32 {

using namespace telnet;

int TelnetCodec::IndexOf(std::uint8_t option) {
  switch (option) {
    case kBinary:
      return kBinaryIndex;
    case kSuppressGoAhead:
      return kSgaIndex;
    case kComPort:
      return kComPortIndex;
    default:
      return -1;
  }
}

void TelnetCodec::Start(Bytes* out) {
  const std::uint8_t requests[][2] = {{kWill, kBinary},
                                      {kDo, kBinary},
                                      {kWill, kSuppressGoAhead},
                                      {kDo, kSuppressGoAhead},
                                      {kWill, kComPort}};
  for (const auto& request : requests) {
    out->insert(out->end(), {kIac, request[0], request[1]});
    const int index = IndexOf(request[1]);
    State& state = request[0] == kWill ? local_[index] : remote_[index];
    if (state == State::kNo) state = State::kWanted;
  }
}

std::size_t TelnetCodec::Decode(const std::uint8_t* in, std::size_t n, std::uint8_t* data,
                                Bytes* replies, std::vector<ComPortMessage>* messages) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t byte = in[i];
    switch (parse_) {
      case Parse::kData:  // a data byte, or the start of a command
        if (byte == kIac) {
          parse_ = Parse::kIac;
        } else {
          data[count++] = byte;
        }
        break;
      case Parse::kIac:  // the byte after IAC
        if (byte == kIac) {
          data[count++] = kIac;
          parse_ = Parse::kData;
        } else if (byte >= kWill) {
          verb_ = byte;
          parse_ = Parse::kOption;
        } else if (byte == kSb) {
          sub_.clear();
          subOverflow_ = false;
          parse_ = Parse::kSub;
        } else {
          parse_ = Parse::kData;  // NOP, GA and the like: nothing to do
        }
        break;
      case Parse::kOption:  // after WILL, WONT, DO or DONT: the option
        OnOption(verb_, byte, replies);
        parse_ = Parse::kData;
        break;
      case Parse::kSub:  // subnegotiation bytes up to IAC SE
        if (byte == kIac) {
          parse_ = Parse::kSubIac;
        } else {
          AddSubByte(byte);
        }
        break;
      case Parse::kSubIac:  // IAC within a subnegotiation
        if (byte == kIac) {
          AddSubByte(kIac);
          parse_ = Parse::kSub;
        } else if (byte == kSe) {
          EndSubnegotiation(messages);
          parse_ = Parse::kData;
        } else {
          // Not allowed here: the subnegotiation is dropped and the byte is
          // read as the command it would be after IAC.
          broken_ = true;
          parse_ = Parse::kIac;
          --i;
        }
        break;
    }
  }
  return count;
}

void TelnetCodec::AddSubByte(std::uint8_t byte) {
  if (sub_.size() < kMaxSubnegotiation) {
    sub_.push_back(byte);
  } else {
    subOverflow_ = true;
  }
}

void TelnetCodec::OnOption(std::uint8_t verb, std::uint8_t option, Bytes* replies) {
  const int index = IndexOf(option);
  // BINARY and SUPPRESS-GO-AHEAD both ways; COM-PORT-OPTION only on this side.
  const bool weMay = index >= 0;
  const bool theyMay = index == kBinaryIndex || index == kSgaIndex;
  auto reply = [&](std::uint8_t answer) {
    replies->insert(replies->end(), {kIac, answer, option});
  };
  switch (verb) {
    case kDo:  // the server asks this side to do the option
      if (!weMay) {
        reply(kWont);
      } else if (local_[index] != State::kYes) {
        if (local_[index] == State::kNo) reply(kWill);
        local_[index] = State::kYes;
      }
      break;
    case kDont:  // the server asks this side not to, or refuses its offer
      if (weMay) {
        if (local_[index] == State::kYes) reply(kWont);
        if (index == kComPortIndex) comPortRefused_ = true;
        local_[index] = State::kNo;
      }
      break;
    case kWill:  // the server offers the option
      if (!theyMay) {
        reply(kDont);
      } else if (remote_[index] != State::kYes) {
        if (remote_[index] == State::kNo) reply(kDo);
        remote_[index] = State::kYes;
      }
      break;
    case kWont:  // the server will not, or stops
      if (theyMay) {
        if (remote_[index] == State::kYes) reply(kDont);
        remote_[index] = State::kNo;
      }
      break;
  }
}

void TelnetCodec::EndSubnegotiation(std::vector<ComPortMessage>* messages) {
  if (sub_.empty() || sub_[0] != kComPort) return;
  if (subOverflow_ || sub_.size() < 2) {
    broken_ = true;
    return;
  }
  ComPortMessage message;
  message.command = sub_[1];
  message.value.assign(sub_.begin() + 2, sub_.end());
  messages->push_back(std::move(message));
}

void TelnetCodec::EncodeData(const std::uint8_t* in, std::size_t n, Bytes* out) {
  out->reserve(out->size() + n);
  for (std::size_t i = 0; i < n; ++i) {
    out->push_back(in[i]);
    if (in[i] == kIac) out->push_back(kIac);
  }
}

void TelnetCodec::EncodeComPort(std::uint8_t command, const Bytes& value, Bytes* out) {
  out->insert(out->end(), {kIac, kSb, kComPort, command});
  EncodeData(value.data(), value.size(), out);
  out->insert(out->end(), {kIac, kSe});
}

}  // namespace win32

// ZFILE headers found in what goes to rz, their names decided before rz sees
// them: one state per part of a header, one case per state.
#include "transfer/ZmodemFileFilter.h"

#include "transfer/XYModemBlock.h"

#include <array>
#include <cstdio>

namespace {

constexpr BYTE ZPAD = '*';
constexpr BYTE ZDLE = 0x18;
constexpr BYTE ZBIN = 'A';
constexpr BYTE ZHEX = 'B';
constexpr BYTE ZBIN32 = 'C';
constexpr BYTE ZFILE = 4;
constexpr BYTE ZCRCE = 'h';
constexpr BYTE ZCRCW = 'k';
constexpr BYTE ZRUB0 = 'l';
constexpr BYTE ZRUB1 = 'm';

// A header: type and four flag bytes, then its check.
constexpr std::size_t kHeaderFields = 5;
// The most a receiver takes in one subpacket.
constexpr std::size_t kMaxSubpacket = 1024;

// XON and XOFF, with or without the 8th bit: a receiver skips them.
bool IsFlowControl(BYTE byte) {
  const BYTE low = byte & 0x7F;
  return low == 0x11 || low == 0x13;
}

int HexValue(BYTE digit) {
  if (digit >= '0' && digit <= '9') return digit - '0';
  if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
  return -1;
}

constexpr std::array<std::uint32_t, 256> MakeCrc32Table() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t byte = 0; byte < 256; ++byte) {
    std::uint32_t crc = byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) != 0 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    table[byte] = crc;
  }
  return table;
}

constexpr std::array<std::uint32_t, 256> kCrc32Table = MakeCrc32Table();

// The check of bytes as it goes on the line after them: CRC-16 high byte
// first, CRC-32 low byte first.
std::vector<BYTE> CheckOf(const std::vector<BYTE>& bytes, bool crc32) {
  if (crc32) {
    const std::uint32_t crc = TZmodemFileFilter::Crc32(bytes.data(), bytes.size());
    return {static_cast<BYTE>(crc), static_cast<BYTE>(crc >> 8), static_cast<BYTE>(crc >> 16),
            static_cast<BYTE>(crc >> 24)};
  }
  const std::uint16_t crc = xymodem::Crc16(bytes.data(), bytes.size());
  return {static_cast<BYTE>(crc >> 8), static_cast<BYTE>(crc)};
}

// Appends a byte as ZMODEM escapes it: every control byte (8th bit or not)
// and DEL behind ZDLE, so nothing in it can be taken for flow control.
void AppendEscaped(BYTE byte, std::vector<BYTE>* out) {
  if (byte == 0x7F || byte == 0xFF) {
    out->insert(out->end(), {ZDLE, byte == 0x7F ? ZRUB0 : ZRUB1});
  } else if ((byte & 0x60) == 0) {
    out->insert(out->end(), {ZDLE, static_cast<BYTE>(byte ^ 0x40)});
  } else {
    out->push_back(byte);
  }
}

// The digits at text up to a blank or the end, when there are any and they
// are all digits of the base; else empty.
std::string NumberField(const std::string& text, std::size_t* at, int base) {
  while (*at < text.size() && text[*at] == ' ') ++*at;
  const std::size_t start = *at;
  while (*at < text.size() && text[*at] != ' ') ++*at;
  const std::string field = text.substr(start, *at - start);
  for (char c : field)
    if (c < '0' || c > (base == 8 ? '7' : '9')) return std::string();
  return field;
}

}  // namespace

std::uint32_t TZmodemFileFilter::Crc32(const BYTE* bytes, std::size_t count) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < count; ++i) crc = (crc >> 8) ^ kCrc32Table[(crc ^ bytes[i]) & 0xFF];
  return ~crc;
}

void TZmodemFileFilter::Feed(const BYTE* bytes, std::size_t count, std::vector<BYTE>* out) {
  for (std::size_t i = 0; i < count && FState != fsRefused; ++i) Step(bytes[i], out);
}

// One byte of an escaped field: a byte of it, nothing (ZDLE, flow control),
// a subpacket's end (ZCRCE to ZCRCW, in *value), or a byte no sender writes
// there.
TZmodemFileFilter::TDecoded TZmodemFileFilter::Unescape(BYTE byte, BYTE* value) {
  if (IsFlowControl(byte)) return dSkip;
  if (!FEscaped) {
    if (byte == ZDLE) {
      FEscaped = true;
      return dSkip;
    }
    *value = byte;
    return dByte;
  }
  FEscaped = false;
  *value = byte;
  if (byte >= ZCRCE && byte <= ZCRCW) return dEnd;
  if (byte == ZRUB0 || byte == ZRUB1) {
    *value = byte == ZRUB0 ? 0x7F : 0xFF;
    return dByte;
  }
  if ((byte & 0x60) != 0x40) return dBad;
  *value = byte ^ 0x40;
  return dByte;
}

void TZmodemFileFilter::Step(BYTE byte, std::vector<BYTE>* out) {
  BYTE value = 0;
  switch (FState) {
    case fsPass:  // a header starts with ZPAD; anything else goes on
      if ((byte & 0x7F) == ZPAD) {
        FHeld.assign(1, byte);
        FState = fsPad;
      } else {
        out->push_back(byte);
      }
      return;
    case fsPad:  // more ZPAD, then ZDLE
      if (IsFlowControl(byte) || (byte & 0x7F) == ZPAD || (byte & 0x7F) == ZDLE) {
        FHeld.push_back(byte);
        if ((byte & 0x7F) == ZDLE) FState = fsFormat;
        return;
      }
      break;
    case fsFormat: {  // binary with CRC-16 or CRC-32, or hex
      const BYTE format = byte & 0x7F;
      if (IsFlowControl(byte)) {
        FHeld.push_back(byte);
        return;
      }
      if (format == ZBIN || format == ZBIN32 || format == ZHEX) {
        FHeld.push_back(byte);
        FCrc32 = format == ZBIN32;
        FHex = format == ZHEX;
        FFields.clear();
        FEscaped = false;
        FHexDigit = -1;
        FState = FHex ? fsHex : fsBinary;
        return;
      }
      break;
    }
    case fsBinary:  // type, flags and check, escaped
      FHeld.push_back(byte);
      switch (Unescape(byte, &value)) {
        case dByte:
          FFields.push_back(value);
          if (FFields.size() == kHeaderFields + (FCrc32 ? 4 : 2)) HeaderDone(out);
          return;
        case dSkip:
          return;
        default:  // not a header: the receiver refuses it as well
          Release(out);
          return;
      }
    case fsHex: {  // type, flags and check as two lower-case digits each
      FHeld.push_back(byte);
      if (IsFlowControl(byte)) return;
      const int digit = HexValue(byte & 0x7F);
      if (digit < 0) {
        Release(out);
        return;
      }
      if (FHexDigit < 0) {
        FHexDigit = digit;
        return;
      }
      FFields.push_back(static_cast<BYTE>(FHexDigit << 4 | digit));
      FHexDigit = -1;
      if (FFields.size() == kHeaderFields + 2) HeaderDone(out);
      return;
    }
    case fsHexEnd:  // a receiver reads one byte after a hex header, two when it is CR
      if (FHexSkip++ == 0 && (byte & 0x7F) == '\r') return;
      FState = fsSubpacket;
      return;
    case fsSubpacket:  // the file's name and size, escaped, then end and check
      switch (Unescape(byte, &value)) {
        case dSkip:
          return;
        case dEnd:
          if (FFrameEnd == 0) {
            FFrameEnd = value;
            FFields.clear();  // now the check's bytes
            return;
          }
          break;
        case dByte:
          if (FFrameEnd != 0) {
            FFields.push_back(value);
            if (FFields.size() == (FCrc32 ? 4u : 2u)) SubpacketDone(out);
            return;
          }
          if (FData.size() < kMaxSubpacket) {
            FData.push_back(value);
            return;
          }
          break;
        case dBad:
          break;
      }
      // Not a subpacket a sender writes: the receiver gets one it refuses,
      // and the byte is looked at again as the start of what follows.
      FFrameEnd = 0;
      FData.clear();
      SubpacketDone(out);
      Step(byte, out);
      return;
    case fsRefused:
      return;
  }
  // Not a header after all: what was held goes on, and the byte is looked
  // at again.
  Release(out);
  Step(byte, out);
}

void TZmodemFileFilter::HeaderDone(std::vector<BYTE>* out) {
  const std::vector<BYTE> fields(FFields.begin(), FFields.begin() + kHeaderFields);
  const std::vector<BYTE> check(FFields.begin() + kHeaderFields, FFields.end());
  if (fields[0] != ZFILE || CheckOf(fields, FCrc32) != check) {
    Release(out);
    return;
  }
  // A ZFILE header: held until its subpacket is known.
  FData.clear();
  FFrameEnd = 0;
  FEscaped = false;
  FHexSkip = 0;
  FState = FHex ? fsHexEnd : fsSubpacket;
}

void TZmodemFileFilter::SubpacketDone(std::vector<BYTE>* out) {
  std::vector<BYTE> checked = FData;
  checked.push_back(FFrameEnd);
  const bool intact = FFrameEnd != 0 && CheckOf(checked, FCrc32) == FFields;
  FState = fsPass;
  FEscaped = false;
  if (!intact) {
    SendSubpacket(std::string(), out);
    return;
  }
  // The name up to its NUL; after it the size in decimal and the time of the
  // last change in octal, then fields rz is not given.
  const std::string text(FData.begin(), FData.end());
  const std::size_t nul = text.find('\0');
  TOffer offer;
  offer.name = text.substr(0, nul);
  const std::string info = nul == std::string::npos ? std::string() : text.substr(nul + 1);
  std::size_t at = 0;
  const std::string size = NumberField(info, &at, 10);
  const std::string time = size.empty() ? std::string() : NumberField(info, &at, 8);
  offer.sizeKnown = !size.empty() && size.size() <= 19;
  offer.size = offer.sizeKnown ? std::stoull(size) : 0;
  const std::string name = FDecide(offer);
  if (name.empty()) {
    FRefused = true;
    FState = fsRefused;
    FHeld.clear();
    return;
  }
  std::string chosen = name + '\0';
  if (offer.sizeKnown) chosen += time.empty() ? size : size + ' ' + time;
  chosen += '\0';
  SendSubpacket(chosen, out);
}

// The held header, then a subpacket of ours: the given name and fields, or,
// for none, an empty one with a check that does not match, which the
// receiver refuses.
void TZmodemFileFilter::SendSubpacket(const std::string& info, std::vector<BYTE>* out) {
  out->insert(out->end(), FHeld.begin(), FHeld.end());
  FHeld.clear();
  // The receiver skips what follows a hex header up to its line end.
  if (FHex) out->insert(out->end(), {'\r', '\n'});
  std::vector<BYTE> checked(info.begin(), info.end());
  for (BYTE byte : checked) AppendEscaped(byte, out);
  checked.push_back(ZCRCW);
  std::vector<BYTE> check = CheckOf(checked, FCrc32);
  if (info.empty()) check[0] ^= 0xFF;
  out->insert(out->end(), {ZDLE, ZCRCW});
  for (BYTE byte : check) AppendEscaped(byte, out);
}

void TZmodemFileFilter::Release(std::vector<BYTE>* out) {
  out->insert(out->end(), FHeld.begin(), FHeld.end());
  FHeld.clear();
  FState = fsPass;
  FEscaped = false;
}

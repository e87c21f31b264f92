// XMODEM and YMODEM blocks: building them and checking them.
#include "transfer/XYModemBlock.h"

#include <algorithm>
#include <array>

namespace xymodem {
namespace {

// The CRC of each byte value, shifted through the polynomial once at start.
constexpr std::array<std::uint16_t, 256> MakeCrcTable() {
  std::array<std::uint16_t, 256> table{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    std::uint16_t crc = static_cast<std::uint16_t>(byte << 8);
    // Each pass handles one bit, top bit first; for byte 1 the set bit reaches 0x8000 after seven
    // shifts, so the eighth folds in the polynomial and the entry is 0x1021.
    for (int bit = 0; bit < 8; ++bit)
      crc = static_cast<std::uint16_t>((crc & 0x8000) != 0 ? (crc << 1) ^ 0x1021 : crc << 1);
    table[byte] = crc;
  }
  return table;
}

constexpr std::array<std::uint16_t, 256> kCrcTable = MakeCrcTable();

}  // namespace

// Works a byte at a time: the CRC's high byte XORed with the next data byte picks the table entry.
// No bytes give 0.
std::uint16_t Crc16(const BYTE* bytes, std::size_t count) {
  std::uint16_t crc = 0;
  for (std::size_t i = 0; i < count; ++i)
    crc = static_cast<std::uint16_t>((crc << 8) ^ kCrcTable[((crc >> 8) ^ bytes[i]) & 0xFF]);
  return crc;
}

BYTE Checksum(const BYTE* bytes, std::size_t count) {
  unsigned sum = 0;
  for (std::size_t i = 0; i < count; ++i) sum += bytes[i];
  return static_cast<BYTE>(sum);
}

void AppendBlock(std::vector<BYTE>* frame, BYTE number, const BYTE* data, std::size_t count,
                 bool crc, BYTE pad) {
  // The cap keeps size - count below from wrapping; bytes past 1024 are left out.
  count = std::min(count, kLongBlock);
  const std::size_t size = count <= kShortBlock ? kShortBlock : kLongBlock;
  frame->push_back(size == kShortBlock ? SOH : STX);
  frame->push_back(number);
  frame->push_back(static_cast<BYTE>(~number));
  // An offset, not a pointer, since the inserts may reallocate the frame.
  const std::size_t start = frame->size();
  frame->insert(frame->end(), data, data + count);
  frame->insert(frame->end(), size - count, pad);
  const BYTE* block = frame->data() + start;
  // The check covers data and padding, not the three bytes before them.
  if (crc) {
    const std::uint16_t check = Crc16(block, size);
    frame->push_back(static_cast<BYTE>(check >> 8));
    frame->push_back(static_cast<BYTE>(check));
  } else {
    frame->push_back(Checksum(block, size));
  }
}

// The caller must supply all BlockBody(dataSize, crc) bytes, as no length is checked here.
bool BodyIntact(const BYTE* body, std::size_t dataSize, bool crc) {
  // Number 5 needs 0xFA: together 0xFF.
  if (static_cast<BYTE>(body[0] + body[1]) != 0xFF) return false;
  const BYTE* data = body + 2;
  const BYTE* check = data + dataSize;
  if (!crc) return Checksum(data, dataSize) == check[0];
  const std::uint16_t expected = Crc16(data, dataSize);
  return check[0] == static_cast<BYTE>(expected >> 8) && check[1] == static_cast<BYTE>(expected);
}

}  // namespace xymodem

// XMODEM and YMODEM framing: the control bytes, the CRC-16 and the checksum,
// and one block as it goes on the line:
//
//   SOH (128 data bytes) or STX (1024), block number, its complement, the
//   data, then CRC-16 (high byte first) or the 8-bit checksum.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace xymodem {

constexpr BYTE SOH = 0x01;
constexpr BYTE STX = 0x02;
constexpr BYTE EOT = 0x04;
constexpr BYTE ACK = 0x06;
constexpr BYTE NAK = 0x15;
constexpr BYTE CAN = 0x18;
constexpr BYTE CRC_START = 'C';  // a receiver's request for blocks with CRC-16
constexpr BYTE PAD = 0x1A;       // fills the last block of a file

constexpr std::size_t kShortBlock = 128;
constexpr std::size_t kLongBlock = 1024;

// CRC-16 with polynomial 0x1021, start value 0, as XMODEM checks blocks.
std::uint16_t Crc16(const BYTE* bytes, std::size_t count);
// The low byte of the sum of the bytes.
BYTE Checksum(const BYTE* bytes, std::size_t count);

// Appends block number `number` to frame: SOH for up to 128 data bytes, STX
// for more (up to 1024), the data padded with pad to the block's size.
void AppendBlock(std::vector<BYTE>* frame, BYTE number, const BYTE* data, std::size_t count,
                 bool crc, BYTE pad = PAD);

// The bytes that follow the SOH or STX of a block: number, complement, data
// and check.
constexpr std::size_t BlockBody(std::size_t dataSize, bool crc) {
  return 2 + dataSize + (crc ? 2 : 1);
}

// Whether a block's body (as BlockBody counts it) has a number matching its
// complement and a check matching its data.
bool BodyIntact(const BYTE* body, std::size_t dataSize, bool crc);

// The far end's stop: two CAN in a row where a control byte is expected (one
// alone may be noise).
class TCancelWatch {
 public:
  // Counts byte; true once it makes the second CAN in a row.
  bool Stops(BYTE byte) {
    FCans = byte == CAN ? FCans + 1 : 0;
    return FCans >= 2;
  }

 private:
  int FCans = 0;
};

}  // namespace xymodem

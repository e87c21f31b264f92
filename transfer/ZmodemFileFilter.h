// What a ZMODEM sender sends on its way to rz, with the name of every file
// decided here before rz sees it. rz acts on a file's header (ZFILE and the
// data subpacket after it: the name, then the size and more) the moment it
// reads it: an absolute or parent path makes it skip the file or stop without
// a word to the sender. So each ZFILE's subpacket is held until it is whole,
// its name is shown to Decide, and rz gets in its place one that names the
// file as Decide chose (a plain name of the terminal's, in rz's staging
// folder) with only the size and the time of the file kept. Everything else
// passes unchanged and at once.
//
// Headers are found as a ZMODEM receiver finds them: ZPAD (its 8th bit
// ignored), more ZPADs, ZDLE, then 'A' (binary, CRC-16), 'C' (binary,
// CRC-32) or 'B' (hex), with XON and XOFF skipped in between; ZDLE escapes
// undone, XON and XOFF skipped inside. A ZFILE header with a good check is
// always followed, towards rz, by a subpacket made here: the chosen name's,
// or, when the one that came cannot be read (a bad check, too long, cut by a
// CAN), one with a bad check, which rz refuses, asking the sender again. So
// no name but a chosen one ever reaches rz.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TZmodemFileFilter {
 public:
  // A file the sender offers: the name as sent (up to its NUL) and its size.
  struct TOffer {
    std::string name;
    std::uint64_t size = 0;
    bool sizeKnown = false;
  };
  // The name rz is to write the file under, or empty to refuse it: the
  // filter then passes nothing more.
  using TDecide = std::function<std::string(const TOffer&)>;

  explicit TZmodemFileFilter(TDecide decide) : FDecide(std::move(decide)) {}

  // Appends to out what rz is to get of count received bytes; a header's
  // bytes wait inside until it is known what it is.
  void Feed(const BYTE* bytes, std::size_t count, std::vector<BYTE>* out);
  bool Refused() const { return FRefused; }

  // The CRC-32 of ZMODEM (that of zlib and Ethernet).
  static std::uint32_t Crc32(const BYTE* bytes, std::size_t count);

 private:
  enum TState {
    fsPass,       // between headers: bytes go on at once
    fsPad,        // ZPAD seen: more ZPAD, or ZDLE
    fsFormat,     // ZPAD ZDLE seen: the header's format
    fsBinary,     // a binary header's type, flags and check
    fsHex,        // a hex header's digits
    fsHexEnd,     // after a hex header: the CR (and LF) a receiver skips
    fsSubpacket,  // the data subpacket of a ZFILE header
    fsRefused,    // a file was refused: nothing more goes on
  };
  // What one byte of an escaped field gives.
  enum TDecoded { dByte, dSkip, dEnd, dBad };

  void Step(BYTE byte, std::vector<BYTE>* out);
  TDecoded Unescape(BYTE byte, BYTE* value);
  void HeaderDone(std::vector<BYTE>* out);
  void SubpacketDone(std::vector<BYTE>* out);
  void SendSubpacket(const std::string& info, std::vector<BYTE>* out);
  void Release(std::vector<BYTE>* out);

  TDecide FDecide;
  TState FState = fsPass;
  std::vector<BYTE> FHeld;    // the bytes of the header in hand, as they came
  std::vector<BYTE> FFields;  // its decoded bytes: type, flags, check
  bool FCrc32 = false;        // the header's format, which the subpacket's check follows
  bool FHex = false;
  bool FEscaped = false;    // ZDLE seen inside a field
  int FHexDigit = -1;       // the first digit of a hex byte, -1 for none
  int FHexSkip = 0;         // bytes after a hex header still skipped
  std::vector<BYTE> FData;  // the subpacket's decoded bytes
  BYTE FFrameEnd = 0;       // its end (ZCRCW ...), 0 before it
  bool FRefused = false;
};

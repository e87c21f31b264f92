// libFuzzer target: arbitrary bytes from a server through the telnet decoder,
// in pieces whose size the first byte picks, after the client's opening
// requests. Every call must yield at most as many data bytes as it was given;
// a subnegotiation kept is never longer than the decoder's limit. Then the
// same bytes, encoded as data, must decode to themselves on a fresh decoder.
#include "win32/telnet_codec.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t piece = 1 + data[0] % 64;
  const std::uint8_t* input = data + 1;
  const std::size_t n = size - 1;

  win32::TelnetCodec codec;
  win32::TelnetCodec::Bytes replies;
  codec.Start(&replies);
  std::vector<win32::TelnetCodec::ComPortMessage> messages;
  std::vector<std::uint8_t> out(piece);
  for (std::size_t at = 0; at < n; at += piece) {
    const std::size_t len = n - at < piece ? n - at : piece;
    const std::size_t got = codec.Decode(input + at, len, out.data(), &replies, &messages);
    if (got > len) std::abort();
  }
  for (const auto& message : messages) {
    if (message.value.size() + 2 > win32::TelnetCodec::kMaxSubnegotiation) std::abort();
  }

  win32::TelnetCodec::Bytes encoded;
  win32::TelnetCodec::EncodeData(input, n, &encoded);
  win32::TelnetCodec fresh;
  std::vector<std::uint8_t> decoded(encoded.size());
  decoded.resize(fresh.Decode(encoded.data(), encoded.size(), decoded.data(), &replies, &messages));
  if (decoded.size() != n || !std::equal(decoded.begin(), decoded.end(), input)) std::abort();
  return 0;
}

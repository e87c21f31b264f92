// A serial device's input queue: a ring of bytes that the device's reader
// thread fills and the caller's thread takes from, without a lock between
// them (a single producer and a single consumer). Bytes [head, tail) of the
// counts below are queued, at count & (capacity - 1); the counts only grow.
// What the reader writes and what the caller writes lie on cache lines of
// their own.
//
// It stands apart from the device that owns it (termios_device.cpp) so that
// ReadFile can take one byte in line, without a call through the device: the
// poll tick reads every received byte with a call of its own.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace win32 {

struct InputRing {
  // Takes one byte when the tail last seen covers it and the reader does not
  // wait for room. False, with nothing taken, otherwise: the device's own
  // Read then takes it, looks at the tail again and wakes the reader.
  bool TakeOne(std::uint8_t* out) {
    if (knownTail == head || readerWaitsForRoom.load(std::memory_order_relaxed)) return false;
    *out = bytes[head & (capacity - 1)];
    headShared.store(++head, std::memory_order_release);
    return true;
  }

  // Replaced only while the reader is kept out of the ring.
  std::unique_ptr<std::uint8_t[]> bytes;
  std::size_t capacity = 0;                        // a power of two
  alignas(64) std::atomic<std::uint64_t> tail{0};  // written by the reader
  std::atomic<bool> readerWaitsForRoom{false};
  alignas(64) std::atomic<std::uint64_t> headShared{0};  // head, as the reader sees it
  // The caller's thread only: where it takes from, and the tail it last saw.
  std::uint64_t head = 0;
  std::uint64_t knownTail = 0;
};

}  // namespace win32

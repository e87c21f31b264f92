// A serial device's input queue: a ring of bytes that the device's reader
// thread fills and the caller's thread takes from, without a lock between
// them (a single producer and a single consumer). Bytes [head, tail) of the
// counts below are queued, at count & (capacity - 1); the counts only grow.
// What the reader writes and what the caller writes lie on cache lines of
// their own.
//
// It stands apart from the device that owns it (termios_device.cpp) so that
// ReadFile can take one byte in line, without a call through the device: the
// poll tick reads every received byte with a call of its own. That byte comes
// from a span of bytes the caller's thread knows to be queued; what it takes
// from the span is counted into head when the device is next called (Settle),
// and the reader learns of it when the device publishes head, at the end of a
// span and at every look at the queue.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace win32 {

struct InputRing {
  // Takes the next byte of the span. False, with nothing taken, once the span
  // is used up: the device's own Read then takes the byte, looks at the tail
  // again, starts the next span and wakes the reader when it waits for room.
  bool TakeOne(std::uint8_t* out) {
    if (next == end) return false;
    *out = *next++;
    return true;
  }

  // Counts what TakeOne took into head; every call of the device on the
  // caller's side starts so.
  void Settle() {
    head += static_cast<std::uint64_t>(next - spanStart);
    spanStart = next;
  }

  // A new span from head over the bytes known to be queued, up to the ring's
  // end and at most limit bytes.
  void NewSpan(std::size_t limit) {
    const std::size_t at = static_cast<std::size_t>(head & (capacity - 1));
    const std::size_t n =
        std::min({static_cast<std::size_t>(knownTail - head), capacity - at, limit});
    spanStart = next = bytes.get() + at;
    end = next + n;
  }

  // Replaced only while the reader is kept out of the ring.
  std::unique_ptr<std::uint8_t[]> bytes;
  std::size_t capacity = 0;                        // a power of two
  alignas(64) std::atomic<std::uint64_t> tail{0};  // written by the reader
  std::atomic<bool> readerWaitsForRoom{false};
  alignas(64) std::atomic<std::uint64_t> headShared{0};  // head, as the reader sees it
  // The caller's thread only: where the span started and where it goes on,
  // the count of the byte at spanStart, and the tail it last saw.
  alignas(64) const std::uint8_t* spanStart = nullptr;
  const std::uint8_t* next = nullptr;
  const std::uint8_t* end = nullptr;
  std::uint64_t head = 0;
  std::uint64_t knownTail = 0;
};

}  // namespace win32

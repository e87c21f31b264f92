// The input queue, reader thread and wake-up shared by the serial device
// kinds. See queued_device.h.
#include "win32/queued_device.h"
#include "win32/posix_io.h"

#include <algorithm>
#include <cstring>
#include <new>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace win32 {
namespace {

constexpr std::size_t kQueueCapacity = 1u << 20;
// A reader stopped by a full queue is woken once this much is free again, so
// that it then reads in large pieces rather than a byte at a time.
constexpr std::size_t kResumeRoom = 64 * 1024;
static_assert(kResumeRoom <= kQueueCapacity);
// The most bytes ReadFile takes in line before the reader learns of them.
constexpr std::size_t kSpan = kResumeRoom;

// The ring size for an asked queue size: at least 1 MiB, a power of two.
std::size_t RingSize(DWORD asked) {
  std::size_t size = kQueueCapacity;
  while (size < asked) size *= 2;
  return size;
}

}  // namespace

QueuedDevice::QueuedDevice(int wakeFd) : wakeFd_(wakeFd) {
  queue_.bytes = std::make_unique<std::uint8_t[]>(kQueueCapacity);
  queue_.capacity = kQueueCapacity;
}

QueuedDevice::~QueuedDevice() {
  StopReader();
  ::close(wakeFd_);
}

int QueuedDevice::MakeWakeFd() {
  return ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

bool QueuedDevice::Setup(DWORD inQueue, DWORD outQueue, DWORD* error) {
  const std::size_t size = RingSize(inQueue);
  if (size <= queue_.capacity) return true;
  std::unique_ptr<std::uint8_t[]> larger(new (std::nothrow) std::uint8_t[size]);
  if (!larger) {
    *error = ERROR_NOT_ENOUGH_MEMORY;
    return false;
  }
  // The reader is kept out while what is queued moves to the front of the
  // larger ring; the caller's thread is the only other user of the ring.
  std::lock_guard<std::mutex> guard(ringLock_);
  queue_.Settle();
  const std::size_t queued =
      static_cast<std::size_t>(queue_.tail.load(std::memory_order_relaxed) - queue_.head);
  CopyOut(larger.get(), queued);
  queue_.bytes = std::move(larger);
  queue_.capacity = size;
  queue_.head = 0;
  queue_.knownTail = queued;
  queue_.NewSpan(kSpan);
  queue_.headShared.store(0, std::memory_order_release);
  queue_.tail.store(queued, std::memory_order_release);
  if (queue_.readerWaitsForRoom.exchange(false)) Signal();
  return true;
}

bool QueuedDevice::Read(void* buffer, DWORD n, DWORD* read, DWORD* error) {
  return Take(static_cast<std::uint8_t*>(buffer), n, read);
}

void QueuedDevice::NotifyArrival(std::function<void()> hook) {
  std::lock_guard<std::mutex> guard(arrivalLock_);
  arrival_ = std::move(hook);
  arrivalWanted_.store(arrival_ != nullptr, std::memory_order_relaxed);
  // Pairs with the reader's fence: either it sees the hook wanted, or this
  // sees the bytes it brought (and calls the hook for them).
  std::atomic_thread_fence(std::memory_order_seq_cst);
  queue_.Settle();
  if (queue_.tail.load(std::memory_order_acquire) != queue_.head) CallArrival();
}

bool QueuedDevice::ModemStatus(DWORD* status, DWORD* error) {
  DWORD lines = 0;
  const DWORD result = ReadLines(&lines);
  *status = result == ERROR_SUCCESS ? lines : 0;
  modemNotice_.Reported(result == ERROR_SUCCESS ? lines : kLinesUnreadable);
  if (result == ERROR_SUCCESS) return true;
  *error = result;
  return false;
}

DWORD QueuedDevice::QueuedForStatus() {
  queue_.knownTail = queue_.tail.load(std::memory_order_acquire);
  Publish();
  const DWORD queued = static_cast<DWORD>(queue_.knownTail - queue_.head);
  WakeReaderIfRoom();
  return queued;
}

void QueuedDevice::StartReader(std::function<void()> loop) {
  reader_ = std::thread(std::move(loop));
}

void QueuedDevice::StopReader() {
  stopping_ = true;
  Signal();
  if (reader_.joinable()) reader_.join();
}

void QueuedDevice::Signal() {
  const std::uint64_t one = 1;
  // EAGAIN means the counter is already non-zero: the thread wakes anyway.
  (void)RetryOnEintr([&] { return ::write(wakeFd_, &one, sizeof one); });
}

void QueuedDevice::DrainWake() {
  std::uint64_t value = 0;
  (void)RetryOnEintr([&] { return ::read(wakeFd_, &value, sizeof value); });
}

void QueuedDevice::WaitForWake(std::chrono::milliseconds timeout) {
  pollfd wake{wakeFd_, POLLIN, 0};
  const int rc = ::poll(&wake, 1, static_cast<int>(timeout.count()));
  if (rc > 0) DrainWake();
}

// Takes up to n queued bytes into out and counts them in *read.
bool QueuedDevice::Take(std::uint8_t* out, std::size_t n, DWORD* read) {
  queue_.Settle();
  // The tail last seen may be behind the reader's; it is looked at again
  // only when it does not cover the call.
  if (queue_.knownTail - queue_.head < n)
    queue_.knownTail = queue_.tail.load(std::memory_order_acquire);
  const std::size_t count = std::min<std::size_t>(n, queue_.knownTail - queue_.head);
  CopyOut(out, count);
  queue_.head += count;
  Publish();
  if (count == 0) {
    WakeReaderIfRoom();
  } else if (queue_.readerWaitsForRoom.load(std::memory_order_relaxed)) {
    WakeReaderWhenRoom();
  }
  *read = static_cast<DWORD>(count);
  return true;
}

// Counts what ReadFile took in line, tells the reader, and starts the next
// span of bytes for ReadFile to take.
void QueuedDevice::Publish() {
  queue_.Settle();
  queue_.headShared.store(queue_.head, std::memory_order_release);
  queue_.NewSpan(kSpan);
}

// Copies the first count queued bytes to out (across the ring's end).
void QueuedDevice::CopyOut(std::uint8_t* out, std::size_t count) const {
  const std::size_t at = static_cast<std::size_t>(queue_.head & (queue_.capacity - 1));
  const std::size_t first = std::min(count, queue_.capacity - at);
  std::memcpy(out, queue_.bytes.get() + at, first);
  std::memcpy(out + first, queue_.bytes.get(), count - first);
}

// The reader waits for room and 64 KiB are free: wake it, once.
[[gnu::noinline]] void QueuedDevice::WakeReaderWhenRoom() {
  const std::uint64_t used = queue_.tail.load(std::memory_order_acquire) - queue_.head;
  if (queue_.capacity - used >= kResumeRoom && queue_.readerWaitsForRoom.exchange(false)) Signal();
}

// The same, with a fence that pairs with the reader's own: either the reader
// sees the room made so far, or this sees that it waits.
void QueuedDevice::WakeReaderIfRoom() {
  std::atomic_thread_fence(std::memory_order_seq_cst);
  if (queue_.readerWaitsForRoom.load(std::memory_order_relaxed)) WakeReaderWhenRoom();
}

bool QueuedDevice::RoomOrWait() {
  std::lock_guard<std::mutex> guard(ringLock_);
  const std::uint64_t tail = queue_.tail.load(std::memory_order_relaxed);
  if (tail - queue_.headShared.load(std::memory_order_acquire) < queue_.capacity) return true;
  queue_.readerWaitsForRoom.store(true);
  std::atomic_thread_fence(std::memory_order_seq_cst);
  if (queue_.capacity - (tail - queue_.headShared.load(std::memory_order_relaxed)) < kResumeRoom)
    return false;
  queue_.readerWaitsForRoom.store(false);
  return true;
}

bool QueuedDevice::Fill(const Source& source) {
  std::lock_guard<std::mutex> guard(ringLock_);
  for (bool first = true;; first = false) {
    const std::uint64_t tail = queue_.tail.load(std::memory_order_relaxed);
    const std::size_t room = static_cast<std::size_t>(
        queue_.capacity - (tail - queue_.headShared.load(std::memory_order_acquire)));
    if (room == 0) return true;
    const std::size_t at = static_cast<std::size_t>(tail & (queue_.capacity - 1));
    const std::size_t before = std::min(room, queue_.capacity - at);
    iovec parts[2] = {{queue_.bytes.get() + at, before}, {queue_.bytes.get(), room - before}};
    std::size_t stored = 0;
    const ssize_t n = source(parts, room > before ? 2 : 1, &stored);
    if (n > 0) {
      if (stored == 0) continue;
      const bool wasEmpty = tail == queue_.headShared.load(std::memory_order_acquire);
      queue_.tail.store(tail + static_cast<std::uint64_t>(stored), std::memory_order_release);
      if (wasEmpty) {
        std::atomic_thread_fence(std::memory_order_seq_cst);
        if (arrivalWanted_.load(std::memory_order_relaxed)) {
          std::lock_guard<std::mutex> arrivalGuard(arrivalLock_);
          CallArrival();
        }
      }
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      return true;
    } else {
      return !first && n == 0;
    }
  }
}

void QueuedDevice::TellArrival() {
  std::lock_guard<std::mutex> guard(arrivalLock_);
  CallArrival();
}

// Under arrivalLock_: calls the hook, once. Held while it runs, so that a
// caller that replaces the hook knows it is not running any more.
void QueuedDevice::CallArrival() {
  if (!arrival_) return;
  const std::function<void()> hook = std::move(arrival_);
  arrival_ = nullptr;
  arrivalWanted_.store(false, std::memory_order_relaxed);
  hook();
}

}  // namespace win32

// The termios serial device: a reader thread that fills the input queue, and
// the caller's calls on the descriptor. See termios_device.h.
#include "win32/termios_device.h"
#include "win32/errors.h"
#include "win32/input_ring.h"
#include "win32/modem_notice.h"
#include "win32/modem_watch.h"
#include "win32/posix_io.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/uio.h>
#include <unistd.h>

namespace win32 {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kQueueCapacity = 1u << 20;
// A reader stopped by a full queue is woken once this much is free again, so
// that it then reads in large pieces rather than a byte at a time.
constexpr std::size_t kResumeRoom = 64 * 1024;
static_assert(kResumeRoom <= kQueueCapacity);
// The most bytes ReadFile takes in line before the reader learns of them.
constexpr std::size_t kSpan = kResumeRoom;
constexpr std::chrono::milliseconds kReattachInterval{250};
constexpr std::chrono::milliseconds kForever{-1};  // poll() without a time-out

// What writes, settings and line calls report while the device is gone.
constexpr DWORD kDeviceGone = ERROR_DEVICE_NOT_CONNECTED;

bool ToLineSettings(const DCB& dcb, LineSettings* settings) {
  if (dcb.BaudRate == 0 || dcb.ByteSize < 5 || dcb.ByteSize > 8 || dcb.Parity > SPACEPARITY ||
      dcb.StopBits > TWOSTOPBITS) {
    return false;
  }
  // One and a half stop bits exist only with five data bits (where the
  // kernel's CSTOPB means exactly that).
  if (dcb.StopBits == ONE5STOPBITS && dcb.ByteSize != 5) return false;
  settings->baudRate = dcb.BaudRate;
  settings->byteSize = dcb.ByteSize;
  settings->parity = dcb.Parity;
  settings->twoStopBits = dcb.StopBits != ONESTOPBIT;
  settings->ctsFlow = dcb.fOutxCtsFlow != 0;
  settings->xonOutput = dcb.fOutX != 0;
  settings->xonInput = dcb.fInX != 0;
  return true;
}

// The MS_ flags of TIOCMGET's lines.
DWORD ModemFlags(int lines) {
  DWORD status = 0;
  if (lines & TIOCM_CTS) status |= MS_CTS_ON;
  if (lines & TIOCM_DSR) status |= MS_DSR_ON;
  if (lines & TIOCM_RI) status |= MS_RING_ON;
  if (lines & TIOCM_CD) status |= MS_RLSD_ON;
  return status;
}

// The code for what ApplyLineSettings returned.
DWORD LineError(int result) {
  return result == kLineRefused ? ERROR_INVALID_PARAMETER
                                : ErrorFromErrno(result, ErrnoSource::kPort);
}

void Signal(int eventFd) {
  const std::uint64_t one = 1;
  // EAGAIN means the counter is already non-zero: the thread wakes anyway.
  (void)RetryOnEintr([&] { return ::write(eventFd, &one, sizeof one); });
}

// The ring size for an asked queue size: at least 1 MiB, a power of two.
std::size_t RingSize(DWORD asked) {
  std::size_t size = kQueueCapacity;
  while (size < asked) size *= 2;
  return size;
}

void Drain(int eventFd) {
  std::uint64_t value = 0;
  (void)RetryOnEintr([&] { return ::read(eventFd, &value, sizeof value); });
}

class TermiosDevice final : public CommDevice {
 public:
  TermiosDevice(std::string path, int fd, const DeviceKind& kind, const SavedLine& original,
                int wakeFd)
      : path_(std::move(path)),
        kind_(kind),
        replaceable_(MayReplace(kind_, kind_)),
        fd_(fd),
        original_(original),
        wakeFd_(wakeFd) {
    queue_.bytes = std::make_unique<std::uint8_t[]>(kQueueCapacity);
    queue_.capacity = kQueueCapacity;
    StartModemWatch();
    reader_ = std::thread([this] { ReaderLoop(); });
  }

  ~TermiosDevice() override {
    DWORD ignored = ERROR_SUCCESS;
    Close(&ignored);
  }

  bool Setup(DWORD inQueue, DWORD outQueue, DWORD* error) override {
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
    if (queue_.readerWaitsForRoom.exchange(false)) Signal(wakeFd_);
    return true;
  }

  bool SetTimeouts(const COMMTIMEOUTS& timeouts, DWORD* error) override {
    timeouts_ = timeouts;
    return true;
  }

  bool SetState(const DCB& dcb, DWORD* error) override {
    LineSettings settings;
    if (!ToLineSettings(dcb, &settings)) {
      *error = ERROR_INVALID_PARAMETER;
      return false;
    }
    std::lock_guard<std::mutex> guard(fdLock_);
    if (fd_ < 0) {
      *error = kDeviceGone;
      return false;
    }
    if (int result = ApplyLineSettings(fd_, settings, kind_.pseudoTerminal)) {
      *error = LineError(result);
      return false;
    }
    lastSettings_ = settings;
    return true;
  }

  bool Read(void* buffer, DWORD n, DWORD* read, DWORD* error) override {
    return Take(static_cast<std::uint8_t*>(buffer), n, read);
  }

  InputRing* Input() override { return &queue_; }

  void NotifyArrival(std::function<void()> hook) override {
    std::lock_guard<std::mutex> guard(arrivalLock_);
    arrival_ = std::move(hook);
    arrivalWanted_.store(arrival_ != nullptr, std::memory_order_relaxed);
    // Pairs with the reader's fence: either it sees the hook wanted, or this
    // sees the bytes it brought (and calls the hook for them).
    std::atomic_thread_fence(std::memory_order_seq_cst);
    queue_.Settle();
    if (queue_.tail.load(std::memory_order_acquire) != queue_.head) CallArrival();
  }

  bool Write(const void* buffer, DWORD n, DWORD* written, DWORD* error) override {
    *written = 0;
    const std::uint64_t limitMs = std::uint64_t{timeouts_.WriteTotalTimeoutMultiplier} * n +
                                  timeouts_.WriteTotalTimeoutConstant;
    const bool unlimited =
        timeouts_.WriteTotalTimeoutMultiplier == 0 && timeouts_.WriteTotalTimeoutConstant == 0;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(limitMs);

    std::lock_guard<std::mutex> guard(fdLock_);
    if (fd_ < 0) {
      *error = kDeviceGone;
      return false;
    }
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    DWORD done = 0;
    while (done < n) {
      const ssize_t rc = RetryOnEintr([&] { return ::write(fd_, bytes + done, n - done); });
      if (rc > 0) {
        done += static_cast<DWORD>(rc);
        outQueueEmpty_ = false;
        continue;
      }
      if (rc < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
        *written = done;
        *error = ErrorFromErrno(errno, ErrnoSource::kPort);
        return false;
      }
      // The device takes no more for now: wait for room until the deadline.
      int waitMs = -1;
      if (!unlimited) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) break;
        waitMs = static_cast<int>(std::min<long long>(left, 60'000));
      }
      pollfd out{fd_, POLLOUT, 0};
      const int ready = ::poll(&out, 1, waitMs);
      if (ready < 0 && errno != EINTR) {
        *written = done;
        *error = ErrorFromErrno(errno, ErrnoSource::kPort);
        return false;
      }
      if (ready > 0 && (out.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0 &&
          (out.revents & POLLOUT) == 0) {
        *written = done;
        *error = kDeviceGone;
        return false;
      }
    }
    *written = done;
    return true;
  }

  bool Status(COMSTAT* stat, DWORD* commErrors, DWORD* error) override {
    *stat = COMSTAT{};
    queue_.knownTail = queue_.tail.load(std::memory_order_acquire);
    Publish();
    stat->cbInQue = static_cast<DWORD>(queue_.knownTail - queue_.head);
    WakeReaderIfRoom();
    std::lock_guard<std::mutex> guard(fdLock_);
    *commErrors = fd_ < 0 ? CE_IOE : 0;
    // Only this handle's writes fill the output queue (the port is held
    // exclusively): once it was found empty, it stays so until the next
    // write, without asking the kernel at every poll.
    int pending = 0;
    if (fd_ >= 0 && !outQueueEmpty_ && IoctlRetrying(fd_, TIOCOUTQ, &pending) == 0) {
      if (pending > 0) {
        stat->cbOutQue = static_cast<DWORD>(pending);
      } else {
        outQueueEmpty_ = true;
      }
    }
    return true;
  }

  bool ModemStatus(DWORD* status, DWORD* error) override {
    *status = 0;
    std::lock_guard<std::mutex> guard(fdLock_);
    if (fd_ < 0) {
      *error = kDeviceGone;
      modemNotice_.Reported(kLinesUnreadable);
      return false;
    }
    // A device without modem lines (a pseudo-terminal) said so once; it is
    // not asked again at every poll.
    if (noModemLines_ != ERROR_SUCCESS) {
      *error = noModemLines_;
      return false;
    }
    int lines = 0;
    if (int err = IoctlRetrying(fd_, TIOCMGET, &lines)) {
      *error = ErrorFromErrno(err, ErrnoSource::kPort);
      if (err == ENOTTY || err == EINVAL) noModemLines_ = *error;
      modemNotice_.Reported(kLinesUnreadable);
      return false;
    }
    *status = ModemFlags(lines);
    modemNotice_.Reported(*status);
    return true;
  }

  bool NotifyModemChange(std::function<void()> hook) override {
    return modemNotice_.Arm(std::move(hook));
  }

  bool Escape(DWORD function, DWORD* error) override {
    unsigned long request = 0;
    int line = 0;
    switch (function) {
      case SETDTR:
        request = TIOCMBIS, line = TIOCM_DTR;
        break;
      case CLRDTR:
        request = TIOCMBIC, line = TIOCM_DTR;
        break;
      case SETRTS:
        request = TIOCMBIS, line = TIOCM_RTS;
        break;
      case CLRRTS:
        request = TIOCMBIC, line = TIOCM_RTS;
        break;
      case SETXOFF:
      case SETXON:
        break;
      case SETBREAK:
        request = TIOCSBRK;
        break;
      case CLRBREAK:
        request = TIOCCBRK;
        break;
      default:
        *error = ERROR_INVALID_PARAMETER;
        return false;
    }
    std::lock_guard<std::mutex> guard(fdLock_);
    if (fd_ < 0) {
      *error = kDeviceGone;
      return false;
    }
    int err = 0;
    if (request == TIOCSBRK || request == TIOCCBRK) {
      // The break requests take no argument.
      err = RetryOnEintr([&] { return ::ioctl(fd_, request); }) < 0 ? errno : 0;
    } else if (request != 0) {
      err = IoctlRetrying(fd_, request, &line);
    } else {
      err = SuspendOutput(fd_, function == SETXOFF);
    }
    // A pseudo-terminal answers the line requests with EINVAL: it has no lines.
    if (err == EINVAL && line != 0) err = ENOTTY;
    if (err != 0) {
      *error = ErrorFromErrno(err, ErrnoSource::kPort);
      return false;
    }
    if (request == TIOCSBRK || request == TIOCCBRK) breakOn_ = request == TIOCSBRK;
    return true;
  }

  bool Close(DWORD* error) override {
    if (closed_) return true;
    closed_ = true;
    stopping_ = true;
    Signal(wakeFd_);
    if (reader_.joinable()) reader_.join();
    std::lock_guard<std::mutex> guard(fdLock_);
    modemWatch_.reset();
    if (fd_ >= 0) {
      // A break still held ends with the port, and the device goes back to
      // the settings it had before the port took it; one that refuses is
      // released all the same.
      if (breakOn_) (void)RetryOnEintr([&] { return ::ioctl(fd_, TIOCCBRK); });
      (void)RestoreLine(fd_, original_);
      ClosePortDescriptor(fd_);
      fd_ = -1;
    }
    ::close(wakeFd_);
    return true;
  }

 private:
  // ---- the ring, caller's side

  // Takes up to n queued bytes into out and counts them in *read.
  bool Take(std::uint8_t* out, std::size_t n, DWORD* read) {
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
  void Publish() {
    queue_.Settle();
    queue_.headShared.store(queue_.head, std::memory_order_release);
    queue_.NewSpan(kSpan);
  }

  // Copies the first count queued bytes to out (across the ring's end).
  void CopyOut(std::uint8_t* out, std::size_t count) const {
    const std::size_t at = static_cast<std::size_t>(queue_.head & (queue_.capacity - 1));
    const std::size_t first = std::min(count, queue_.capacity - at);
    std::memcpy(out, queue_.bytes.get() + at, first);
    std::memcpy(out + first, queue_.bytes.get(), count - first);
  }

  // The reader waits for room and 64 KiB are free: wake it, once.
  [[gnu::noinline]] void WakeReaderWhenRoom() {
    const std::uint64_t used = queue_.tail.load(std::memory_order_acquire) - queue_.head;
    if (queue_.capacity - used >= kResumeRoom && queue_.readerWaitsForRoom.exchange(false))
      Signal(wakeFd_);
  }

  // The same, with a fence that pairs with the reader's own: either the
  // reader sees the room made so far, or this sees that it waits.
  void WakeReaderIfRoom() {
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (queue_.readerWaitsForRoom.load(std::memory_order_relaxed)) WakeReaderWhenRoom();
  }

  // ---- reader thread
  void ReaderLoop() {
    while (!stopping_) {
      if (fd_ < 0) {
        WaitForWake(replaceable_ ? kReattachInterval : kForever);
        if (!stopping_ && replaceable_) Reattach();
        continue;
      }
      const bool full = !RoomOrWait();
      pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {fd_, static_cast<short>(full ? 0 : POLLIN), 0}};
      if (RetryOnEintr([&] { return ::poll(fds, 2, -1); }) < 0) {
        Detach();
        continue;
      }
      if (fds[0].revents & POLLIN) Drain(wakeFd_);
      if (fds[1].revents & POLLIN) {
        if (!ReadAvailable()) Detach();  // hang-up or I/O error: the device went away
      } else if (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) {
        Detach();
      }
    }
  }

  // True when the queue has room. Else the reader is marked as waiting for
  // room, unless the caller made 64 KiB of it meanwhile.
  bool RoomOrWait() {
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

  // Reads what the kernel holds into the queue, up to its room, until the
  // descriptor has nothing more. Called when poll() found the descriptor
  // readable: a first read that gives nothing then means a hang-up (a
  // terminal in raw mode with VMIN 0 reads 0 bytes rather than EAGAIN when it
  // is empty); false for that and for an error.
  bool ReadAvailable() {
    std::lock_guard<std::mutex> guard(ringLock_);
    for (bool first = true;; first = false) {
      const std::uint64_t tail = queue_.tail.load(std::memory_order_relaxed);
      const std::size_t room = static_cast<std::size_t>(
          queue_.capacity - (tail - queue_.headShared.load(std::memory_order_acquire)));
      if (room == 0) return true;
      const std::size_t at = static_cast<std::size_t>(tail & (queue_.capacity - 1));
      const std::size_t before = std::min(room, queue_.capacity - at);
      iovec parts[2] = {{queue_.bytes.get() + at, before}, {queue_.bytes.get(), room - before}};
      const ssize_t n = RetryOnEintr([&] { return ::readv(fd_, parts, room > before ? 2 : 1); });
      if (n > 0) {
        const bool wasEmpty = tail == queue_.headShared.load(std::memory_order_acquire);
        queue_.tail.store(tail + static_cast<std::uint64_t>(n), std::memory_order_release);
        if (wasEmpty) {
          std::atomic_thread_fence(std::memory_order_seq_cst);
          if (arrivalWanted_.load(std::memory_order_relaxed)) {
            std::lock_guard<std::mutex> guard(arrivalLock_);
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

  // Under arrivalLock_: calls the hook, once. Held while it runs, so that a
  // caller that replaces the hook knows it is not running any more.
  void CallArrival() {
    if (!arrival_) return;
    const std::function<void()> hook = std::move(arrival_);
    arrival_ = nullptr;
    arrivalWanted_.store(false, std::memory_order_relaxed);
    hook();
  }

  void WaitForWake(std::chrono::milliseconds timeout) {
    pollfd wake{wakeFd_, POLLIN, 0};
    const int rc = ::poll(&wake, 1, static_cast<int>(timeout.count()));
    if (rc > 0) Drain(wakeFd_);
  }

  void Detach() {
    std::lock_guard<std::mutex> guard(fdLock_);
    if (fd_ < 0) return;
    modemWatch_.reset();
    ClosePortDescriptor(fd_);
    fd_ = -1;
    modemNotice_.Seen(kLinesUnreadable);
    // Whoever waits for bytes learns at once that none will come; a device
    // without modem lines tells it no other way.
    std::lock_guard<std::mutex> arrivalGuard(arrivalLock_);
    CallArrival();
  }

  // Under fdLock_, or before the reader starts: watches the lines of the
  // device now attached, when it has any.
  void StartModemWatch() {
    int lines = 0;
    if (IoctlRetrying(fd_, TIOCMGET, &lines) != 0) {
      modemNotice_.SetCanTell(false);
      return;
    }
    modemNotice_.SetCanTell(true);
    modemWatch_ = std::make_unique<ModemWatch>(
        ModemWatch::OnDescriptor(fd_), [this](int now) { modemNotice_.Seen(ModemFlags(now)); },
        [this](int err) { modemNotice_.SetCanTell(false); });
  }

  void Reattach() {
    LineSettings settings;
    {
      std::lock_guard<std::mutex> guard(fdLock_);
      settings = lastSettings_.value_or(LineSettings{});
    }
    // SetState refuses while detached, so the settings stay as read here.
    SavedLine original;
    const int fd = ReopenInPlaceOf(path_, kind_, settings, &original);
    if (fd < 0) return;
    std::lock_guard<std::mutex> guard(fdLock_);
    fd_ = fd;
    original_ = original;
    // What was learnt of the vanished device is asked of this one afresh.
    outQueueEmpty_ = false;
    breakOn_ = false;
    noModemLines_ = ERROR_SUCCESS;
    StartModemWatch();
  }

  const std::string path_;
  const DeviceKind kind_;  // of the device first opened; what may replace it
  // False for a pseudo-terminal: the reader then sleeps until Close.
  const bool replaceable_;

  // fd_ changes only on the reader thread (and in Close after the join), under
  // fdLock_; the reader reads it without the lock.
  std::mutex fdLock_;
  int fd_ = -1;
  // The termios the device behind fd_ had before the port took it.
  SavedLine original_;                        // under fdLock_
  std::optional<LineSettings> lastSettings_;  // under fdLock_
  // Under fdLock_ as well: the output queue was found empty and nothing was
  // written since; the code TIOCMGET was refused with by a device without
  // modem lines (ERROR_SUCCESS until then).
  bool outQueueEmpty_ = false;
  DWORD noModemLines_ = ERROR_SUCCESS;
  bool breakOn_ = false;  // SETBREAK without CLRBREAK since

  // The hook of NotifyModemChange and the lines it compares.
  ModemNotice modemNotice_;
  // Under fdLock_: waits for line changes of the device behind fd_ while it
  // has modem lines; stopped before fd_ is closed.
  std::unique_ptr<ModemWatch> modemWatch_;

  // The ring. Its bytes and capacity change only in Setup, under ringLock_,
  // which the reader holds while it uses them.
  std::mutex ringLock_;

  // The hook of NotifyArrival, under arrivalLock_, and whether there is one,
  // for the reader to look at without the lock after it put bytes into an
  // empty queue.
  std::mutex arrivalLock_;
  std::function<void()> arrival_;
  std::atomic<bool> arrivalWanted_{false};
  InputRing queue_;

  const int wakeFd_;
  std::atomic<bool> stopping_{false};
  std::thread reader_;

  // The caller's thread only.
  COMMTIMEOUTS timeouts_{};
  bool closed_ = false;
};

}  // namespace

std::unique_ptr<CommDevice> OpenTermiosDevice(const std::string& path, DWORD* error) {
  const int fd = OpenPortDescriptor(path, error);
  if (fd < 0) return nullptr;
  const DeviceKind kind = DeviceKindOf(fd);
  SavedLine original;
  // A terminal opens in cooked mode with echo; a serial port moves bytes
  // unchanged, so the line goes raw at once (rate kept until SetCommState).
  int result = SaveLine(fd, &original);
  if (result == 0) result = ApplyLineSettings(fd, LineSettings{}, kind.pseudoTerminal);
  if (result != 0) {
    *error = LineError(result);
    ClosePortDescriptor(fd);
    return nullptr;
  }
  const int wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wakeFd < 0) {
    *error = ErrorFromErrno(errno, ErrnoSource::kPort);
    (void)RestoreLine(fd, original);
    ClosePortDescriptor(fd);
    return nullptr;
  }
  return std::make_unique<TermiosDevice>(path, fd, kind, original, wakeFd);
}

}  // namespace win32

// The termios serial device: a reader thread that fills the input queue, and
// the caller's calls on the descriptor. See termios_device.h.
#include "win32/termios_device.h"
#include "win32/errors.h"
#include "win32/posix_io.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace win32 {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kQueueCapacity = 1u << 20;
constexpr std::chrono::milliseconds kReattachInterval{250};
constexpr std::chrono::milliseconds kForever{-1};  // poll() without a time-out
constexpr std::size_t kReadChunk = 64 * 1024;
constexpr DWORD kMarkParity = 3;
constexpr DWORD kSpaceParity = 4;

// What writes, settings and line calls report while the device is gone.
constexpr DWORD kDeviceGone = ERROR_DEVICE_NOT_CONNECTED;

bool ToLineSettings(const DCB& dcb, LineSettings* settings) {
  if (dcb.BaudRate == 0 || dcb.ByteSize < 5 || dcb.ByteSize > 8 || dcb.Parity > kSpaceParity ||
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
  return true;
}

void Signal(int eventFd) {
  const std::uint64_t one = 1;
  // EAGAIN means the counter is already non-zero: the thread wakes anyway.
  (void)RetryOnEintr([&] { return ::write(eventFd, &one, sizeof one); });
}

void Drain(int eventFd) {
  std::uint64_t value = 0;
  (void)RetryOnEintr([&] { return ::read(eventFd, &value, sizeof value); });
}

class TermiosDevice : public CommDevice {
 public:
  TermiosDevice(std::string path, int fd, int wakeFd)
      : path_(std::move(path)),
        kind_(DeviceKindOf(fd)),
        replaceable_(MayReplace(kind_, kind_)),
        fd_(fd),
        wakeFd_(wakeFd) {
    reader_ = std::thread([this] { ReaderLoop(); });
  }

  ~TermiosDevice() override {
    DWORD ignored = ERROR_SUCCESS;
    Close(&ignored);
  }

  bool Setup(DWORD inQueue, DWORD outQueue, DWORD* error) override {
    std::lock_guard<std::mutex> guard(queueLock_);
    capacity_ = std::max<std::size_t>(kQueueCapacity, inQueue);
    if (readerWaitsForRoom_) Signal(wakeFd_);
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
    if (int err = ApplyLineSettings(fd_, settings)) {
      *error = ErrorFromErrno(err, ErrnoSource::kPort);
      return false;
    }
    lastSettings_ = settings;
    return true;
  }

  bool Read(void* buffer, DWORD n, DWORD* read, DWORD* error) override {
    std::lock_guard<std::mutex> guard(queueLock_);
    const std::size_t count = std::min<std::size_t>(n, queue_.size());
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::copy_n(queue_.begin(), count, out);
    queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(count));
    *read = static_cast<DWORD>(count);
    if (count > 0 && readerWaitsForRoom_) Signal(wakeFd_);
    return true;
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
    {
      std::lock_guard<std::mutex> guard(queueLock_);
      stat->cbInQue = static_cast<DWORD>(queue_.size());
    }
    std::lock_guard<std::mutex> guard(fdLock_);
    *commErrors = fd_ < 0 ? CE_IOE : 0;
    int pending = 0;
    if (fd_ >= 0 && IoctlRetrying(fd_, TIOCOUTQ, &pending) == 0 && pending > 0) {
      stat->cbOutQue = static_cast<DWORD>(pending);
    }
    return true;
  }

  bool ModemStatus(DWORD* status, DWORD* error) override {
    *status = 0;
    std::lock_guard<std::mutex> guard(fdLock_);
    if (fd_ < 0) {
      *error = kDeviceGone;
      return false;
    }
    int lines = 0;
    if (int err = IoctlRetrying(fd_, TIOCMGET, &lines)) {
      *error = ErrorFromErrno(err, ErrnoSource::kPort);
      return false;
    }
    if (lines & TIOCM_CTS) *status |= MS_CTS_ON;
    if (lines & TIOCM_DSR) *status |= MS_DSR_ON;
    if (lines & TIOCM_RI) *status |= MS_RING_ON;
    if (lines & TIOCM_CD) *status |= MS_RLSD_ON;
    return true;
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
      default:
        *error = ERROR_INVALID_PARAMETER;
        return false;
    }
    std::lock_guard<std::mutex> guard(fdLock_);
    if (fd_ < 0) {
      *error = kDeviceGone;
      return false;
    }
    int err =
        request != 0 ? IoctlRetrying(fd_, request, &line) : SuspendOutput(fd_, function == SETXOFF);
    // A pseudo-terminal answers the line requests with EINVAL: it has no lines.
    if (err == EINVAL && request != 0) err = ENOTTY;
    if (err != 0) {
      *error = ErrorFromErrno(err, ErrnoSource::kPort);
      return false;
    }
    return true;
  }

  bool Close(DWORD* error) override {
    if (closed_) return true;
    closed_ = true;
    stopping_ = true;
    Signal(wakeFd_);
    if (reader_.joinable()) reader_.join();
    std::lock_guard<std::mutex> guard(fdLock_);
    if (fd_ >= 0) {
      ClosePortDescriptor(fd_);
      fd_ = -1;
    }
    ::close(wakeFd_);
    return true;
  }

 private:
  // ---- reader thread
  void ReaderLoop() {
    std::vector<std::uint8_t> chunk(kReadChunk);
    while (!stopping_) {
      if (fd_ < 0) {
        WaitForWake(replaceable_ ? kReattachInterval : kForever);
        if (!stopping_ && replaceable_) Reattach();
        continue;
      }
      std::size_t room = 0;
      {
        std::lock_guard<std::mutex> guard(queueLock_);
        room = capacity_ > queue_.size() ? capacity_ - queue_.size() : 0;
        readerWaitsForRoom_ = room == 0;
      }
      pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {fd_, static_cast<short>(room > 0 ? POLLIN : 0), 0}};
      if (RetryOnEintr([&] { return ::poll(fds, 2, -1); }) < 0) {
        Detach();
        continue;
      }
      if (fds[0].revents & POLLIN) Drain(wakeFd_);
      if (fds[1].revents & POLLIN) {
        const ssize_t n =
            RetryOnEintr([&] { return ::read(fd_, chunk.data(), std::min(room, chunk.size())); });
        if (n > 0) {
          std::lock_guard<std::mutex> guard(queueLock_);
          queue_.insert(queue_.end(), chunk.begin(), chunk.begin() + n);
        } else if (n == 0 || errno != EAGAIN) {
          Detach();  // hang-up or I/O error: the device went away
        }
      } else if (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) {
        Detach();
      }
    }
  }

  void WaitForWake(std::chrono::milliseconds timeout) {
    pollfd wake{wakeFd_, POLLIN, 0};
    const int rc = ::poll(&wake, 1, static_cast<int>(timeout.count()));
    if (rc > 0) Drain(wakeFd_);
  }

  void Detach() {
    std::lock_guard<std::mutex> guard(fdLock_);
    if (fd_ < 0) return;
    ClosePortDescriptor(fd_);
    fd_ = -1;
  }

  void Reattach() {
    LineSettings settings;
    {
      std::lock_guard<std::mutex> guard(fdLock_);
      settings = lastSettings_.value_or(LineSettings{});
    }
    // SetState refuses while detached, so the settings stay as read here.
    const int fd = ReopenInPlaceOf(path_, kind_, settings);
    if (fd < 0) return;
    std::lock_guard<std::mutex> guard(fdLock_);
    fd_ = fd;
  }

  const std::string path_;
  const DeviceKind kind_;  // of the device first opened; what may replace it
  // False for a pseudo-terminal: the reader then sleeps until Close.
  const bool replaceable_;

  // fd_ changes only on the reader thread (and in Close after the join), under
  // fdLock_; the reader reads it without the lock.
  std::mutex fdLock_;
  int fd_ = -1;
  std::optional<LineSettings> lastSettings_;  // under fdLock_

  std::mutex queueLock_;
  std::deque<std::uint8_t> queue_;
  std::size_t capacity_ = kQueueCapacity;
  bool readerWaitsForRoom_ = false;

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
  // A terminal opens in cooked mode with echo; a serial port moves bytes
  // unchanged, so the line goes raw at once (rate kept until SetCommState).
  if (int err = ApplyLineSettings(fd, LineSettings{})) {
    *error = ErrorFromErrno(err, ErrnoSource::kPort);
    ClosePortDescriptor(fd);
    return nullptr;
  }
  const int wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wakeFd < 0) {
    *error = ErrorFromErrno(errno, ErrnoSource::kPort);
    ClosePortDescriptor(fd);
    return nullptr;
  }
  return std::make_unique<TermiosDevice>(path, fd, wakeFd);
}

}  // namespace win32

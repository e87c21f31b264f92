// The termios serial device: a reader thread that fills the input queue, and
// the caller's calls on the descriptor. See termios_device.h.
#include "win32/termios_device.h"
#include "win32/dcb_check.h"
#include "win32/errors.h"
#include "win32/queued_device.h"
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

constexpr std::chrono::milliseconds kReattachInterval{250};
constexpr std::chrono::milliseconds kForever{-1};  // poll() without a time-out

// What writes, settings and line calls report while the device is gone.
constexpr DWORD kDeviceGone = ERROR_DEVICE_NOT_CONNECTED;

bool ToLineSettings(const DCB& dcb, LineSettings* settings) {
  if (!ValidDcb(dcb)) return false;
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

class TermiosDevice final : public QueuedDevice {
 public:
  TermiosDevice(std::string path, int fd, const DeviceKind& kind, const SavedLine& original,
                int wakeFd)
      : QueuedDevice(wakeFd),
        path_(std::move(path)),
        kind_(kind),
        replaceable_(MayReplace(kind_, kind_)),
        fd_(fd),
        original_(original) {
    StartModemWatch();
    StartReader([this] { ReaderLoop(); });
  }

  ~TermiosDevice() override {
    DWORD ignored = ERROR_SUCCESS;
    Close(&ignored);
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
    stat->cbInQue = QueuedForStatus();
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

  DWORD ReadLines(DWORD* lines) override {
    std::lock_guard<std::mutex> guard(fdLock_);
    if (fd_ < 0) return kDeviceGone;
    // A device without modem lines (a pseudo-terminal) said so once; it is
    // not asked again at every poll.
    if (noModemLines_ != ERROR_SUCCESS) return noModemLines_;
    int now = 0;
    if (int err = IoctlRetrying(fd_, TIOCMGET, &now)) {
      const DWORD error = ErrorFromErrno(err, ErrnoSource::kPort);
      if (err == ENOTTY || err == EINVAL) noModemLines_ = error;
      return error;
    }
    *lines = ModemFlags(now);
    return ERROR_SUCCESS;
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
    StopReader();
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
    return true;
  }

 private:
  // ---- reader thread
  void ReaderLoop() {
    while (!Stopping()) {
      if (fd_ < 0) {
        WaitForWake(replaceable_ ? kReattachInterval : kForever);
        if (!Stopping() && replaceable_) Reattach();
        continue;
      }
      const bool full = !RoomOrWait();
      pollfd fds[2] = {{WakeFd(), POLLIN, 0}, {fd_, static_cast<short>(full ? 0 : POLLIN), 0}};
      if (RetryOnEintr([&] { return ::poll(fds, 2, -1); }) < 0) {
        Detach();
        continue;
      }
      if (fds[0].revents & POLLIN) DrainWake();
      if (fds[1].revents & POLLIN) {
        if (!ReadAvailable()) Detach();  // hang-up or I/O error: the device went away
      } else if (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) {
        Detach();
      }
    }
  }

  // Reads what the kernel holds into the queue, up to its room, until the
  // descriptor has nothing more. Called when poll() found the descriptor
  // readable: a first read that gives nothing then means a hang-up (a
  // terminal in raw mode with VMIN 0 reads 0 bytes rather than EAGAIN when it
  // is empty); false for that and for an error.
  bool ReadAvailable() {
    return Fill([this](iovec* parts, int count, std::size_t* stored) {
      const ssize_t n = RetryOnEintr([&] { return ::readv(fd_, parts, count); });
      *stored = n > 0 ? static_cast<std::size_t>(n) : 0;
      return n;
    });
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
    TellArrival();
  }

  // Under fdLock_, or before the reader starts: watches the lines of the
  // device now attached, when it has any.
  void StartModemWatch() {
    int lines = 0;
    if (IoctlRetrying(fd_, TIOCMGET, &lines) != 0) {
      // No modem lines. A pseudo-terminal, never replaced, keeps them
      // unreadable for its life: no change will ever come to tell, so its
      // notice takes the hook (its going away reaches the arrival hook).
      // Another device may be replaced by one whose lines only a look finds.
      modemNotice_.Seen(kLinesUnreadable);
      modemNotice_.SetCanTell(kind_.pseudoTerminal);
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

  // Under fdLock_: waits for line changes of the device behind fd_ while it
  // has modem lines; stopped before fd_ is closed.
  std::unique_ptr<ModemWatch> modemWatch_;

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
  const int wakeFd = QueuedDevice::MakeWakeFd();
  if (wakeFd < 0) {
    *error = ErrorFromErrno(errno, ErrnoSource::kPort);
    (void)RestoreLine(fd, original);
    ClosePortDescriptor(fd);
    return nullptr;
  }
  return std::make_unique<TermiosDevice>(path, fd, kind, original, wakeFd);
}

}  // namespace win32

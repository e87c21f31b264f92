// The network serial device: a reader thread that connects, fills the input
// queue and sends what the output buffer holds. See network_device.h.
#include "win32/network_device.h"
#include "win32/comport_changes.h"
#include "win32/dcb_check.h"
#include "win32/errors.h"
#include "win32/name_lookup.h"
#include "win32/posix_io.h"
#include "win32/queued_device.h"
#include "win32/telnet_codec.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace win32 {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr milliseconds kConnectTime{10'000};
constexpr milliseconds kRetryInterval{2'000};
constexpr milliseconds kForever{-1};
constexpr std::size_t kOutLimit = 64 * 1024;
constexpr std::size_t kReadPiece = 64 * 1024;
constexpr std::size_t kSmallRead = 4096;
constexpr milliseconds kGatherTime{2};
constexpr DWORD kDeviceGone = ERROR_DEVICE_NOT_CONNECTED;
// The lines NOTIFY-MODEMSTATE is asked to report: CTS, DSR, RI, CD.
constexpr std::uint8_t kModemMask =
    comport::kModemCts | comport::kModemDsr | comport::kModemRing | comport::kModemCd;

// Rounded up, so that a wait for the deadline does not end just before it.
int MillisecondsUntil(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<milliseconds>(deadline - Clock::now()).count();
  return static_cast<int>(std::clamp<long long>(left, 0, 60'000));
}

DWORD ModemFlags(std::uint8_t state) {
  DWORD status = 0;
  if (state & comport::kModemCts) status |= MS_CTS_ON;
  if (state & comport::kModemDsr) status |= MS_DSR_ON;
  if (state & comport::kModemRing) status |= MS_RING_ON;
  if (state & comport::kModemCd) status |= MS_RLSD_ON;
  return status;
}

class NetworkDevice final : public QueuedDevice {
 public:
  NetworkDevice(const NetworkAddress& address, int wakeFd)
      : QueuedDevice(wakeFd),
        address_(address),
        telnet_(address.scheme == NetworkScheme::kRfc2217) {
    modemNotice_.SetCanTell(telnet_);
    StartReader([this] { ReaderLoop(); });
  }

  ~NetworkDevice() override {
    DWORD ignored = ERROR_SUCCESS;
    Close(&ignored);
  }

  COMMLINK Link() override {
    COMMLINK link{telnet_ ? DWORD{COMMLINK_RFC2217} : DWORD{COMMLINK_TCP}, COMMLINK_OPEN,
                  ERROR_SUCCESS, 0, 0};
    {
      std::lock_guard<std::mutex> guard(outLock_);
      link.Unconfirmed = changes_.Unconfirmed();
      link.Refusals = changes_.Refusals();
    }
    switch (phase_.load()) {
      case Phase::kConnecting:
      case Phase::kNegotiating:
        link.State = everOpen_ ? COMMLINK_DISCONNECTED : COMMLINK_CONNECTING;
        break;
      case Phase::kOpen:
        break;
      case Phase::kDropped:
        link.State = COMMLINK_DISCONNECTED;
        break;
      case Phase::kFailed:
        link.State = COMMLINK_FAILED;
        link.Error = failure_.load();
        break;
    }
    return link;
  }

  bool SetTimeouts(const COMMTIMEOUTS& timeouts, DWORD* error) override {
    timeouts_ = timeouts;
    return true;
  }

  bool SetState(const DCB& dcb, DWORD* error) override {
    if (!ValidDcb(dcb)) {
      *error = ERROR_INVALID_PARAMETER;
      return false;
    }
    std::lock_guard<std::mutex> guard(outLock_);
    if (Gone()) {
      *error = kDeviceGone;
      return false;
    }
    if (!telnet_ || phase_.load() != Phase::kOpen) {
      changes_.Want(dcb);  // sent once the port opens
      return true;
    }
    // The server's answers come to the reader, which also times them.
    changes_.Change(dcb, Clock::now(), &pending_);
    FlushLocked();
    Signal();
    return true;
  }

  bool Confirm(COMMCONFIRM* confirm) override {
    std::lock_guard<std::mutex> guard(outLock_);
    changes_.Report(confirm);
    return true;
  }

  bool Write(const void* buffer, DWORD n, DWORD* written, DWORD* error) override {
    *written = 0;
    const std::uint64_t limitMs = std::uint64_t{timeouts_.WriteTotalTimeoutMultiplier} * n +
                                  timeouts_.WriteTotalTimeoutConstant;
    const bool unlimited =
        timeouts_.WriteTotalTimeoutMultiplier == 0 && timeouts_.WriteTotalTimeoutConstant == 0;
    const Clock::time_point deadline = Clock::now() + milliseconds(limitMs);
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);

    std::unique_lock<std::mutex> lock(outLock_);
    DWORD done = 0;
    while (done < n) {
      if (Gone()) {
        *written = done;
        *error = kDeviceGone;
        return false;
      }
      if (phase_.load() != Phase::kOpen) break;  // connecting: nothing taken yet
      const std::size_t room = kOutLimit - std::min(kOutLimit, Pending());
      // An encoded byte takes two places at most.
      const std::size_t take = std::min<std::size_t>(n - done, telnet_ ? room / 2 : room);
      if (take > 0) {
        if (telnet_) {
          TelnetCodec::EncodeData(bytes + done, take, &pending_);
        } else {
          pending_.insert(pending_.end(), bytes + done, bytes + done + take);
        }
        done += static_cast<DWORD>(take);
        if (!FlushLocked()) continue;  // the next round reports the loss
        if (done == n) break;
      }
      if (unlimited) {
        outChanged_.wait(lock);
      } else if (outChanged_.wait_until(lock, deadline) == std::cv_status::timeout) {
        break;
      }
    }
    if (Pending() > 0) Signal();  // the reader sends the rest
    *written = done;
    return true;
  }

  bool Status(COMSTAT* stat, DWORD* commErrors, DWORD* error) override {
    *stat = COMSTAT{};
    stat->cbInQue = QueuedForStatus();
    std::lock_guard<std::mutex> guard(outLock_);
    *commErrors = Gone() ? CE_IOE : 0;
    stat->cbOutQue = static_cast<DWORD>(Pending());
    return true;
  }

  DWORD ReadLines(DWORD* lines) override {
    if (!telnet_) return ERROR_INVALID_FUNCTION;
    std::lock_guard<std::mutex> guard(outLock_);
    if (Gone()) return kDeviceGone;
    *lines = ModemFlags(modemState_);
    return ERROR_SUCCESS;
  }

  bool Escape(DWORD function, DWORD* error) override {
    std::uint8_t control = 0;
    switch (function) {
      case SETDTR:
        control = comport::kControlDtrOn;
        break;
      case CLRDTR:
        control = comport::kControlDtrOff;
        break;
      case SETRTS:
        control = comport::kControlRtsOn;
        break;
      case CLRRTS:
        control = comport::kControlRtsOff;
        break;
      case SETBREAK:
        control = comport::kControlBreakOn;
        break;
      case CLRBREAK:
        control = comport::kControlBreakOff;
        break;
      case SETXOFF:
      case SETXON:
        return true;  // the server's port runs its own flow control
      default:
        *error = ERROR_INVALID_PARAMETER;
        return false;
    }
    if (!telnet_) {
      *error = ERROR_INVALID_FUNCTION;  // bytes only: no lines to set
      return false;
    }
    std::lock_guard<std::mutex> guard(outLock_);
    if (Gone()) {
      *error = kDeviceGone;
      return false;
    }
    if (control == comport::kControlDtrOn || control == comport::kControlDtrOff) dtr_ = control;
    if (control == comport::kControlRtsOn || control == comport::kControlRtsOff) rts_ = control;
    if (phase_.load() == Phase::kOpen) {
      TelnetCodec::EncodeComPort(comport::kSetControl, {control}, &pending_);
      FlushLocked();
      if (Pending() > 0) Signal();
    }
    return true;
  }

  bool Close(DWORD* error) override {
    if (closed_) return true;
    closed_ = true;
    StopReader();
    std::lock_guard<std::mutex> guard(outLock_);
    CloseSocketLocked();
    return true;
  }

 private:
  enum class Phase { kConnecting, kNegotiating, kOpen, kDropped, kFailed };

  // Under outLock_: the port was open and has lost its connection.
  bool Gone() const {
    const Phase phase = phase_.load();
    return everOpen_ && phase != Phase::kOpen;
  }

  std::size_t Pending() const { return pending_.size() - pendingStart_; }

  // Under outLock_: sends what the socket takes. False when the connection
  // failed (the reader then finds it gone).
  bool FlushLocked() {
    while (Pending() > 0 && sock_ >= 0) {
      const ssize_t sent = RetryOnEintr([&] {
        return ::send(sock_, pending_.data() + pendingStart_, Pending(),
                      MSG_NOSIGNAL | MSG_DONTWAIT);
      });
      if (sent > 0) {
        pendingStart_ += static_cast<std::size_t>(sent);
        continue;
      }
      if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
      dropPending_ = true;
      Signal();
      return false;
    }
    if (Pending() == 0) {
      pending_.clear();
      pendingStart_ = 0;
    } else if (pendingStart_ >= kOutLimit) {
      pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(pendingStart_));
      pendingStart_ = 0;
    }
    return true;
  }

  // Under outLock_: DTR, RTS and the modem mask, as commands in the output
  // buffer. The server answers none of them in a way to wait for.
  void SendLinesLocked() {
    if (dtr_ != 0) TelnetCodec::EncodeComPort(comport::kSetControl, {dtr_}, &pending_);
    if (rts_ != 0) TelnetCodec::EncodeComPort(comport::kSetControl, {rts_}, &pending_);
    TelnetCodec::EncodeComPort(comport::kSetModemStateMask, {kModemMask}, &pending_);
  }

  void CloseSocketLocked() {
    if (sock_ >= 0) ::close(sock_);
    sock_ = -1;
    pending_.clear();
    pendingStart_ = 0;
    dropPending_ = false;
  }

  // ---- reader thread

  void ReaderLoop() {
    while (!Stopping()) {
      switch (phase_.load()) {
        case Phase::kConnecting:  // resolve the name and connect
          Connect();
          break;
        case Phase::kNegotiating:  // telnet options, until COM-PORT-OPTION is agreed
        case Phase::kOpen:         // bytes both ways
          Serve();
          break;
        case Phase::kDropped:  // wait, then try again
          WaitForWake(kRetryInterval);
          if (!Stopping()) phase_ = Phase::kConnecting;
          break;
        case Phase::kFailed:  // until Close
          WaitForWake(kForever);
          break;
      }
    }
  }

  // A connect or negotiation that did not succeed: the first one fails the
  // port, a later one waits for the next try.
  void Fail(DWORD error) {
    std::lock_guard<std::mutex> guard(outLock_);
    CloseSocketLocked();
    if (everOpen_) {
      phase_ = Phase::kDropped;
    } else {
      failure_ = error;
      phase_ = Phase::kFailed;
    }
    outChanged_.notify_all();
  }

  void Connect() {
    deadline_ = Clock::now() + kConnectTime;
    const std::shared_ptr<NameLookup> lookup = NameLookup::Start(address_.host, address_.port);
    if (!lookup) {
      Fail(ErrorFromErrno(errno, ErrnoSource::kConnect));
      return;
    }
    // Close does not wait for the resolver: the lookup is left to end on
    // its own thread, its result dropped.
    while (!lookup->Done() && !Stopping()) {
      const int wait = MillisecondsUntil(deadline_);
      if (wait == 0) {
        Fail(WSAETIMEDOUT);
        return;
      }
      pollfd fds[2] = {{WakeFd(), POLLIN, 0}, {lookup->Fd(), POLLIN, 0}};
      if (RetryOnEintr([&] { return ::poll(fds, 2, wait); }) > 0 && (fds[0].revents & POLLIN))
        DrainWake();
    }
    if (Stopping()) return;
    if (lookup->Result() != 0) {
      errno = lookup->SystemError();
      Fail(ResolveError(lookup->Result()));
      return;
    }
    const addrinfo* found = lookup->Addresses();
    int fd = -1;
    int err = ETIMEDOUT;
    for (const addrinfo* at = found; at != nullptr && fd < 0 && !Stopping(); at = at->ai_next) {
      int thisErr = 0;
      fd = ConnectOne(*at, &thisErr);
      // A refusal says more than an unreachable second address.
      if (fd < 0 && thisErr != 0 && err != ECONNREFUSED) err = thisErr;
    }
    if (Stopping()) {
      if (fd >= 0) ::close(fd);
      return;
    }
    if (fd < 0) {
      Fail(ErrorFromErrno(err, ErrnoSource::kConnect));
      return;
    }
    const int on = 1;
    (void)::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    (void)::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    std::lock_guard<std::mutex> guard(outLock_);
    sock_ = fd;
    if (telnet_) {
      codec_ = TelnetCodec{};
      codec_.Start(&pending_);
      FlushLocked();
      phase_ = Phase::kNegotiating;
    } else {
      OpenLocked();
    }
  }

  // Under outLock_: the port is open (again): settings go out.
  void OpenLocked() {
    if (telnet_) {
      changes_.Connected(Clock::now(), &pending_);
      SendLinesLocked();
      FlushLocked();
    }
    modemState_ = 0;
    everOpen_ = true;
    phase_ = Phase::kOpen;
    modemNotice_.Seen(telnet_ ? 0 : kLinesUnreadable);
    outChanged_.notify_all();
  }

  void Serve() {
    // A server that forwards its device's bytes in small segments would have
    // the reader woken for each: after a small read it lets two milliseconds'
    // worth gather first (the window takes the queue at its ticks anyway).
    if (smallRead_) {
      smallRead_ = false;
      WaitForWake(kGatherTime);
      if (Stopping()) return;
    }
    const bool negotiating = phase_.load() == Phase::kNegotiating;
    bool wantOut = false;
    bool sendFailed = false;
    int wait = negotiating ? MillisecondsUntil(deadline_) : -1;
    {
      std::lock_guard<std::mutex> guard(outLock_);
      // Settings the server left unanswered for too long count as refused.
      changes_.Expire(Clock::now(), &pending_);
      FlushLocked();
      if (const auto next = changes_.NextDeadline(); next && !negotiating)
        wait = MillisecondsUntil(*next);
      sendFailed = dropPending_;
      wantOut = Pending() > 0;
    }
    if (sendFailed) {
      Drop();
      return;
    }
    if (negotiating && wait == 0) {
      Fail(WSAETIMEDOUT);
      return;
    }
    const bool full = !RoomOrWait();
    const short events = static_cast<short>((full ? 0 : POLLIN) | (wantOut ? POLLOUT : 0));
    pollfd fds[2] = {{WakeFd(), POLLIN, 0}, {sock_, events, 0}};
    if (RetryOnEintr([&] { return ::poll(fds, 2, wait); }) < 0) {
      Drop();
      return;
    }
    if (fds[0].revents & POLLIN) DrainWake();
    if (fds[1].revents & POLLOUT) {
      std::lock_guard<std::mutex> guard(outLock_);
      FlushLocked();
      outChanged_.notify_all();
    }
    if (fds[1].revents & POLLIN) {
      readBytes_ = 0;
      if (!ReadAvailable()) {
        Drop();
        return;
      }
      smallRead_ = phase_.load() == Phase::kOpen && readBytes_ < kSmallRead;
      HandleTelnet();
    } else if (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) {
      Drop();
    }
  }

  bool ReadAvailable() {
    if (!telnet_) {
      return Fill([this](iovec* parts, int count, std::size_t* stored) {
        const ssize_t n = RetryOnEintr([&] { return ::readv(sock_, parts, count); });
        *stored = n > 0 ? static_cast<std::size_t>(n) : 0;
        readBytes_ += *stored;
        return n;
      });
    }
    return Fill([this](iovec* parts, int count, std::size_t* stored) {
      // Decoding only shrinks: reading no more than the room fits.
      std::size_t room = 0;
      for (int i = 0; i < count; ++i) room += parts[i].iov_len;
      raw_.resize(kReadPiece);
      decoded_.resize(kReadPiece);
      const std::size_t want = std::min(room, kReadPiece);
      const ssize_t n = RetryOnEintr([&] { return ::recv(sock_, raw_.data(), want, 0); });
      *stored = 0;
      if (n <= 0) return n;
      readBytes_ += static_cast<std::size_t>(n);
      std::size_t decodedCount = codec_.Decode(raw_.data(), static_cast<std::size_t>(n),
                                               decoded_.data(), &replies_, &messages_);
      std::size_t at = 0;
      for (int i = 0; i < count && at < decodedCount; ++i) {
        const std::size_t piece = std::min(parts[i].iov_len, decodedCount - at);
        std::memcpy(parts[i].iov_base, decoded_.data() + at, piece);
        at += piece;
      }
      *stored = decodedCount;
      return n;
    });
  }

  // What the decoder found besides data: replies go out, answers and
  // notifications are taken in, and an agreed COM-PORT-OPTION opens the port.
  void HandleTelnet() {
    if (!telnet_) return;
    std::lock_guard<std::mutex> guard(outLock_);
    pending_.insert(pending_.end(), replies_.begin(), replies_.end());
    replies_.clear();
    for (const TelnetCodec::ComPortMessage& message : messages_) {
      if (message.command == comport::kNotifyModemState + comport::kServerReply) {
        if (message.value.size() == 1) {
          modemState_ = message.value[0];
          modemNotice_.Seen(ModemFlags(modemState_));
        }
      } else {
        changes_.Answer(message, Clock::now(), &pending_);
      }
    }
    messages_.clear();
    if (phase_.load() == Phase::kNegotiating) {
      if (codec_.Broken()) {
        failPending_ = ERROR_BAD_NET_RESP;
      } else if (codec_.ComPortAccepted()) {
        OpenLocked();
      } else if (codec_.ComPortRefused()) {
        failPending_ = ERROR_NOT_SUPPORTED;
      }
    }
    FlushLocked();
    if (failPending_ != ERROR_SUCCESS) {
      const DWORD error = failPending_;
      failPending_ = ERROR_SUCCESS;
      CloseSocketLocked();
      if (everOpen_) {
        phase_ = Phase::kDropped;
      } else {
        failure_ = error;
        phase_ = Phase::kFailed;
      }
      outChanged_.notify_all();
    }
  }

  // The connection ended or failed: before the port opened, the server
  // closed at once.
  void Drop() {
    if (phase_.load() == Phase::kNegotiating) {
      Fail(WSAECONNRESET);
      return;
    }
    std::lock_guard<std::mutex> guard(outLock_);
    CloseSocketLocked();
    phase_ = Phase::kDropped;
    modemNotice_.Seen(kLinesUnreadable);
    outChanged_.notify_all();
  }

  // Connects to one address within the deadline; -1 with *err (an errno)
  // when it did not, or when the device is closing (*err 0 then).
  int ConnectOne(const addrinfo& address, int* err) {
    const int fd = ::socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                            address.ai_protocol);
    if (fd < 0) {
      *err = errno;
      return -1;
    }
    if (RetryOnEintr([&] { return ::connect(fd, address.ai_addr, address.ai_addrlen); }) == 0)
      return fd;
    if (errno != EINPROGRESS) {
      *err = errno;
      ::close(fd);
      return -1;
    }
    for (;;) {
      if (Stopping()) {
        *err = 0;
        ::close(fd);
        return -1;
      }
      const int wait = MillisecondsUntil(deadline_);
      if (wait == 0) {
        *err = ETIMEDOUT;
        ::close(fd);
        return -1;
      }
      pollfd fds[2] = {{fd, POLLOUT, 0}, {WakeFd(), POLLIN, 0}};
      const int ready = ::poll(fds, 2, wait);
      if (ready < 0 && errno != EINTR) {
        *err = errno;
        ::close(fd);
        return -1;
      }
      if (ready > 0 && (fds[1].revents & POLLIN)) DrainWake();
      if (ready > 0 && fds[0].revents != 0) break;
    }
    int result = 0;
    socklen_t length = sizeof result;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &result, &length) < 0) result = errno;
    if (result != 0) {
      *err = result;
      ::close(fd);
      return -1;
    }
    return fd;
  }

  const NetworkAddress address_;
  const bool telnet_;

  std::atomic<Phase> phase_{Phase::kConnecting};
  std::atomic<DWORD> failure_{ERROR_SUCCESS};
  Clock::time_point deadline_{};  // reader thread only

  // Under outLock_ (written by the reader thread only, so it reads it freely).
  std::mutex outLock_;
  std::condition_variable outChanged_;
  int sock_ = -1;
  std::atomic<bool> everOpen_{false};  // read by Link without the lock
  bool dropPending_ = false;
  DWORD failPending_ = ERROR_SUCCESS;
  std::vector<std::uint8_t> pending_;
  std::size_t pendingStart_ = 0;
  // The line settings wanted, sent, confirmed and refused.
  ComPortChanges changes_;
  std::uint8_t dtr_ = 0;  // the last SET-CONTROL of DTR, 0 before any
  std::uint8_t rts_ = 0;
  std::uint8_t modemState_ = 0;

  // Reader thread only.
  std::size_t readBytes_ = 0;  // by the last ReadAvailable
  bool smallRead_ = false;     // it read less than kSmallRead
  TelnetCodec codec_;
  TelnetCodec::Bytes raw_;
  std::vector<std::uint8_t> decoded_;
  TelnetCodec::Bytes replies_;
  std::vector<TelnetCodec::ComPortMessage> messages_;

  // The caller's thread only.
  COMMTIMEOUTS timeouts_{};
  bool closed_ = false;
};

}  // namespace

std::unique_ptr<CommDevice> OpenNetworkDevice(const NetworkAddress& address, DWORD* error) {
  const int wakeFd = QueuedDevice::MakeWakeFd();
  if (wakeFd < 0) {
    *error = ErrorFromErrno(errno, ErrnoSource::kPort);
    return nullptr;
  }
  return std::make_unique<NetworkDevice>(address, wakeFd);
}

}  // namespace win32

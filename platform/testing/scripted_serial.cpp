// The scripted serial device: a CommDevice that plays the script of a shared
// ScriptedSerial and records every call into it.
#include "testing/scripted_serial.h"

#include "win32/comm_device.h"

#include <algorithm>

namespace testing_seams {
namespace {

// The device paths of attached scripts never name a file: CreateFileA reaches
// them only through the overlay.
std::string ScriptedPath(const std::string& portName) {
  return "scripted:" + portName;
}

class ScriptedDevice : public win32::CommDevice {
 public:
  explicit ScriptedDevice(std::shared_ptr<ScriptedSerial> script) : s_(std::move(script)) {}

  ~ScriptedDevice() override {
    // Dropped without a successful Close (e.g. at exit): the device is free again.
    if (!closed_) Release();
  }

  bool Setup(DWORD inQueue, DWORD outQueue, DWORD* error) override {
    s_->inQueueSize = inQueue;
    s_->outQueueSize = outQueue;
    return true;
  }

  bool SetTimeouts(const COMMTIMEOUTS& timeouts, DWORD* error) override {
    s_->timeouts = timeouts;
    return true;
  }

  bool SetState(const DCB& dcb, DWORD* error) override {
    ++s_->setStateCalls;
    if (!Present(error)) return false;
    s_->lastDcb = dcb;
    return Succeeds(s_->setStateError, error);
  }

  bool Read(void* buffer, DWORD n, DWORD* read, DWORD* error) override {
    ++s_->readCalls;
    *read = 0;
    if (s_->failReads) return Succeeds(ERROR_READ_FAULT, error);
    const std::size_t count = std::min<std::size_t>(n, s_->input.size());
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::copy_n(s_->input.begin(), count, out);
    s_->input.erase(s_->input.begin(), s_->input.begin() + static_cast<std::ptrdiff_t>(count));
    *read = static_cast<DWORD>(count);
    return true;
  }

  void NotifyArrival(std::function<void()> hook) override {
    s_->arrival = std::move(hook);
    s_->Deliver(std::string());  // bytes queued already: at once
  }

  bool Write(const void* buffer, DWORD n, DWORD* written, DWORD* error) override {
    s_->writeSizes.push_back(n);
    *written = 0;
    if (!Present(error)) return false;
    DWORD accepted = n;
    if (!s_->writeAccepts.empty()) {
      accepted = std::min(n, s_->writeAccepts.front());
      s_->writeAccepts.pop_front();
    }
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    s_->written.insert(s_->written.end(), bytes, bytes + accepted);
    *written = accepted;
    return true;
  }

  bool Status(COMSTAT* stat, DWORD* commErrors, DWORD* error) override {
    ++s_->statusCalls;
    *stat = COMSTAT{};
    *commErrors = 0;
    if (!Succeeds(s_->statusError, error)) return false;
    stat->cbInQue = static_cast<DWORD>(s_->input.size());
    if (s_->vanished) {
      *commErrors = CE_IOE;
    } else {
      stat->cbOutQue = s_->outQueueFill;
    }
    return true;
  }

  bool ModemStatus(DWORD* status, DWORD* error) override {
    ++s_->modemStatusCalls;
    *status = 0;
    if (!Present(error)) {
      s_->modemNotice.Reported(win32::kLinesUnreadable);
      return false;
    }
    *status = s_->modemStatus;
    s_->modemNotice.Reported(*status);
    return true;
  }

  bool NotifyModemChange(std::function<void()> hook) override {
    if (!s_->vanished) s_->modemNotice.Seen(s_->modemStatus);
    return s_->modemNotice.Arm(std::move(hook));
  }

  bool Escape(DWORD function, DWORD* error) override {
    s_->escapes.push_back(function);
    if (!Present(error) || !Succeeds(s_->escapeError, error)) return false;
    if (function == SETBREAK || function == CLRBREAK) s_->breakOn = function == SETBREAK;
    return true;
  }

  bool Close(DWORD* error) override {
    if (!Succeeds(s_->closeError, error)) return false;
    if (!closed_) {
      closed_ = true;
      ++s_->closes;
      Release();
    }
    return true;
  }

 private:
  // False with *error = code when the script asks for a failure, else true.
  static bool Succeeds(DWORD code, DWORD* error) {
    if (code == 0) return true;
    *error = code;
    return false;
  }

  // False with ERROR_DEVICE_NOT_CONNECTED while the script plays a device
  // that went away.
  bool Present(DWORD* error) const {
    return Succeeds(s_->vanished ? ERROR_DEVICE_NOT_CONNECTED : 0, error);
  }

  // The device is free again, and a closed device calls no hook.
  void Release() {
    s_->isOpen = false;
    s_->arrival = nullptr;
    s_->modemNotice.Arm(nullptr);
  }

  std::shared_ptr<ScriptedSerial> s_;
  bool closed_ = false;
};

}  // namespace

std::shared_ptr<ScriptedSerial> ScriptedSerial::Attach(const std::string& portName) {
  auto script = std::make_shared<ScriptedSerial>();
  const std::string path = ScriptedPath(portName);
  // The opener owns the script, so it lives as long as the overlay entry does
  // (and as long as an open handle, through the device).
  win32::RegisterCommDevice(path, [script](DWORD* error) -> std::unique_ptr<win32::CommDevice> {
    if (script->openError != 0) {
      *error = script->openError;
      return nullptr;
    }
    if (script->isOpen) {  // exclusive, like a real port
      *error = ERROR_ACCESS_DENIED;
      return nullptr;
    }
    script->isOpen = true;
    script->vanished = false;
    ++script->opens;
    return std::make_unique<ScriptedDevice>(script);
  });
  win32::SetPortOverlay(portName, path);
  return script;
}

void ScriptedSerial::DetachAll() {
  win32::ClearCommSeams();
}

void ScriptedSerial::Deliver(const std::string& bytes) {
  Deliver(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

void ScriptedSerial::Deliver(const std::vector<std::uint8_t>& bytes) {
  input.insert(input.end(), bytes.begin(), bytes.end());
  if (input.empty() || !arrival) return;
  const std::function<void()> hook = std::move(arrival);
  arrival = nullptr;
  hook();
}

void ScriptedSerial::ChangeModemLines(DWORD lines) {
  modemStatus = lines;
  if (!vanished) modemNotice.Seen(lines);
}

void ScriptedSerial::CannotWatchModemLines() {
  modemNotice.SetCanTell(false);
}

}  // namespace testing_seams

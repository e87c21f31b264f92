// What a port session tells whoever shows it (the window, or a run without
// one): the received bytes that are the screen's, the echo of a paste, the
// texts of the transfer panel, a beep, a failure that needs a box, the port's
// state as the status shows it, what runs on the port, and that the tick has
// work again. Every call comes on the session's thread, from a command or a
// tick of the session.
#pragma once

#include <windows.h>

#include <QString>

#include <cstddef>
#include <cstdint>
#include <string>

// What runs on the port: a file send (or the paste, which shows on the same
// controls once it outlasts its first step), a capture, the text log, a
// transfer protocol.
enum TRunning : int {
  rnSend = 0,
  rnPaste = 1,
  rnCapture = 2,
  rnTextLog = 3,
  rnTransfer = 4,
};

class TPortSessionHost {
 public:
  // Received bytes that no transfer takes: the screen's.
  virtual void Received(const BYTE* bytes, DWORD count) = 0;
  // Bytes [from, to) of a paste's bytes went out: their echo.
  virtual void PasteSent(const std::string& bytes, std::size_t from, std::size_t to) = 0;
  // The transfer panel's text: the progress and result of a send, a paste
  // or a transfer, or a notice.
  virtual void TransferText(const QString& text) = 0;
  // The simple beep of a refusal and of a transfer's end.
  virtual void Bell() = 0;
  // A failure that needs a box, with the box's caption; text in the local
  // 8-bit encoding, lines parted by "\n\r".
  virtual void Failure(const char* caption, const std::string& text) = 0;
  // A tick found the port's device gone or back, or a network port's
  // connection changed.
  virtual void PortChanged() = 0;
  // A network port's connect failed (code: the open error); the port is
  // closed.
  virtual void PortFailed(std::int32_t code) = 0;
  // A send, paste, capture, text log or transfer started or ended.
  virtual void RunningChanged(TRunning what) = 0;
  // Something the tick drives started: the tick wakes, at once with now.
  virtual void WakeTick(bool now) = 0;

 protected:
  ~TPortSessionHost() = default;
};

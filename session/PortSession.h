// TPortSession: what happens on the port, with a window or without one. It
// owns the port object (TComPort) and with it the line settings in force,
// what Enter sends, the buffer received bytes are taken into, who owns the
// port's output (nobody, a file send, a paste, a transfer protocol) and the
// one paced writer that serves them, the capture, the text log, the transfer
// protocols with the ZMODEM start spotted in what arrives, the break and
// what a lost port ends.
//
// It is driven from outside: commands (a send, a paste, a protocol chosen,
// typed bytes), and the poll tick in two halves, DrainInput, which takes what
// the input queue holds in received blocks (each to the running transfer or
// to the screen, then to the capture and the text log), and Tick, which moves
// the output owner's next bytes and times the break, the transfer's waits and
// the port's state; AfterTick, once the tick's guard is down, shows the boxes
// of what ended. What it has to tell goes to its host (session/
// PortSessionHost.h).
//
// The members are defined by concern: the tick, the port and typed bytes
// (PortSession.cpp), the output owner's step (Output.cpp), sending a file
// (SendFile.cpp), capturing (Capture.cpp), pasting (Paste.cpp), a lost port
// (PortLoss.cpp), the transfer protocols (Transfers.cpp), the text log
// (TextLogging.cpp) and the break (Break.cpp).
#pragma once

#include <windows.h>

#include "port/ComPort.h"
#include "port/LineSettings.h"
#include "session/PortSessionHost.h"
#include "transfer/TextLog.h"
#include "transfer/TransferSession.h"
#include "transfer/ZmodemStart.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

constexpr int kSendBufferSize = 32768;
constexpr int kReceiveBufferSize = 33792;

// Who owns the port's output: bytes go out for at most one of them at a time
// (typed keys always go out at once, between them).
enum TOutputOwner : int {
  ooNobody = 0,
  ooSendFile = 1,  // a file being sent (FSendFile)
  ooPaste = 2,     // a paste (FPasteBytes)
  ooTransfer = 3,  // a transfer protocol's session
};

// Why the port under a running transfer was lost.
enum TPortLoss : int {
  plDeviceGone = 0,  // its device went away
  plClosed = 1,      // a command closes, reopens or changes it
};

// The transfer protocols.
enum TProtocol : int { tpXmodem = 0, tpYmodem = 1, tpZmodem = 2 };

// What one DrainInput took: the bytes, and whether the queue still holds
// some that the tick's time did not allow for.
struct TDrained {
  DWORD received = 0;
  bool leftOver = false;
};

struct TPaceResult;

class TPortSession {
 public:
  explicit TPortSession(TPortSessionHost& host);
  ~TPortSession();
  TPortSession(const TPortSession&) = delete;
  TPortSession& operator=(const TPortSession&) = delete;

  // ---------------------------------------------------------------- the port
  std::unique_ptr<TComPort> FPort = std::make_unique<TComPort>();
  // Most bytes of a file or paste moved in one tick, by the rate
  // (SendChunkSize); the pause after each such step.
  std::uint16_t FSendChunk = 1024;
  std::int32_t FSendDelay = 0;
  TEnterSends FEnter = esCR;
  // The bytes taken from the port in the current block, from index 0.
  std::unique_ptr<BYTE[]> FReceiveBuffer = std::make_unique<BYTE[]>(kReceiveBufferSize);
  // The port's device was gone, and its connection stood, as last reported
  // (PortChanged); a connect that failed, for AfterTick.
  std::int32_t FLastDetached = 0;
  DWORD FLastLinkState = COMMLINK_OPEN;
  DWORD FConnectError = ERROR_SUCCESS;
  // What the far end of a network port refused, for the box after the tick.
  std::string FRefusalText;

  // ---------------------------------------------------------------- the output owner
  TOutputOwner FOutputOwner = ooNobody;
  // Since when the owner's bytes have been held back (no room, CTS low):
  // FOutputHeld while they are.
  bool FOutputHeld = false;
  DWORD FOutputHeldSince = 0;
  // A file being sent: its handle (INVALID_HANDLE_VALUE when none), one
  // block of it, its size (the low 32 bits) and the bytes sent, its base name.
  HANDLE FSendFile = INVALID_HANDLE_VALUE;
  std::unique_ptr<BYTE[]> FSendBuffer = std::make_unique<BYTE[]>(kSendBufferSize);
  DWORD FSendSize = 0;
  DWORD FSentBytes = 0;
  QString FSendName;
  // A paste on its way to the port: its bytes and how many the port took;
  // FPasteShown once it outlasted its first step (the send controls say so).
  std::string FPasteBytes;
  std::size_t FPasteSent = 0;
  bool FPasteShown = false;

  // ---------------------------------------------------------------- capture and text log
  // The capture file (INVALID_HANDLE_VALUE when none), its base name and the
  // bytes written to it.
  HANDLE FCaptureFile = INVALID_HANDLE_VALUE;
  QString FCaptureName;
  std::uint64_t FCapturedBytes = 0;
  TTextLog FTextLog;

  // ---------------------------------------------------------------- transfers
  // The transfer protocol running (the output owner ooTransfer), and what goes
  // with it: the folder receives write into, the folder the session started
  // in until one is chosen; XMODEM1K and ZMODEM of the settings; the ZMODEM
  // start looked for in what arrives while nothing owns the output; whether
  // a typed key was refused (only the first beeps); a notice shown in the
  // transfer panel in place of the progress until FTransferNoticeUntil; when
  // the progress was last shown; the panel's text as last set.
  std::unique_ptr<TTransferSession> FTransfer;
  QString FReceiveFolder;
  std::int32_t FXmodem1K = 0;
  std::int32_t FZmodemAuto = 1;
  TZmodemStart FZmodemStart;
  bool FKeyRefused = false;
  bool FTransferNotice = false;
  DWORD FTransferNoticeUntil = 0;
  DWORD FTransferShownAt = 0;
  QString FTransferText;
  // How the last transfer ended: done, or failed with its reason.
  bool FLastTransferDone = false;
  QString FLastTransferReason;

  // ---------------------------------------------------------------- break and loss
  // A break held since FBreakSince, which the tick ends.
  bool FBreakOn = false;
  DWORD FBreakSince = 0;
  // What the transfers a lost port ended got to, and what a failed transfer
  // says, for the boxes after the tick or the command; empty when nothing.
  QString FPortLossText;
  QString FTransferFailText;

  // ---------------------------------------------------------------- the tick (PortSession.cpp)
  // Takes what the input queue holds, in blocks of the receive buffer, while
  // the tick has time (the first block always comes).
  TDrained DrainInput();
  // A received block: to the running transfer (what it does not take, and
  // everything while none runs, to the screen), or a ZMODEM start from the
  // device that starts a receive.
  void ReceiveBlock(const BYTE* bytes, DWORD count);
  // The tick's timed work: what a device gone ends (the capture too unless
  // received bytes are still queued), the output owner's step, the break,
  // and the port's state.
  void Tick(bool lossEndsCapture);
  // After the tick: a network port whose connect failed is closed and
  // reported, else the boxes of a refused change and of what ended are
  // shown.
  void AfterTick();
  // Something the tick drives and times is under way.
  bool Busy() const;

  // ---------------------------------------------------------------- port and typed bytes
  // (PortSession.cpp) Opens the port as set; false when it failed (LastError says why).
  bool Open();
  // Closes the port (what runs on it ends as a lost port's) and opens it
  // under name.
  bool Reopen(const char* name);
  // The rate of the open port, or the closed port opened at that rate: the
  // port's result (< 0: failed; an open port that refused it is closed).
  std::int32_t ChangeRate(const char* rate);
  // Typed bytes to the open port at once; a byte it does not take beeps.
  // Nothing goes out while a transfer runs.
  void SendTyped(const char* bytes, std::size_t count);
  // Bytes the screen answers with, to the open port.
  void SendReply(const char* bytes, std::size_t count);
  // A key typed while a transfer runs is not sent: true then. The first
  // beeps; each shows why in the transfer panel.
  bool RefuseKeyDuringTransfer();
  // Ends what runs on the port before it goes: a transfer tells the far end
  // it stops, as far as the port takes it at once (its reason: why), a send,
  // a paste, the capture and the text log stop.
  void StopAll(const QString& why);

  // ---------------------------------------------------------------- output (Output.cpp,
  // SendFile.cpp, Paste.cpp)
  void OutputStep();
  // Follows a step that held its bytes back; after a second of CTS low the
  // transfer panel says so.
  void NoteOutputHold(const TPaceResult& step);
  // Starts sending the file at path; false when it cannot be opened.
  bool OpenSendFile(const char* path);
  void StopSending();
  std::uint16_t SendChunkSize();
  void SendStep();
  // The bytes of the file sent so far and its size, 64-bit.
  void SendProgress(std::uint64_t* sent, std::uint64_t* size);
  // A paste can start or add to the one that runs: the port is open and its
  // output free or pasting.
  bool CanPaste() const;
  // Bytes of a paste to the port, as a file is sent; a paste while one runs
  // goes out after it. Refused (a beep) when it cannot.
  void Paste(const std::string& bytes);
  void PasteStep();
  void StopPaste();
  bool Pasting() const { return FOutputOwner == ooPaste; }

  // ---------------------------------------------------------------- capture, text log
  // (Capture.cpp, TextLogging.cpp) Starts a capture into path, emptied first, or kept and written
  // after with append. False, with a beep, when it cannot be opened.
  bool OpenCaptureFile(const char* path, bool append = false);
  void StopCapture();
  // The n bytes of the receive buffer to the capture file.
  void CaptureStep(DWORD n);
  // Starts the text log into path; a box says when it cannot.
  bool StartTextLog(const char* path, TTextLog::TLogMode mode);
  void StopTextLog();
  void TextLogStep(const BYTE* bytes, DWORD n);

  // ---------------------------------------------------------------- transfers (Transfers.cpp)
  // The port is open and its output free.
  bool CanStartTransfer() const;
  // Starts sending files (XMODEM: the first) or receiving into folder (as
  // name, which only XMODEM needs); false when the port is not free.
  bool StartSend(TProtocol protocol, const QStringList& files);
  bool StartReceive(TProtocol protocol, const QString& folder, const QString& name = {});
  // The folder receives write into: the one last chosen, else the folder the
  // session started in.
  QString ReceiveFolderNow();
  void CancelTransfer();
  void TransferStep();

  // ---------------------------------------------------------------- break (Break.cpp)
  // Holds the line in break; the tick ends it 250 ms later.
  void SendBreak();
  void BreakStep();

  // ---------------------------------------------------------------- a lost port (PortLoss.cpp)
  // A file send and a paste end at once, a capture too when capture is set;
  // what they got to is kept for ReportPortLoss, which shows it in one box.
  void EndTransfersOnPortLoss(TPortLoss why, bool capture);
  void ReportPortLoss();

 private:
  // The panel's text.
  void ShowTransferText(const QString& text);
  // Closes a send's or a capture's file; false, with a beep, when it would
  // not close.
  bool CloseFile(HANDLE& file);
  // A send that ends: the file is closed, the transfer panel gets text, and
  // the beep sounds.
  void FinishSending(const QString& text);
  // A paste that outlasts its first step shows on the send controls and its
  // progress in the transfer panel; at its end they are as before and the
  // panel reads result.
  void ShowPasteProgress();
  void EndPaste(const QString& result);
  // Takes the port for session; notice, when given, shows first.
  void StartTransfer(std::unique_ptr<TTransferSession> session, const QString& notice = {});
  void StartZmodemReceive(const QString& notice);
  // A transfer that is over gives the port back: the result in the transfer
  // panel, the beep, and for a failure the box (unless box is false: the
  // caller says why itself).
  void EndTransfer(bool box);
  void ShowTransferProgress();
  void ShowTransferNotice(const QString& text);
  void ReportTransferFailure();
  // The port's state as it is now is the state reported.
  void SyncPortState();
  // Reports a change of the port's state since the last report.
  void NotePortState();

  TPortSessionHost& FHost;
};

// The base name of a path: the last non-empty piece between separators.
QString BaseName(const char* path);

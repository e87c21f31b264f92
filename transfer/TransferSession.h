// A file transfer protocol running on the port: XMODEM, YMODEM, ZMODEM. While
// it runs it owns the port's bytes in both directions:
//
//   Receive   the poll tick hands it each block received from the port, in
//             place of the screen; it says how many bytes it took. All of
//             them while it runs; once it has ended, the bytes after the one
//             that ended it are not taken and go back to the screen.
//   Tick      called by every poll tick: timeouts and retries, timed by
//             GetTickCount, and for ZMODEM the child program's output.
//   Waiting,  what it has to send: the paced writer hands Waiting's bytes to
//   Taken     the port in pieces within the output queue's room and tells
//             Taken how many the port took; the rest waits for the next tick.
//   Cancel    the user's stop: the far end is told (CAN, or the ZMODEM
//             abort) and a file being received is removed.
//   Abandon   the port is gone: the transfer ends at once with the reason,
//             nothing more goes out and a file being received is removed.
//   SetWake   who runs it is called when it has work that no received bytes
//             brought (a child program's output): a tick should come soon.
//
// A session that has ended (Ended) may still have bytes waiting (its last
// ACK, the CANs that tell the far end) and, after a failure, takes what the
// far end still sends until the line has been quiet for a second, so that the
// rest of a block does not land on the screen. A far end that was told to
// stop and still asks for more is told twice more: a receiver may throw away
// what came with the block it was reading. Over says that it is all done and
// the port can go back to the screen and the keys.
//
// Progress (protocol, bytes, size, percent, rate) and the result (what was
// sent or received, or why it stopped) read as the transfer panel shows them.
#pragma once

#include <windows.h>

#include <QString>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

enum class TTransferResult {
  trRunning,
  trDone,    // every file sent or received
  trFailed,  // stopped: Reason says why
};

enum class TTransferDirection { tdSend, tdReceive };

class TTransferSession {
 public:
  virtual ~TTransferSession() = default;
  TTransferSession(const TTransferSession&) = delete;
  TTransferSession& operator=(const TTransferSession&) = delete;

  DWORD Receive(const BYTE* bytes, DWORD count);
  void Tick();
  void Cancel();
  void Abandon(const QString& reason);
  void SetWake(std::function<void()> wake) { FWake = std::move(wake); }

  // The bytes waiting for the port, *bytes pointing at the first; 0 when none.
  DWORD Waiting(const BYTE** bytes) const;
  // The port took the first count bytes of Waiting's.
  void Taken(DWORD count);

  bool Ended() const { return FResult != TTransferResult::trRunning; }
  bool Over() const;
  TTransferResult Result() const { return FResult; }

  const char* Protocol() const { return FProtocol; }
  TTransferDirection Direction() const { return FDirection; }
  // Why it stopped ("cancelled by the device", "no answer for 100 s", ...);
  // empty while it runs and after success.
  const QString& Reason() const { return FReason; }
  // The file in hand, or the last one: its base name, for the message that
  // names the file a failure concerns. Empty before the first file.
  const QString& FileName() const { return FFileName; }
  // The bytes of the file in hand so far, its size when known, and the
  // percentage of it (-1 when the size is unknown).
  std::uint64_t Bytes() const { return FBytes; }
  std::uint64_t Size() const { return FSize; }
  bool SizeKnown() const { return FSizeKnown; }
  int Percent() const;
  // "YMODEM 37 % 41.2 KiB 10.9 KiB/s"; the percentage only with a known size.
  QString ProgressText() const;
  // "the YMODEM receive of fw.bin", "the XMODEM send": for messages.
  QString What() const;
  // "YMODEM sent fw.bin, 1025 bytes", "YMODEM received 3 files, 3075 bytes",
  // "XMODEM stopped: no answer for 100 s".
  QString ResultText() const;

  // The size and speed of an amount of bytes as the texts show them:
  // "812 B", "41.2 KiB", "3.0 MiB".
  static QString Amount(std::uint64_t bytes);

 protected:
  TTransferSession(const char* protocol, TTransferDirection direction);

  // The protocol's own handling. OnReceive and OnStop are called only while
  // the session runs, OnTick by every Tick, also after the end. OnReceive
  // returns how many bytes it took, all of them unless it ended on one of
  // them. OnStop ends the transfer with the reason (through Fail), telling
  // the far end or not.
  virtual DWORD OnReceive(const BYTE* bytes, DWORD count) = 0;
  virtual void OnTick() = 0;
  virtual void OnStop(const QString& reason, bool tellFarEnd) = 0;
  // True while the session still holds something outside (a child program)
  // that must end before the session is over.
  virtual bool Busy() const { return false; }

  // Asks for a tick soon (SetWake).
  void Wake() {
    if (FWake) FWake();
  }

  // Queues bytes for the port.
  void Queue(const BYTE* bytes, std::size_t count);
  void Queue(BYTE byte) { Queue(&byte, 1); }
  bool Sending() const { return FOutHead < FOut.size(); }
  // What tells the far end to stop; finishFrame: the rest of a frame that
  // has begun to go out goes first (the far end would read what follows as
  // part of it), else what waits is dropped at once.
  void SetAbort(std::vector<BYTE> abort, bool finishFrame);

  // A new file: its name, its size when known; the rate counts from here.
  void BeginFile(const QString& name, std::uint64_t size, bool sizeKnown);
  void SetBytes(std::uint64_t bytes) { FBytes = bytes; }
  // The file in hand is complete: it counts towards the result.
  void FileDone(std::uint64_t bytes);
  // Sets the session's total when it is not the sum of the files (ZMODEM).
  void SetTotals(int files, std::uint64_t bytes);

  // The end. Done: the bytes after the one that ended it go to the screen.
  // Failed: the reason is kept, what waits is dropped and, with tellFarEnd,
  // the abort goes out; what the far end still sends is taken until the
  // line has been quiet for a second.
  void Finish();
  void Fail(const QString& reason, bool tellFarEnd);

  // GetTickCount when the last byte came from the far end or the last byte
  // waiting went out: the start of a wait for an answer.
  DWORD LastHeard() const { return FLastHeard; }
  void Heard() { FLastHeard = GetTickCount(); }
  // "no answer for 100 s": the time since the far end last sent a byte (or
  // since the start), for a transfer that ends because it went silent.
  QString NoAnswer() const;

 private:
  const char* FProtocol;
  TTransferDirection FDirection;
  TTransferResult FResult = TTransferResult::trRunning;
  QString FReason;
  QString FFileName;
  std::uint64_t FBytes = 0;
  std::uint64_t FSize = 0;
  bool FSizeKnown = false;
  DWORD FFileStart = 0;  // GetTickCount when the file in hand began
  int FFiles = 0;        // files complete
  std::uint64_t FTotal = 0;
  std::vector<BYTE> FOut;
  std::size_t FOutHead = 0;  // FOut's bytes before this went out
  DWORD FLastHeard = 0;
  DWORD FLastFarByte = 0;  // GetTickCount when the far end last sent a byte
  bool FPurging = false;   // failed: taking what the far end still sends
  std::vector<BYTE> FAbort;
  bool FFinishFrame = true;
  int FAbortsLeft = 0;  // times the abort is sent again to a far end that goes on
  std::function<void()> FWake;
};

// The part every serial device kind shares: the input queue that a reader
// thread fills, the wake-up of that thread, the hook of NotifyArrival, and the
// modem lines as GetCommModemStatus reports them with the ModemNotice
// (modem_notice.h) behind NotifyModemChange. The termios device and the
// network devices derive from it; each brings its own reader loop, its own way
// of getting bytes and its own way of reading the lines (ReadLines).
//
// The queue is a single-producer, single-consumer ring (input_ring.h) of
// 1 MiB, or the next power of two above what SetupComm asks. The reader
// thread puts bytes in through Fill, the caller's thread takes them through
// Read (or ReadFile's in-line TakeOne) without a lock between the two. When
// the queue is full the reader stops taking from its source (RoomOrWait) and
// is woken again once 64 KiB are free. Only Setup, which may move the queue
// into a larger ring, shares a mutex with Fill. The arrival hook runs on the
// reader thread when Fill puts bytes into the empty queue, under a mutex that
// NotifyArrival holds too, so a hook replaced is never running.
//
// The wake-up is an eventfd: the reader polls it beside its source, and
// Signal, StopReader and the caller's reads (when they made room) write it.
#pragma once

#include "win32/comm_device.h"
#include "win32/input_ring.h"
#include "win32/modem_notice.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include <sys/types.h>
#include <sys/uio.h>

namespace win32 {

class QueuedDevice : public CommDevice {
 public:
  // Takes ownership of wakeFd, an eventfd (EFD_NONBLOCK) made by MakeWakeFd.
  explicit QueuedDevice(int wakeFd);
  ~QueuedDevice() override;
  QueuedDevice(const QueuedDevice&) = delete;
  QueuedDevice& operator=(const QueuedDevice&) = delete;

  // An eventfd for the constructor, or -1 with errno set.
  static int MakeWakeFd();

  bool Setup(DWORD inQueue, DWORD outQueue, DWORD* error) override;
  bool Read(void* buffer, DWORD n, DWORD* read, DWORD* error) override;
  InputRing* Input() override { return &queue_; }
  void NotifyArrival(std::function<void()> hook) override;
  // ReadLines' reading, or all lines off and its error; either way what the
  // caller now knows goes to the notice.
  bool ModemStatus(DWORD* status, DWORD* error) final;
  bool NotifyModemChange(std::function<void()> hook) final {
    return modemNotice_.Arm(std::move(hook));
  }

 protected:
  // ---- the caller's side

  // The queued byte count for Status; tells the reader what was taken and
  // wakes it when it waits for room.
  DWORD QueuedForStatus();

  // The MS_ flags of the lines now: ERROR_SUCCESS, or the code the call
  // fails with (ERROR_DEVICE_NOT_CONNECTED while the device is gone).
  virtual DWORD ReadLines(DWORD* lines) = 0;

  // What the device saw of its lines (Seen), whether it can tell of their
  // changes (SetCanTell); any thread.
  ModemNotice modemNotice_;

  // ---- the reader's side

  // Starts the reader thread on loop; StopReader ends it (the loop returns
  // once Stopping() is true) and joins it. Derived destructors call
  // StopReader before their members go.
  void StartReader(std::function<void()> loop);
  void StopReader();
  bool Stopping() const { return stopping_.load(); }

  // Wakes the reader out of its poll.
  void Signal();
  // Empties the wake-up counter after the reader's poll found it readable.
  void DrainWake();
  // Sleeps until Signal or the time-out (negative: none).
  void WaitForWake(std::chrono::milliseconds timeout);
  int WakeFd() const { return wakeFd_; }

  // True when the queue has room; else the reader is marked as waiting for
  // room, unless the caller made 64 KiB of it meanwhile.
  bool RoomOrWait();

  // What Fill's source did: read(2)-like, >0 bytes taken from the source, 0
  // at its end, -1 with errno set; *stored tells how many of them the source
  // wrote into parts (a source that decodes may store fewer than it read).
  using Source = std::function<ssize_t(iovec* parts, int count, std::size_t* stored)>;

  // Reads from source into the queue, up to its room, until the source has
  // nothing more. Called when poll() found the source readable: a first read
  // that gives nothing then means its end. True while the source is usable;
  // false at its end or an error.
  bool Fill(const Source& source);

  // Calls the arrival hook now, bytes or not: a device that went away tells
  // whoever waits for bytes that none will come.
  void TellArrival();

 private:
  bool Take(std::uint8_t* out, std::size_t n, DWORD* read);
  void Publish();
  void CopyOut(std::uint8_t* out, std::size_t count) const;
  void WakeReaderWhenRoom();
  void WakeReaderIfRoom();
  void CallArrival();

  // The ring. Its bytes and capacity change only in Setup, under ringLock_,
  // which Fill holds while it uses them.
  std::mutex ringLock_;
  std::mutex arrivalLock_;
  std::function<void()> arrival_;  // under arrivalLock_
  std::atomic<bool> arrivalWanted_{false};
  InputRing queue_;

  const int wakeFd_;
  std::atomic<bool> stopping_{false};
  std::thread reader_;
};

}  // namespace win32

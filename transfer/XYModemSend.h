// Sending files with XMODEM or YMODEM.
//
// XMODEM sends one file: the receiver's 'C' asks for CRC-16, its NAK for the
// checksum; 128-byte blocks, 1K blocks when asked for (with CRC-16 only, as
// a checksum receiver is an old one); the last block padded with 0x1A; EOT,
// answered by ACK, ends it. YMODEM sends a batch: for each file block 0 with
// its base name, size and time, then 1K blocks with CRC-16 (128-byte blocks
// for a short tail), then EOT; after the last file an empty block 0 ends the
// batch. Files are read block by block as they go.
//
// Every wait for an answer lasts 10 s from the last byte that went out or
// came in, then the block (or EOT) is sent again; NAK sends it again at
// once. Ten such retries in a row end the transfer ("no answer for 100 s",
// the time since the far end last sent a byte) and CAN tells the far end;
// two CAN in a row from the far end end it too. Once every block is
// acknowledged the send has succeeded: an XMODEM EOT left unanswered for 3 s
// (lrzsz's rx flushes its ACK away as it exits), and a YMODEM batch whose end
// is not asked for or not acknowledged within 3 s once every file's EOT was,
// end it quietly, as done. A YMODEM receiver that asks for the next file
// instead of acknowledging an EOT has closed the file all the same.
//
// Each answer fed in (Receive) queues the next block at once.
#pragma once

#include "transfer/TransferSession.h"
#include "transfer/XYModemBlock.h"

#include <cstdint>
#include <string>
#include <vector>

enum class TXYModemProtocol { xmXmodem, xmYmodem };

class TXYModemSend : public TTransferSession {
 public:
  // XMODEM sends the first path only; oneK: 1K blocks for XMODEM (YMODEM
  // always uses them).
  TXYModemSend(TXYModemProtocol protocol, std::vector<std::string> paths, bool oneK);
  ~TXYModemSend() override;

 protected:
  DWORD OnReceive(const BYTE* bytes, DWORD count) override;
  void OnTick() override;
  void OnStop(const QString& reason, bool tellFarEnd) override;

 private:
  enum TState {
    ssWaitStart,      // the receiver's 'C' or NAK before a file (YMODEM: before its block 0)
    ssWaitHeaderAck,  // YMODEM block 0 of a file sent
    ssWaitDataStart,  // YMODEM block 0 acknowledged: its 'C' before the data
    ssWaitBlockAck,   // a data block sent
    ssWaitEotAck,     // EOT sent
    ssWaitEndAck,     // the empty block 0 that ends a YMODEM batch sent
  };

  // Answers to the receiver's 'C' or NAK that starts a file or the data.
  void StartFile(bool crc);
  void SendHeader();
  void SendEndOfBatch();
  // Reads the next block of the file and sends it, or EOT at its end.
  void SendNextBlock();
  void SendFrame(TState next);
  void Resend();
  void Stop(const QString& reason, bool tellFarEnd);
  // The file in hand is complete at the far end: the next, or the end.
  void FileSent();
  // Every block is acknowledged; only the receiver's word on the end waits.
  bool OnlyTheEndWaits() const;
  bool OpenFile();
  void CloseFile();

  TXYModemProtocol FProtocol;
  std::vector<std::string> FPaths;
  bool FOneK;
  TState FState = ssWaitStart;
  std::size_t FFileIndex = 0;  // the file in hand, in FPaths
  HANDLE FFile = INVALID_HANDLE_VALUE;
  std::uint64_t FFileSize = 0;
  std::uint64_t FFileSent = 0;  // bytes of the file acknowledged
  std::size_t FBlockData = 0;   // file bytes in the block that waits for its ACK
  BYTE FBlockNumber = 1;        // the next data block's number
  bool FCrc = true;
  bool FLongBlocks = false;
  std::vector<BYTE> FFrame;  // what was last sent, for a retry
  int FRetries = 0;
  xymodem::TCancelWatch FCancelWatch;
  std::vector<BYTE> FRead;
};

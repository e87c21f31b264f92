// Receiving files with XMODEM or YMODEM.
//
// XMODEM receives one file under the name it is given: the receiver asks with
// 'C' for blocks with CRC-16 and falls back to NAK and the checksum after
// three unanswered tries; 128-byte and 1K blocks are taken and written as
// they came, padding included, as XMODEM carries no length. YMODEM receives a
// batch into a folder: block 0 names each file (its name passes
// ArrivingName, or the transfer stops) and gives its size, which trims the
// last block; an empty block 0 ends the batch. Files arrive through
// TArrivingFile: a temporary name until complete.
//
// A YMODEM file is checked at its block 0 (ArrivalRefusal): a name that is
// refused or too long for the folder, or a size beyond the folder's free
// room, stops the transfer at once. A file whose length turns out otherwise
// than declared (short, or a block beyond the size) is kept under its
// temporary name and stops the transfer with how much of how much arrived.
//
// A block with a wrong number (neither the next nor the last one again) or a
// wrong check gets NAK; the last block again (its ACK was lost) gets ACK and
// is written once. The first EOT gets NAK and only a second one ends the
// file, so a stray EOT cannot cut it short. 10 s without a byte is a retry
// (NAK, or the start request again); ten retries in a row end the transfer
// and CAN tells the far end; two CAN in a row from the far end end it too.
#pragma once

#include "transfer/ArrivingFile.h"
#include "transfer/TransferSession.h"
#include "transfer/XYModemSend.h"

#include <cstdint>
#include <string>
#include <vector>

class TXYModemReceive : public TTransferSession {
 public:
  // XMODEM: the file is kept as fileName in folder; YMODEM names each file
  // from block 0 and ignores fileName.
  TXYModemReceive(TXYModemProtocol protocol, std::string folder, std::string fileName = {});
  ~TXYModemReceive() override = default;

 protected:
  DWORD OnReceive(const BYTE* bytes, DWORD count) override;
  void OnTick() override;
  void OnStop(const QString& reason, bool tellFarEnd) override;

 private:
  enum TState {
    rsWaitBlock,  // between blocks: SOH, STX, EOT or CAN
    rsInBlock,    // inside a block: its bytes gather in FBody
  };

  // The request that starts a file: 'C', or NAK once the checksum is chosen.
  void AskForStart();
  void OnBody();
  void OnHeader(const BYTE* data, std::size_t size);
  void OnData(BYTE number, const BYTE* data, std::size_t size);
  void OnEot();
  void KeepIncomplete();
  // Appends to the file in hand; false when that failed (the transfer has
  // then stopped).
  bool WriteData(const BYTE* data, std::size_t count);
  void Refuse(bool timeout);
  void Stop(const QString& reason, bool tellFarEnd);
  bool OpenFile(const std::string& name);
  QString WriteFailure() const;

  TXYModemProtocol FProtocol;
  std::string FFolder;
  std::string FKeepName;  // the name the file in hand is kept as
  TArrivingFile FFile;
  TState FState = rsWaitBlock;
  std::vector<BYTE> FBody;    // the block's bytes after SOH or STX
  std::size_t FDataSize = 0;  // its data bytes: 128 or 1024
  bool FCrc = true;
  int FStartTries = 0;         // 'C' sent for the file in hand
  bool FStarting = true;       // no data block of the file in hand yet
  bool FWantHeader = false;    // YMODEM: block 0 of the next file expected
  BYTE FExpected = 1;          // the next data block's number
  bool FEotRefused = false;    // the first EOT got its NAK
  std::uint64_t FWritten = 0;  // bytes of the file in hand written
  std::uint64_t FFileSize = 0;
  bool FSizeKnown = false;
  bool FBeyondSize = false;   // a block came past the declared size
  std::vector<BYTE> FCutOff;  // what the size cut off the last block
  int FRetries = 0;
  xymodem::TCancelWatch FCancelWatch;
};

// The paced writer: one step of bytes from a source to the port.
#include "transfer/PacedWriter.h"

#include "port/ComPort.h"

#include <algorithm>

DWORD TBufferSource::Waiting(DWORD limit, const BYTE** bytes) {
  // Also protects the subtraction below, which is unsigned and would wrap to a huge count.
  if (FSent >= FBytes.size()) return 0;
  *bytes = reinterpret_cast<const BYTE*>(FBytes.data()) + FSent;
  return static_cast<DWORD>(std::min<std::size_t>(limit, FBytes.size() - FSent));
}

TPaceResult WritePaced(TComPort& port, TOutputSource& source, DWORD limit) {
  TPaceResult result;
  const WORD room = port.OutQueueFree();
  if (room == 0) {
    result.hold = phQueueFull;
    return result;
  }
  if (!port.GetCTS() && port.CtsFlow()) {
    result.hold = phCts;
    return result;
  }
  const BYTE* bytes = nullptr;
  result.offered = source.Waiting(std::min<DWORD>(limit, room), &bytes);
  // 150 bytes offered go as 64, 64 and 22. If the port takes 10 of the second piece, the step ends
  // with 74 taken.
  while (result.taken < result.offered) {
    const DWORD piece = std::min(result.offered - result.taken, kPieceSize);
    // The cap keeps taken within offered whatever count Write returns, so the source is not moved
    // past its bytes.
    const DWORD accepted = std::min(port.Write(piece, bytes + result.taken), piece);
    result.taken += accepted;
    if (accepted < piece) break;  // the rest waits for a later step
  }
  source.Taken(result.taken);
  return result;
}

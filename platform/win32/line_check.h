// Whether a terminal device took the line settings it was given: the kernel
// stores what a driver can do, so TCGETS2 after TCSETS2 shows a refused data
// size, parity or stop bit (a USB adapter without 5 data bits or mark parity)
// and a rate the driver chose in place of the one asked for.
//
// The rate may differ by up to 2 %: a receiver samples each bit in its middle,
// so over the longest frame (start, 8 data, parity and 2 stop bits, the last
// sampled 11.5 bits in) the two ends may drift apart by less than half a bit,
// about 4 %, of which each end has half. It is also the band within which the
// kernel itself counts a rate as a standard one (tty_termios_encode_baud_rate).
// Divisor rounding of a UART stays inside it; a rate replaced by another
// (56000 by 57600, an unknown one by 9600) does not.
#pragma once

#include <asm/termbits.h>

namespace win32 {

// asked is what went to TCSETS2, got what TCGETS2 read afterwards. Compares the
// output and input rates (an input rate of 0 reads as the output rate), the
// stop bits and, unless fixedFraming (a pseudo-terminal forces 8 data bits
// without parity), the data bits and the parity bits.
bool LineTaken(const struct termios2& asked, const struct termios2& got, bool fixedFraming);

}  // namespace win32

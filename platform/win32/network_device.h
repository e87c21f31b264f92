// The serial device of a network port: "tcp://HOST:PORT" carries bytes only,
// "rfc2217://HOST:PORT" carries bytes and the serial port's settings over
// telnet with COM-PORT-OPTION (telnet_codec.h). The input queue, reader thread
// and wake-up are those of QueuedDevice.
//
// Connecting. OpenNetworkDevice returns at once; the reader thread resolves
// the name (on a lookup thread of its own, name_lookup.h, so that Close never
// waits for the resolver) and connects (non-blocking, every address in turn)
// within 10 s.
// An rfc2217 port is open once the server accepted COM-PORT-OPTION; a tcp port
// once the connection stands. Until then Link() says COMMLINK_CONNECTING,
// SetState and the line calls are kept and sent when the port opens, and
// Write takes nothing; bytes the server sends meanwhile are queued. A first connect that fails
// leaves the port COMMLINK_FAILED with the reason (errors.h, kConnect; a
// negotiation that is not well formed: ERROR_BAD_NET_RESP); it is not tried
// again.
//
// Dropped. A connection that ends or fails once open makes the port
// disconnected: Status reports CE_IOE, Write and the line calls fail with
// ERROR_DEVICE_NOT_CONNECTED, the modem lines read as gone, and what was
// queued stays readable. The reader connects again every 2 s to the same host
// and port, whatever the port went through before (a settings change among
// it), until the server is back; then the rate, line settings, flow control,
// DTR and RTS are sent again.
//
// Output. Write appends to an output buffer of 64 KiB (telnet-encoded for
// rfc2217: 0xFF doubled) and sends what the socket takes; it waits for room
// at most the write time-out, as the termios device does. The reader sends
// the rest when the socket has room; cbOutQue is what the buffer holds.
//
// Settings (rfc2217). SetState sends the change and returns without waiting
// (comport_changes.h): the server's answers come to the reader, which confirms
// or refuses the change as they come, within 3 s. Link() counts the changes
// still unanswered and those refused; Confirm tells what the far port runs and
// what was refused; a refused change sends the far port back to the settings
// it last confirmed. Escape sends SET-CONTROL for DTR, RTS and break. The lamps follow
// NOTIFY-MODEMSTATE (asked for with SET-MODEMSTATE-MASK) through
// NotifyModemChange. A tcp port has no lines: the line calls and
// GetCommModemStatus fail with ERROR_INVALID_FUNCTION, like a
// pseudo-terminal's, and SetState is kept but sends nothing.
//
// The terminal never listens: the only socket is the one it connects.
#pragma once

#include "win32/comm_device.h"
#include "win32/network_address.h"

#include <memory>

namespace win32 {

// Starts the port's connect and returns the device (nullptr with *error set
// only when no thread or descriptor could be had).
std::unique_ptr<CommDevice> OpenNetworkDevice(const NetworkAddress& address, DWORD* error);

}  // namespace win32

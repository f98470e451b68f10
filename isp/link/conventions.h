// The value conventions of the tool's procedures and fields. Every one of them is a plain number,
// as the procedures have always returned it; the names only say which meaning a number carries.
// Values and tests stay as they are: a flag is tested for kSet or for non-zero, a status and a port
// error for 0 or non-zero. The tool's own helpers that the original did not have return bool.
#pragma once

#include <cstdint>

namespace isp {

// -1 (kSet) for true, 0 (kClear) for false. Writers store nothing else; readers test for kSet or
// for non-zero, which agree on these two values. Every yes/no field of the window state is a flag,
// and so is the answer of a procedure declared to return one: test_new_baud and set_new_baud (the
// chip answered at the new rate), connect_and_erase (connected, accepted and erased), the three
// ISP DEMO steps and the board's connect and queries (done), offline_set_limit (accepted), and
// close_port, whose flag says the port is still OPEN.
using Flag = int16_t;
inline constexpr Flag kSet = -1;
inline constexpr Flag kClear = 0;

// 0 when the step succeeded, -1 when it failed or was stopped (stop_requested tells which):
// handshake and the baud negotiation, the programming of a range, block and frame, the board's
// handshake, erase, command 0x86 and CRC programming, the serial-number check, a short command.
using Status = int16_t;

// 0 none, otherwise the serial control's error number (CommControl::kErr...). Port procedures
// return it instead of throwing: they run from Qt events, which must not unwind through the loop.
using PortError = int;

// open_port_checked alone: 0 open, -1 still closed without a port error, else the port error.
using OpenCheck = int16_t;

} // namespace isp

// Faults a simulated chip program can be told to make, shared by the boot loader and the ISP DEMO
// program peers: which frame (a command byte, or any program frame; the n-th of its kind) and what
// goes wrong with its answer.
#pragma once

namespace peers {

// A frame kind for fault rules: a command byte, or any program frame.
inline constexpr int kProgramFrame = 0x100;

enum class Fault {
    NoAnswer,   // the frame goes unanswered
    BadSum,     // the answer's checksum is off by one
    Vanish,     // the chip is gone from this frame on (boot loader)
    ShortReply, // the answer stops short of the bytes the tool reads (ISP DEMO program)
};

struct FaultRule {
    int kind = 0;       // command byte or kProgramFrame
    int occurrence = 1; // the n-th frame of that kind (1-based)
    Fault fault = Fault::NoAnswer;
};

} // namespace peers

/*
 * Encodes a command as a parameter flag, a zero byte, two 16-bit counts, the raw bytes and seven
 * words per parameter.
 */
#include "byte_buffer.h"
#include "gpc_format.h"
#include "serialise.h"

namespace minidriver {

Bytes encode_command(const Command &command) {
    ByteBuffer b;
    b.u8(command.params.empty() ? 0 : 1);
    b.u8(0);
    b.u16(uint16_t(command.params.size()));
    b.u16(uint16_t(command.bytes.size()));
    b.bytes(command.bytes);
    for (const auto &p : command.params) {
        b.i16(p.fMode);
        b.i16(p.sUnitDiv);
        b.i16(p.sUnitMult);
        b.i16(p.sUnitAdd);
        b.i16(p.sPreAdd);
        b.i16(p.sMax);
        b.i16(p.sMin);
    }
    // Three bytes and one parameter give 6 + 3 + 14 = 23, padded to 24.
    b.align2();
    return b.data();
}

} // namespace minidriver

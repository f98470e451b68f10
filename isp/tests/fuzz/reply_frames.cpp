// libFuzzer target: the boot loader's replies as the protocol steps read them (status frame,
// option reply, program-frame answers), and the offline board's, on arbitrary bytes. Nothing may be read
// outside the bytes held, and a decoded frame must have declared a length that covers every field it yielded.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "link/board_frames.h"
#include "link/program_frames.h"
#include "link/status_frame.h"

using namespace isp;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // An exact-size copy, so that a read past the bytes held is caught by the sanitizer.
    std::vector<uint8_t> held(data, data + size);
    const uint8_t *p = held.data();
    if (auto s = decodeStatusFrame(p, held.size())) {
        size_t length = static_cast<size_t>(p[1]) * 256 + p[2];
        size_t needed = s->hasCapability ? 28 : s->hasSubcode ? 27 : s->hasCode ? 26 : 22;
        if (length < needed || held.size() < length)
            std::abort();
    }
    if (decodeOptionReply(p, held.size()) && held.size() < 16)
        std::abort();
    uint8_t sum = size ? data[size - 1] : 0;
    if (programReplyAccepted(p, held.size(), sum) && (held.size() < 6 || p[3] != 0x80))
        std::abort();
    (void)demoProgramReplyAccepted(p, held.size(), sum);
    // A board frame's own reply is all that is held, ends with 0x16 and names what was asked for.
    const uint8_t names = size > 3 ? data[3] ^ (sum & 1) : 0;
    if (auto r = own_board_reply(held, held.size(), names);
        r && (r->size() != held.size() || r->back() != 0x16 || (*r)[3] != names))
        std::abort();
    (void)board_reply_byte(held, sum);
    return 0;
}

// Feeds arbitrary bytes to the reply receiver in every mode, split into receive events at
// positions the input chooses, and checks its invariants.
#include "link/reply_receiver.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2)
        return 0;
    isp::ReceiveState s;
    const uint8_t mode = data[0];
    s.demo_mode = (mode & 1) ? -1 : 0;
    s.crc_mode = (mode & 2) ? -1 : 0;
    s.frame_header = (mode & 4) ? -1 : 0;
    // Inverted against the other bits: a clear bit arms the receiver, so a zero mode byte still
    // exercises reception.
    s.receiver_armed = (mode & 8) ? 0 : -1;
    // Forces the chunk size to be odd and so at least 1 (0 becomes 1, 4 becomes 5). A zero size
    // would take empty chunks and the loop would not end.
    const uint8_t split = data[1] | 1;
    std::span<const uint8_t> rest(data + 2, size - 2);
    while (!rest.empty()) {
        const size_t n = std::min<size_t>(rest.size(), split);
        isp::receive_bytes(s, rest.first(n));
        rest = rest.subspan(n);
        if (s.rx_count < 0)
            std::abort();
        if ((s.reply_ok != 0 && s.reply_ok != -1) || (s.demo_reply_ok != 0 && s.demo_reply_ok != -1) ||
            (s.reply_error != 0 && s.reply_error != -1))
            std::abort();
        if (s.oncomm_state.expected_length > isp::kRxBufferSize)
            std::abort();
        // Without bit 16, further bytes are fed in on top of an accepted reply. With it, the state
        // is reset between replies, and demo_reply_ok is cleared separately.
        if ((mode & 16) && (s.reply_ok || s.demo_reply_ok)) {
            isp::reset_for_new_reply(s);
            s.demo_reply_ok = 0;
        }
    }
    return 0;
}

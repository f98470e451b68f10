#include "link/reply_receiver.h"

#include "link/command_frames.h"
#include "link/crc16.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace isp {

namespace {

void store_byte(ReceiveState &s, uint8_t b) {
    // Positions past the buffer are counted but never written; the count stops at its maximum.
    if (s.rx_count >= 0 && s.rx_count < kRxBufferSize)
        s.rx_buffer[static_cast<size_t>(s.rx_count)] = b;
    if (s.rx_count < std::numeric_limits<int16_t>::max())
        ++s.rx_count;
}

void start_frame(ReceiveState &s) {
    // A new frame never shows bytes of an earlier, longer one.
    s.rx_buffer.fill(0);
    s.rx_count = 0;
    s.oncomm_state.expected_length = 0;
    s.oncomm_state.resync_after_bad_crc = false;
}

// Back to frame (or header) search after a frame was judged.
void reset_receiver(ReceiveState &s) {
    s.reply_ok = 0;
    s.demo_reply_ok = 0;
    s.rx_count = 0;
    s.rx_header1_seen = 0;
    s.rx_header2_seen = 0;
    s.oncomm_state.expected_length = 0;
    s.oncomm_state.resync_after_bad_crc = false;
}

int declared_length(const ReceiveState &s, int length_pos) {
    return s.rx_buffer[static_cast<size_t>(length_pos)] * 256 +
           s.rx_buffer[static_cast<size_t>(length_pos) + 1];
}

// The bytes that followed a dropped frame's first byte, for the search to look at again.
std::vector<uint8_t> bytes_after_start(const ReceiveState &s, std::span<const uint8_t> rest) {
    std::vector<uint8_t> again;
    const int held = std::min<int>(s.rx_count, kRxBufferSize);
    for (int i = 1; i < held; ++i)
        again.push_back(s.rx_buffer[static_cast<size_t>(i)]);
    again.insert(again.end(), rest.begin(), rest.end());
    return again;
}

enum class Step { Done, Again };

// One pass of the boot-loader receiver over `bytes`. On a frame with an impossible length it
// leaves the bytes to search again in `again` and returns Step::Again.
Step receive_boot(ReceiveState &s, std::span<const uint8_t> bytes, std::vector<uint8_t> &again) {
    size_t i = 0;
    // Looking for the start of a frame: none held yet, or the one held failed its CRC.
    const bool searching = s.rx_count == 0 || s.oncomm_state.resync_after_bad_crc;
    if (s.frame_header && searching) {
        while (!(s.rx_header1_seen && s.rx_header2_seen)) {
            if (i == bytes.size())
                return Step::Done;
            const uint8_t b = bytes[i++];
            if (!s.rx_header1_seen) {
                if (b == kFrameHeader1) {
                    s.rx_header1_seen = kSet;
                    s.rx_header2_seen = 0;
                }
            } else if (b == kFrameHeader2) {
                s.rx_header2_seen = kSet;
            } else {
                s.rx_header1_seen = 0;
                s.rx_header2_seen = 0;
            }
        }
    }
    std::span<const uint8_t> chunk = bytes.subspan(i);
    if (!s.receiver_armed)
        return Step::Done;

    size_t k = 0;
    if (searching) {
        while (k < chunk.size() && chunk[k] != 0x68)
            ++k;
        if (k == chunk.size())
            return Step::Done;
        start_frame(s);
    }
    // Store up to the length field first, so a frame with an impossible length is dropped
    // before anything is stored behind it.
    while (k < chunk.size() && s.rx_count < 3)
        store_byte(s, chunk[k++]);
    if (s.rx_count < 3)
        return Step::Done;
    const int L = declared_length(s, 1);
    const int shortest = s.crc_mode ? kShortestCrcReply : kShortestReply;
    if (L > kRxBufferSize || L < shortest) {
        again = bytes_after_start(s, chunk.subspan(k));
        s.rx_buffer[0] = 0;
        reset_receiver(s);
        return Step::Again;
    }
    s.oncomm_state.expected_length = static_cast<int16_t>(L);
    while (k < chunk.size() && s.rx_count < L)
        store_byte(s, chunk[k++]);
    if (s.rx_count < L)
        return Step::Done;
    // Bytes read together with the frame's last ones.
    const std::span<const uint8_t> behind = chunk.subspan(k);

    const auto *buf = s.rx_buffer.data();
    if (buf[L - 1] != 0x16) {
        s.rx_buffer[0] = 0;
        reset_receiver(s);
        return Step::Done;
    }
    if (s.crc_mode) {
        const auto crc = crc16_modbus(buf, static_cast<size_t>(L - 3));
        // The frame stays for the sender to inspect until its next flush.
        if (buf[L - 3] == crc[0] && buf[L - 2] == crc[1]) {
            s.reply_ok = kSet;
            for (uint8_t b : behind)
                store_byte(s, b);
            return Step::Done;
        }
        s.reply_error = kSet;
        s.oncomm_state.resync_after_bad_crc = true;
        s.rx_header1_seen = 0;
        s.rx_header2_seen = 0;
        if (behind.empty())
            return Step::Done;
        again.assign(behind.begin(), behind.end());
        return Step::Again;
    }
    for (uint8_t b : behind)
        store_byte(s, b);
    unsigned sum = 0;
    for (int p = 0; p <= L - 3; ++p)
        sum += buf[p];
    if (buf[L - 2] == (sum & 0xFF)) {
        s.reply_ok = kSet;
        s.rx_header1_seen = 0;
        s.rx_header2_seen = 0;
        return Step::Done;
    }
    s.reply_error = kSet;
    reset_receiver(s);
    return Step::Done;
}

Step receive_demo(ReceiveState &s, std::span<const uint8_t> bytes, std::vector<uint8_t> &again,
                  ReceiveOutcome &out) {
    size_t i = 0;
    while (i < bytes.size()) {
        if (s.rx_count == 0) {
            const uint8_t b = bytes[i++];
            if (b == 0x5A) {
                start_frame(s);
                store_byte(s, b);
            } else {
                s.rx_buffer[0] = 0;
            }
            continue;
        }
        if (s.rx_count == 1) {
            const uint8_t b = bytes[i++];
            if (b == 0xA5) {
                store_byte(s, b);
            } else {
                s.rx_buffer[0] = 0;
                s.rx_buffer[1] = 0;
                s.rx_count = 0;
            }
            continue;
        }
        while (i < bytes.size() && s.rx_count < 4)
            store_byte(s, bytes[i++]);
        if (s.rx_count < 4)
            return Step::Done;
        const int L = declared_length(s, 2);
        if (L > kRxBufferSize || L < kShortestDemoReply) {
            again = bytes_after_start(s, bytes.subspan(i));
            s.rx_buffer[0] = 0;
            reset_receiver(s);
            return Step::Again;
        }
        s.oncomm_state.expected_length = static_cast<int16_t>(L);
        while (i < bytes.size())
            store_byte(s, bytes[i++]);
        if (s.rx_count < L)
            return Step::Done;
        const auto *buf = s.rx_buffer.data();
        if (buf[L - 1] != 0x16) {
            out.flush_port_input = true;
            s.rx_buffer[0] = 0;
            reset_receiver(s);
            return Step::Done;
        }
        unsigned sum = 0;
        for (int p = 0; p <= L - 4; ++p)
            sum += buf[p];
        if (buf[L - 3] == ((sum >> 8) & 0xFF) && buf[L - 2] == (sum & 0xFF))
            s.demo_reply_ok = kSet;
        else
            reset_receiver(s);
        return Step::Done;
    }
    return Step::Done;
}

} // namespace

ReceiveOutcome receive_bytes(ReceiveState &s, std::span<const uint8_t> bytes) {
    ReceiveOutcome out;
    std::vector<uint8_t> pending;
    std::vector<uint8_t> again;
    std::span<const uint8_t> current = bytes;
    // Each repeat starts at least one byte further on, so this ends.
    for (;;) {
        again.clear();
        const Step step =
            s.demo_mode ? receive_demo(s, current, again, out) : receive_boot(s, current, again);
        if (step == Step::Done)
            return out;
        pending.swap(again);
        current = pending;
    }
}

void reset_for_new_reply(ReceiveState &s) {
    s.rx_count = 0;
    s.reply_ok = 0;
    s.rx_header1_seen = 0;
    s.oncomm_state.expected_length = 0;
    s.oncomm_state.resync_after_bad_crc = false;
}

} // namespace isp

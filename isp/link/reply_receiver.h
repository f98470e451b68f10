// The reply receiver: assembles one reply frame at a time from the bytes of each receive event and
// tells the waiting sender the outcome through reply_ok, demo_reply_ok and reply_error.
// Pure code: the window's receive handler reads the port and feeds the bytes here.
//
// Boot loader and offline board:  [46 B9] 68 Lhi Llo payload... sum 16   (sum of bytes 0..L-3)
//                       CRC mode: [46 B9] 68 Lhi Llo payload... crcLo crcHi 16 (CRC-16 of 0..L-4)
// Demo loader:                    5A A5 Lhi Llo payload... sumHi sumLo 16    (sum of bytes 0..L-4)
#pragma once

#include "link/conventions.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace isp {

constexpr int kRxBufferSize = 301;    // rx_buffer positions 0..300
constexpr int kShortestReply = 5;     // 68 L L sum 16
constexpr int kShortestCrcReply = 6;  // 68 L L crcLo crcHi 16
constexpr int kShortestDemoReply = 7; // 5A A5 L L sH sL 16

// The receiver's bookkeeping between receive events.
struct OnCommState {
    int16_t expected_length = 0; // L of the frame being received; 0 until its length field is complete
    // CRC mode: the frame held failed its CRC. It stays in rx_buffer, but the next 0x68 starts a new
    // frame, so one corrupted reply cannot block the replies after it.
    bool resync_after_bad_crc = false;
};

// Fields of the tool window that the receiver reads and writes; the yes/no ones are flags.
struct ReceiveState {
    std::array<uint8_t, kRxBufferSize> rx_buffer{};
    int16_t rx_count = 0; // bytes of the current frame so far (saturates, never wraps)
    Flag reply_ok = 0;
    Flag demo_reply_ok = 0;
    Flag reply_error = 0;
    Flag receiver_armed = 0;
    Flag rx_header1_seen = 0;
    Flag rx_header2_seen = 0;
    Flag demo_mode = 0;
    Flag crc_mode = 0;
    Flag frame_header = 0;
    OnCommState oncomm_state;
};

struct ReceiveOutcome {
    // A demo reply ended without its 0x16: the caller empties the port's receive queue.
    bool flush_port_input = false;
};

// Takes every byte of one receive event. At most one frame is finished per event; bytes read
// together with a finished frame's last byte are stored behind it and start no new frame.
ReceiveOutcome receive_bytes(ReceiveState &s, std::span<const uint8_t> bytes);

// Resets the frame state as a sender does before its command (rx_count, reply_ok, header flag 1).
void reset_for_new_reply(ReceiveState &s);

} // namespace isp

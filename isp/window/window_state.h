// Every field the tool's procedures share. The window holds exactly one of these (frmMain derives
// from it), so procedures of every folder read and write the fields by their own names.
// Yes/no fields are flags (link/conventions.h): -1 set, 0 clear, and writers store nothing else.
#pragma once

#include "link/conventions.h"
#include "link/reply_receiver.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

namespace isp {

constexpr int kCodeBufferSize = 0x10001; // chip addresses 0..0xFFFF plus one spare element

struct WindowState : ReceiveState {
    // Run control
    Flag stop_requested = 0;
    Flag demo_stop = 0;
    Flag connected = 0;
    Flag write_ok = 0;
    Flag unloading = 0;

    // Receive state beyond the receiver's own (rx_buffer, rx_count, reply flags, header flags,
    // receiver_armed, demo_mode, crc_mode, frame_header and oncomm_state live in ReceiveState).
    Flag answer_timeout = 0;
    std::vector<uint8_t> last_reply;

    // Transmit state
    int16_t tx_sum = 0;
    int16_t tx_sum_paced = 0;
    int32_t loops_per_ms = 0;
    int32_t byte_delay_loops = 0;

    // Chip information
    float chip_clock_hz = 0;
    QString chip_model_text;
    QString firmware_version;
    QString protocol_letter;
    QString chip_code;
    QString chip_subcode;
    int16_t chip_options = 0;
    Flag double_speed = 0;
    int16_t reload_hi = 0;
    int16_t reload_lo = 0;
    int16_t other_reload_hi = 0;
    int16_t other_reload_lo = 0;
    Flag capability_known = 0;
    int16_t data_flash_size = 0;
    Flag header_capable = 0;
    float baud_error = 0;
    Flag status_has_code = 0;
    Flag options_read = 0;

    // Model layout (set by the model selection)
    int16_t model_family = 0;
    QString model_id_code;
    int16_t block_size = 0;
    int32_t ap_start = 0;
    int32_t ap_end = 0;
    int32_t usable_end = 0;
    int32_t second_range_base = 0;
    int32_t second_range_start = 0;
    int32_t top_address = 0;
    Flag no_data_area = 0;
    Flag softice_allowed = 0;
    QString softice_image_file;

    // Code buffer and file extents
    std::array<uint8_t, kCodeBufferSize> code_buffer{};
    Flag file_loaded = 0;
    int32_t file_start = 0;
    int32_t file_end = 0;
    int32_t range_start = 0;
    int32_t range_end = 0;
    QString file_path;
    int16_t file_number = 0;

    // Hex view and serial number
    Flag edit_confirmed = 0;
    int32_t serial_highlight_start = 0;
    int32_t auto_increase_address = 0;
    int16_t auto_increase_length = 0;
    Flag auto_increase_armed = 0;

    // Programming results
    QDateTime write_start_time;
    QString program_ok_note_cn;

    // Offline download board
    std::array<uint8_t, kCodeBufferSize> board_image{};
    int16_t board_timeout_ms = 0;
    int32_t board_capacity = 0;
    Flag board_second_area = 0;
    QString board_version;
};

} // namespace isp

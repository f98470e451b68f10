// libFuzzer target: the texts the user types into the window's boxes: the serial settings of the
// custom-command and ISP DEMO pages (and of the port), the buffer start of Step 2, the store range
// of page 7 and the serial-number fields of page 5. A text must be refused or give a value the
// step can use; the serial number must never be written outside its own bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "fuzz_input.h"
#include "image/code_buffer.h"
#include "image/hex_text.h"
#include "image/model_table.h"
#include "image/reader_report.h"
#include "image/serial_number.h"
#include "image/store_range.h"
#include "link/comm_settings.h"

using namespace qvx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1)
        return 0;
    const auto f = fuzz::fields(data + 1, size - 1, 6);
    ModelLayout layout;
    select_model_layout(model_names()[data[0] % kModelCount], layout);

    // Serial settings: what is taken is written back the same way.
    if (const auto s = isp::parse_line_settings(f[0])) {
        if (s->baud <= 0 || s->data_bits < 5 || s->data_bits > 8)
            std::abort();
        const auto again = isp::parse_line_settings(isp::format_line_settings(*s));
        if (!again || again->baud != s->baud || again->parity != s->parity ||
            again->data_bits != s->data_bits || again->stop_bits_x10 != s->stop_bits_x10)
            std::abort();
    }

    // Buffer start: an address the model can hold, or a refusal.
    const BufferStart start = parse_buffer_start(f[1], layout.usable_end);
    if (start.address && (*start.address < 0 || *start.address > layout.usable_end || start.not_hex))
        std::abort();
    for (int width : {4, 5})
        if (const auto v = hex_tail_value(f[1], width); v && (*v < 0 || *v >= (1 << (4 * width))))
            std::abort();

    // Store range: inside the 64 KB of the chip.
    const StoreRange range = store_range(f[1], f[2]);
    if (range.ok && (range.start < 0 || range.end < range.start || range.end > kChipLastAddress))
        std::abort();

    // Serial number: the check keeps it inside the model, the write inside its bytes.
    SerialSettings serial;
    serial.address = std::string(f[3]);
    serial.length = std::string(f[4]);
    serial.next_value = std::string(f[5]);
    serial.increase = std::string(f[2]);
    serial.format = static_cast<SerialFormat>(data[0] % 3);
    const SerialCheck check = check_serial_settings(serial, layout);
    if (!check.ok)
        return 0;
    const int32_t limit = layout.model_family == 2 ? layout.usable_end : layout.ap_end;
    if (check.address > limit || static_cast<int64_t>(check.address) - check.length + 1 < 0)
        std::abort();
    serial.next_value = check.next_value;
    auto buffer = std::make_unique<BufferBytes>();
    fill_buffer(*buffer, 0xA5);
    (*buffer)[kBufferLastIndex] = 0xA5;
    if (write_serial(serial, check.address, *buffer).ok) {
        for (int64_t a = 0; a <= kBufferLastIndex; ++a) {
            const bool own = a <= check.address && a > static_cast<int64_t>(check.address) - check.length;
            if (!own && (*buffer)[static_cast<size_t>(a)] != 0xA5)
                std::abort();
        }
    }
    const std::string next = advanced_serial(serial);
    if (!next.empty() &&
        (static_cast<int32_t>(next.size()) != serial_digit_count(serial.format, check.length) ||
         !std::all_of(next.begin(), next.end(), [](char c) { return c >= '0' && c <= '9'; })))
        std::abort();
    return 0;
}

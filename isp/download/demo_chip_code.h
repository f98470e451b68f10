// What the ISP DEMO program in the chip tells about the chip: the answer to its read-chip-code
// command (0xB5) and the table that turns the code into a model. Also the pause between two
// connect probes. Pure code.
#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace download {

// Bytes 6, 7 and 8 of a demo reply to 0xB5 (counting its 0x5A as byte 0): the chip code, high byte
// first, and the chip's option byte.
struct DemoChipCodeReply {
    uint8_t code_hi = 0;
    uint8_t code_lo = 0;
    uint8_t options = 0;
};

// The reply's bytes 6..8, or nothing when the frame (its declared length, checked against the bytes
// held) is too short to carry them in front of its sum and end bytes: such a reply is no answer.
std::optional<DemoChipCodeReply> demo_chip_code_reply(const uint8_t *reply, size_t count);

struct DemoChip {
    QString code;       // four upper-case hex digits, byte 6 first ("4005")
    QString model_text; // "QVX73C58KD+"; empty for a code the table does not know
    QString chip_code;  // "F1"
    QString chip_subcode;
};

// Looks the code up in the chip-code table (exact match; an unknown code gives empty texts).
DemoChip demo_chip_for_code(uint8_t code_hi, uint8_t code_lo);

// The chip is the model chosen when its code and sub-code together equal the model's ID code
// ("F108" for the 58KD+ models). An unknown code never matches.
bool demo_chip_matches(const DemoChip &chip, const QString &model_id_code);

// Milliseconds between two connect probes (0xB0) at the ISP DEMO program's baud rate: 200 below
// 2400 baud, 100 from 2400 to below 4800, 50 from 4800 up.
int demo_probe_wait_ms(double baud);

} // namespace download

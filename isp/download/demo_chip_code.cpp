/*
 * Reads the chip code out of a demo program's reply, looks it up in a fixed table and compares the
 * result with the chosen model's ID code. The reply's two code bytes become four hex digits, the
 * key of the table. An unknown code passes through as empty texts, which the comparison then
 * refuses. The probe pause is separate and depends only on the baud rate.
 */
#include "download/demo_chip_code.h"

#include <array>

namespace download {

namespace {

// Demo reply: 5A A5 Lhi Llo payload... sumHi sumLo 16. Byte 8 must lie before the two sum bytes.
constexpr size_t kLastChipCodeByte = 8;
// Byte 8 makes nine bytes, then two sum bytes and the end byte: 12 in all.
constexpr size_t kShortestChipCodeReply = kLastChipCodeByte + 4;

struct CodeRow {
    const char *code;
    const char *model_text;
    const char *chip_code;
    const char *chip_subcode;
};

// Rows are found by exact text, so codes need four upper-case digits. Several codes share one ID:
// "0001", "4001" and "0051" all give F0 and 01, so matching by ID does not tell these variants
// apart.
constexpr std::array<CodeRow, 18> kChipCodes{{
    {"0001", "QVX73LE51KC", "F0", "01"},
    {"0002", "QVX73LE52KC", "F0", "02"},
    {"0003", "QVX73LE53KC", "F0", "04"},
    {"0004", "QVX73LE54KD+", "F1", "04"},
    {"0005", "QVX73LE58KD+", "F1", "08"},
    {"0006", "QVX73LE516KD+", "F1", "10"},
    {"4001", "QVX73C51KC", "F0", "01"},
    {"4002", "QVX73C52KC", "F0", "02"},
    {"4003", "QVX73C53KC", "F0", "04"},
    {"4004", "QVX73C54KD+", "F1", "04"},
    {"4005", "QVX73C58KD+", "F1", "08"},
    {"4006", "QVX73C516KD+", "F1", "10"},
    {"0051", "QVX73C/LE51KC", "F0", "01"},
    {"0052", "QVX73C/LE52KC", "F0", "02"},
    {"0053", "QVX73C/LE53KC", "F0", "04"},
    {"0054", "QVX73C/LE54KD+", "F1", "04"},
    {"0058", "QVX73C/LE58KD+", "F1", "08"},
    {"0516", "QVX73C/LE516KD+", "F1", "10"},
}};

} // namespace

std::optional<DemoChipCodeReply> demo_chip_code_reply(const uint8_t *reply, size_t count) {
    // Four bytes are needed before the length field can be read.
    if (reply == nullptr || count < 4)
        return std::nullopt;
    // The length counts the whole frame from its first byte. 00 0C means 12, the shortest
    // accepted; bytes held beyond the declared length are ignored.
    const size_t length = static_cast<size_t>(reply[2]) * 256 + reply[3];
    if (length < kShortestChipCodeReply || count < length)
        return std::nullopt;
    return DemoChipCodeReply{reply[6], reply[7], reply[8]};
}

DemoChip demo_chip_for_code(uint8_t code_hi, uint8_t code_lo) {
    DemoChip chip;
    // Zero padding keeps leading zeros, so 0x00 and 0x51 give "0051". The code stays filled in
    // even when no row matches.
    chip.code = QStringLiteral("%1%2")
                    .arg(code_hi, 2, 16, QLatin1Char('0'))
                    .arg(code_lo, 2, 16, QLatin1Char('0'))
                    .toUpper();
    for (const CodeRow &row : kChipCodes) {
        if (chip.code == QLatin1String(row.code)) {
            chip.model_text = QString::fromUtf8(row.model_text);
            chip.chip_code = QString::fromUtf8(row.chip_code);
            chip.chip_subcode = QString::fromUtf8(row.chip_subcode);
            break;
        }
    }
    return chip;
}

bool demo_chip_matches(const DemoChip &chip, const QString &model_id_code) {
    // Without the empty test, an unknown chip would match a model whose ID code is empty.
    return !chip.chip_code.isEmpty() && chip.chip_code + chip.chip_subcode == model_id_code;
}

// The tests run upward, so exactly 2400 falls to the second and 4800 to the last.
int demo_probe_wait_ms(double baud) {
    if (baud < 2400)
        return 200;
    if (baud < 4800)
        return 100;
    return 50;
}

} // namespace download

/*
 * Turns reply frames of the boot loader into chip facts, and those facts into the names, sizes,
 * report lines and labels shown to the user. Both decoders first pass through one length check, so
 * a short or inconsistent frame yields nullopt instead of partial facts. The codes in the model
 * table have the two-digit form that hexByte produces, and the version text is built from the same
 * digits. The report and label builders read the same option byte, whose bits mean different
 * things depending on the letter. No function keeps state between calls; the only shared data are
 * constant tables.
 */
#include "link/status_frame.h"

#include "link/legacy_numbers.h"

namespace isp {

namespace {

// A reply's fields lie before its sum and end bytes; `last` is the highest position a step reads.
bool fieldsPresent(const uint8_t *frame, size_t count, size_t last) {
    // The length field occupies bytes 1 and 2, so it cannot be read from fewer than three bytes.
    if (count < 3)
        return false;
    // The length counts from the 0x68, so the sum is at length - 2 and the end byte at length - 1.
    // With last = 19 the declared length must be at least 22, and that many bytes must really be
    // held.
    size_t length = static_cast<size_t>(frame[1]) * 256 + frame[2];
    return length >= last + 3 && count >= length;
}

} // namespace

std::optional<StatusFacts> decodeStatusFrame(const uint8_t *frame, size_t count) {
    if (!fieldsPresent(frame, count, 19))
        return std::nullopt;
    StatusFacts f;
    // The last pass reads bytes 18 and 19, the highest position checked above. Bytes 12 34 (hex)
    // give 0x1234.
    for (size_t i = 0; i < 8; ++i)
        f.timing[i] = static_cast<uint16_t>(frame[4 + 2 * i] * 256 + frame[5 + 2 * i]);
    uint8_t b2 = frame[2];
    // With a high length byte of 0, lengths 22 to 24 give the timing words alone, 25 and 26
    // announce more than they can hold and give nullopt, and 27 is the first that carries the
    // codes.
    if (b2 > 24) {
        if (!fieldsPresent(frame, count, 23))
            return std::nullopt;
        f.hasCode = true;
        f.version = frame[20];
        f.letter = frame[21];
        f.options = frame[22];
        f.chipCode = frame[23];
    }
    if (b2 > 25) {
        if (!fieldsPresent(frame, count, 24))
            return std::nullopt;
        f.hasSubcode = true;
        f.subcode = frame[24];
    }
    // The version compared here was read in the first block, which any byte 2 above 27 has also
    // entered, so that block must stay ahead of this test.
    if (b2 > 27 && f.version > 0x25) {
        if (!fieldsPresent(frame, count, 25))
            return std::nullopt;
        f.hasCapability = true;
        f.capability = frame[25];
    }
    return f;
}

std::optional<OptionReply> decodeOptionReply(const uint8_t *frame, size_t count) {
    if (!fieldsPresent(frame, count, 13))
        return std::nullopt;
    return OptionReply{frame[11], frame[12], frame[13]};
}

std::string hexByte(uint8_t value) {
    static const char digits[] = "0123456789ABCDEF";
    // The high nibble comes first: 0xF1 gives digits[15] and digits[1], "F1".
    return {digits[value >> 4], digits[value & 0x0F]};
}

std::string chipModelText(std::string_view code, std::string_view sub) {
    struct Row {
        const char *code;
        const char *sub;
        const char *text;
    };
    static const Row rows[] = {
        {"1A", nullptr, "QVX73C516PCA"}, {"18", nullptr, "QVX73C58PCA"},   {"14", nullptr, "QVX73C54PCA"},
        {"12", nullptr, "QVX73C52PCA"},  {"0A", nullptr, "QVX73LV516PCA"}, {"08", nullptr, "QVX73LV58PCA"},
        {"04", nullptr, "QVX73LV54PCA"}, {"02", nullptr, "QVX73LV52PCA"},  {"56", nullptr, "QVX73LE516AD/X2"},
        {"58", nullptr, "QVX73LE58AD"},  {"54", nullptr, "QVX73LE54AD"},   {"52", nullptr, "QVX73LE52AD"},
        {"F0", "01", "QVX73C/LE51KC"},   {"F0", "02", "QVX73C/LE52KC"},    {"F0", "04", "QVX73C/LE53KC"},
        {"F1", "04", "QVX73C/LE54KD+"},  {"F1", "05", "QVX73C/LE55KD+"},   {"F1", "08", "QVX73C/LE58KD+"},
        {"F1", "0A", "QVX73C/LE61KD+"},  {"F1", "10", "QVX73C/LE516KD+"},
    };
    for (const Row &r : rows) {
        // A null sub matches any sub-code and must be tested first, because comparing a
        // string_view with a null pointer is undefined. F0 and F1 need a listed sub-code: F1 with
        // 04 finds a row, F1 with 02 gives the empty text. Letter case counts, so "1a" finds
        // nothing.
        if (code == r.code && (r.sub == nullptr || sub == r.sub))
            return r.text;
    }
    return {};
}

std::string firmwareVersionText(uint8_t versionByte) {
    std::string hex = hexByte(versionByte);
    // The first digit is made a string because adding a char to a literal would move the pointer,
    // not join text.
    std::string text = std::string(1, hex[0]) + "." + hex[1];
    return text == "0.0" ? std::string() : text;
}

int dataFlashSizeFromCapability(uint8_t capability) {
    static const int sizes[] = {1024, 1536, 2048, 2560};
    // The mask keeps the index within the four entries whatever the upper bits hold: 0x06 gives
    // index 2, 2048.
    return sizes[capability & 0x03];
}

bool modelHasFixedDataFlash(std::string_view m) {
    return m == "QVX73C55KD+" || m == "QVX73LE55KD+" || m == "QVX73C61KD+" || m == "QVX73LE61KD+";
}

int eraseSizeForVersionIndex(int index) {
    // Index 25 lies between the two 1024 cases and gets 2048, as does every index outside them.
    if (index >= 19 && index <= 24)
        return 1024;
    if (index == 26)
        return 1024;
    return 2048;
}

bool frameHeaderForVersionIndex(int) {
    return false;
}

ChipReport chipReportLines(std::string_view modelText, std::string_view version, char letter, uint8_t o) {
    ChipReport r;
    if (!modelText.empty())
        r.lines.push_back("MCU Type is: " + std::string(modelText));
    std::string vl = std::string(version) + letter;
    r.lines.push_back("MCU Firmware Version: " + vl);
    r.lines.push_back("Chinese:MCU 固件版本号: " + vl);
    if (letter == 'A') {
        // Letter A signals double speed by a set bit 3, letter C by a clear bit 0. For B the flag
        // keeps its default of false, although the line says Unknown.
        r.doubleSpeed = (o & 0x08) != 0;
        r.lines.push_back(r.doubleSpeed ? "Double speed: Yes" : "Double speed: No");
    } else if (letter == 'B') {
        r.lines.push_back("Double speed: Unknown");
    } else if (letter == 'C') {
        r.doubleSpeed = (o & 0x01) == 0;
        r.lines.push_back(r.doubleSpeed ? "  Double speed (6 clock) / 双倍速:       Yes"
                                        : "  Double speed (6 clock) / 双倍速:       No");
        r.lines.push_back((o & 0x10) ? "  OSCDN (OSC Control) / 振荡器控制:   full gain"
                                     : "  OSCDN (OSC Control) / 振荡器控制:   1/2 gain");
        // These four lines depend on the version as well as the letter; chipInfoLabels shows its
        // counterparts for every letter C. Bits 2 and 3 are inverted: a set bit means No to
        // grounding P1.0 and P1.1 for download, and No to erasing the data flash along with the AP
        // area.
        if (versionIndex(version) >= 28) {
            r.lines.push_back((o & 0x04) ? "  下载时 P1.0, P1.1 须短路到地:          No"
                                         : "  下载时 P1.0, P1.1 须短路到地:          Yes");
            r.lines.push_back((o & 0x08) ? "  擦除 AP 区时一并擦除 data flash 区:    No"
                                         : "  擦除 AP 区时一并擦除 data flash 区:    Yes");
            r.lines.push_back((o & 0x40) ? "  允许访问内部扩展RAM(MCU 新版本C版有效)"
                                         : "  禁止访问内部扩展RAM(MCU 新版本C版有效)");
            r.lines.push_back((o & 0x80) ? "  用户软件启动看门狗后, 复位关看门狗(单片机新版本C版有效)"
                                         : "  用户软件启动看门狗后, 只有停电关看门狗(单片机新版本C版有效)");
        }
    }
    return r;
}

std::vector<ChipLabel> chipInfoLabels(std::string_view modelText, std::string_view version,
                                      std::string_view letter, uint8_t o) {
    std::vector<ChipLabel> labels;
    bool c = letter == "C";
    bool ab = letter == "A" || letter == "B";
    // The model label sits higher for letter C, which has more lines below it; with any other letter
    // it keeps the place it had.
    if (!modelText.empty()) {
        ChipLabel model{1, "MCU Type is:                      " + std::string(modelText), {}, {}, false};
        // Without a known letter, top and width stay unset.
        if (ab || c) {
            model.top = ab ? 800 : 700;
            model.width = ab ? 5000 : 4900;
        }
        labels.push_back(model);
    }
    if (!version.empty())
        labels.push_back(
            {2,
             "MCU Firmware Version / MCU 固件版本号: " + std::string(version) + std::string(letter),
             {},
             4000,
             true});
    if (letter == "A") {
        labels.push_back({3,
                          (o & 0x08) ? "Double speed (6 clock) / 双倍速:       Yes"
                                     : "Double speed (6 clock) / 双倍速:       No",
                          1500, 5000, false});
    } else if (letter == "B") {
        labels.push_back({3, "Double speed (6 clock) / 双倍速:     Unknown", 1500, 5000, false});
    } else if (c) {
        const char *texts[] = {
            (o & 0x01) ? "Double speed (6 clock) / 双倍速:       No"
                       : "Double speed (6 clock) / 双倍速:       Yes",
            (o & 0x10) ? "OSCDN (OSC Control) / 振荡器控制:   full gain"
                       : "OSCDN (OSC Control) / 振荡器控制:   1/2 gain",
            (o & 0x04) ? "下载时 P1.0, P1.1 须短路到地:          No"
                       : "下载时 P1.0, P1.1 须短路到地:          Yes",
            (o & 0x08) ? "擦除 AP 区时一并擦除 data flash 区:    No"
                       : "擦除 AP 区时一并擦除 data flash 区:    Yes",
            (o & 0x40) ? "允许访问内部扩展RAM(MCU 新版本C版有效)" : "禁止访问内部扩展RAM(MCU 新版本C版有效)",
            (o & 0x80) ? "用户软件启动看门狗后, 复位关看门狗(MCU 新版C版有效)"
                       : "用户软件启动看门狗后,只有停电关看门狗(MCUC新版C版有效)",
        };
        // The six captions take indexes 3 to 8, spaced 230 apart from top 1200 to 2350, so their
        // order in the array fixes both label and position.
        for (int i = 0; i < 6; ++i)
            labels.push_back({3 + i, texts[i], 1200 + 230 * i, 4900, false});
    }
    return labels;
}

} // namespace isp

// The boot loader's status frame (its first reply of a connection) and the chip facts it carries:
// decoding, the model names of the chip codes, the firmware version text, the data-flash size,
// and the report lines and Test Option labels the window shows for them. No widgets here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace isp {

struct StatusFacts {
    std::array<uint16_t, 8> timing{}; // bytes 4..19, big-endian words
    bool hasCode = false;             // byte 2 > 24: version, letter, options, chip code
    uint8_t version = 0;              // byte 20
    uint8_t letter = 0;               // byte 21
    uint8_t options = 0;              // byte 22
    uint8_t chipCode = 0;             // byte 23
    bool hasSubcode = false;          // byte 2 > 25
    uint8_t subcode = 0;              // byte 24
    bool hasCapability = false;       // byte 2 > 27 and version > 0x25
    uint8_t capability = 0;           // byte 25
};

// Decodes a checked status frame held from its 0x68 on (`count` bytes held). Which fields are present
// is judged by byte 2 (the low byte of the length) alone; a frame whose declared length does not
// cover the fields that byte 2 announces (they would be its sum or end bytes, or stale bytes
// behind it) gives nullopt and counts as no answer.
std::optional<StatusFacts> decodeStatusFrame(const uint8_t *frame, size_t count);

// Option reply to command 0x50: version, letter and option byte at bytes 11, 12, 13.
struct OptionReply {
    uint8_t version = 0;
    uint8_t letter = 0;
    uint8_t options = 0;
};
std::optional<OptionReply> decodeOptionReply(const uint8_t *frame, size_t count);

// Two upper-case hex digits ("F1", "0A").
std::string hexByte(uint8_t value);

// Model name for a chip code and sub-code (two hex digits each); empty when the codes name none.
std::string chipModelText(std::string_view chipCode, std::string_view chipSubcode);

// "2.8" for 0x28, "3.A" for 0x3A; version 0x00 gives the empty text.
std::string firmwareVersionText(uint8_t versionByte);

// Data-flash size from bits 0..1 of the capability byte: 1024, 1536, 2048, 2560.
int dataFlashSizeFromCapability(uint8_t capability);

// True for the models whose data flash is fixed by the model itself (the 55KD+ and 61KD+ models),
// for which the capability byte's size does not apply.
bool modelHasFixedDataFlash(std::string_view modelText);

// Version tables used when the status frame carried no capability byte.
int eraseSizeForVersionIndex(int versionIndex);
bool frameHeaderForVersionIndex(int versionIndex);

// The lines `report_chip_info` appends (without the model line, which depends only on the model
// text) and the double-speed state it derives.
struct ChipReport {
    std::vector<std::string> lines;
    bool doubleSpeed = false;
};
ChipReport chipReportLines(std::string_view modelText, std::string_view firmwareVersion, char letter,
                           uint8_t options);

// One caption of the Test Option page's labels LabLock(1..8); positions in twips. A label without a
// top keeps its place; `belowModel` puts it 230 below wherever LabLock(1) stands.
struct ChipLabel {
    int index = 0;
    std::string caption;
    std::optional<int> top;
    std::optional<int> width;
    bool belowModel = false;
};
std::vector<ChipLabel> chipInfoLabels(std::string_view modelText, std::string_view firmwareVersion,
                                      std::string_view protocolLetter, uint8_t options);

} // namespace isp

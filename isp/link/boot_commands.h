// Command frames of the boot loader between the handshake and the programming: the option read
// (0x50), the erase (0x84) with its sector count per model, and the option byte with its options
// frame (0x8D). Frames run from the 0x6A to the 0x16; the 46 B9 header is the sender's business.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace isp {

// A command frame: 6A, length (big-endian, 0x6A to 0x16), command, arguments, 8-bit sum, 16.
std::vector<uint8_t> commandFrame(uint8_t command, const std::vector<uint8_t> &arguments);

// 6A 00 06 50 C0 16.
std::vector<uint8_t> optionReadFrame();

// Sector count of the erase command: 512-byte sectors from address 0. The count is taken for the
// range end the programming will really use (at least 0x027F), so a short range never leaves the
// sectors up to 0x027F unerased.
struct EraseInputs {
    std::string_view modelText; // the user's model choice
    int dataFlashSize = 0;      // bytes
    int versionIndex = 0;       // Int(version x 10 + 0.5)
    std::string_view letter;    // protocol letter
    int32_t rangeEnd = 0;       // last address to be programmed
};
uint8_t eraseSectorCount(const EraseInputs &in);
std::vector<uint8_t> eraseFrame(uint8_t sectors);

// The Step 4 choices that make up the option byte.
struct OptionChoices {
    bool doubleSpeed = false;        // Option0(0) "YES"
    bool oscHalfGain = true;         // Option1(0) "YES"
    bool eraseDataFlash = false;     // opt_erase_data(0) "YES"
    bool shortP10P11ToGnd = false;   // optShot_P10_P11_to_GND(0) "YES"
    bool auxRamForbidden = false;    // optAUX_RAM_NO
    bool wdtOnlyByPowerDown = false; // optRST_CLOSE_WDT_NO
};

bool isPcaModel(std::string_view modelText);
uint8_t optionByteFamily0(int modelFamily, std::string_view modelText, const OptionChoices &c);
uint8_t optionByteFamily2(int modelFamily, const OptionChoices &c);

// Options frames: family 0 carries the byte, family 2 the byte with bit 1 cleared and the reload
// pair of the clock mode it selects.
std::vector<uint8_t> optionsFrameFamily0(uint8_t option);
std::vector<uint8_t> optionsFrameFamily2(uint8_t option, uint8_t reloadHi, uint8_t reloadLo);

// Family 2: the chip already holds the wanted options, so no frame is needed. Only an option byte
// that this connection's chip reported may be used (`chipOptionsKnown`).
bool chipAlreadyHoldsOptions(bool chipOptionsKnown, uint8_t chipOptions, uint8_t wanted);

} // namespace isp

/*
 * Builds the boot loader's command frames and works out the bytes that go into them. The frame
 * builders all wrap commandFrame, which adds length, sum and end byte. The erase count and option
 * bytes are computed separately and passed in by the caller, and chipAlreadyHoldsOptions tells
 * whether a family 2 options frame can be skipped.
 */
#include "link/boot_commands.h"

#include <algorithm>

namespace isp {

std::vector<uint8_t> commandFrame(uint8_t command, const std::vector<uint8_t> &arguments) {
    // Six bytes surround the arguments: 0x6A, two for the length, command, sum and 0x16. One
    // argument gives length 7.
    size_t length = arguments.size() + 6;
    // Built byte by byte into reserved room: the optimised build's bounds check misreads an
    // insert behind a four-byte initialiser list.
    std::vector<uint8_t> f;
    f.reserve(length);
    f.push_back(0x6A);
    f.push_back(static_cast<uint8_t>(length >> 8));
    f.push_back(static_cast<uint8_t>(length & 0xFF));
    f.push_back(command);
    for (uint8_t a : arguments)
        f.push_back(a);
    unsigned sum = 0;
    for (uint8_t b : f)
        sum += b;
    f.push_back(static_cast<uint8_t>(sum & 0xFF));
    f.push_back(0x16);
    return f;
}

std::vector<uint8_t> optionReadFrame() {
    return commandFrame(0x50, {});
}

uint8_t eraseSectorCount(const EraseInputs &in) {
    const std::string_view m = in.modelText;
    const int d = in.dataFlashSize;
    // Model text that matches no name below keeps 255. Where data flash is subtracted, 0x10000
    // with none gives 128 sectors.
    int n = 255;
    if (m == "QVX73LE516AD" || m == "QVX73LE516X2")
        n = (0x10000 - d) / 512;
    else if (m == "QVX73LE58AD")
        n = 64;
    else if (m == "QVX73LE54AD")
        n = 32;
    else if (m == "QVX73LE52AD")
        n = 16;
    else if (m == "QVX73C51KC" || m == "QVX73LE51KC" || m == "QVX73C52KC" || m == "QVX73LE52KC" ||
             m == "QVX73C53KC" || m == "QVX73LE53KC")
        n = (0x3C00 - d) / 512;
    else if (m == "QVX73C54KD+" || m == "QVX73LE54KD+" || m == "QVX73C55KD+" || m == "QVX73LE55KD+" ||
             m == "QVX73C58KD+" || m == "QVX73LE58KD+" || m == "QVX73C61KD+" || m == "QVX73LE61KD+" ||
             m == "QVX73C516KD+" || m == "QVX73LE516KD+")
        n = (0xFC00 - d) / 512;
    if (in.versionIndex >= 28 && in.letter == "C") {
        // This step can only lower n. A range end of 0x1234 needs 10 sectors, and the 0x027F floor
        // makes that need at least 2.
        int32_t end = std::max<int32_t>(in.rangeEnd, 0x027F);
        n = std::min<int>(n, end / 512 + 1);
    }
    return static_cast<uint8_t>(std::clamp(n, 0, 255));
}

std::vector<uint8_t> eraseFrame(uint8_t sectors) {
    return commandFrame(0x84, {sectors});
}

bool isPcaModel(std::string_view m) {
    return m == "QVX73C516PCA" || m == "QVX73C58PCA" || m == "QVX73C54PCA" || m == "QVX73C52PCA" ||
           m == "QVX73LV516PCA" || m == "QVX73LV58PCA" || m == "QVX73LV54PCA" || m == "QVX73LV52PCA";
}

uint8_t optionByteFamily0(int family, std::string_view modelText, const OptionChoices &c) {
    if (family != 0)
        return 0xFF;
    uint8_t b = isPcaModel(modelText) ? 0x20 : 0x40;
    if (c.doubleSpeed)
        b += 0x08;
    return b;
}

uint8_t optionByteFamily2(int family, const OptionChoices &c) {
    if (family != 2)
        return 0xFF;
    // A choice clears its own bit: doubleSpeed with oscHalfGain gives 0xEE. Bits 1 and 5 stay set,
    // which chipAlreadyHoldsOptions depends on.
    uint8_t b = 0xFF;
    if (c.doubleSpeed)
        b &= ~0x01;
    if (c.shortP10P11ToGnd)
        b &= ~0x04;
    if (c.eraseDataFlash)
        b &= ~0x08;
    if (c.oscHalfGain)
        b &= ~0x10;
    if (c.auxRamForbidden)
        b &= ~0x40;
    if (c.wdtOnlyByPowerDown)
        b &= ~0x80;
    return b;
}

std::vector<uint8_t> optionsFrameFamily0(uint8_t option) {
    return commandFrame(0x8D, {option});
}

std::vector<uint8_t> optionsFrameFamily2(uint8_t option, uint8_t reloadHi, uint8_t reloadLo) {
    return commandFrame(0x8D, {static_cast<uint8_t>(option & 0xFD), reloadHi, reloadLo});
}

bool chipAlreadyHoldsOptions(bool chipOptionsKnown, uint8_t chipOptions, uint8_t wanted) {
    // Bits 1 and 5 are set in the reported byte before comparing, as they are in the wanted one:
    // 0xCC matches 0xEE. A report with bit 1 set never matches.
    return chipOptionsKnown && (chipOptions & 0x02) == 0 && wanted == (chipOptions | 0x22);
}

} // namespace isp

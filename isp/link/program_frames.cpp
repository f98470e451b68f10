/*
 * Turns an address range into the bytes that go to the chip and judges the bytes that come back. A
 * range is first shortened by the firmware limit if one applies, then cut into blocks, each block
 * into frames, and each frame is built with its own checksum. The answer to a frame is accepted by
 * comparing it with the sum of that frame's data bytes alone, not with the frame checksum. The
 * functions share no state, so what one call returns depends only on its arguments; port, timers
 * and retries are left to the caller.
 */
#include "link/program_frames.h"

#include "link/legacy_numbers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace isp {

namespace {

// High byte first: address 0x1234 with count 128 gives 00 00 12 34 00 80.
void putAddressAndCount(std::vector<uint8_t> &f, uint32_t address, uint16_t count) {
    f.push_back(static_cast<uint8_t>(address >> 24));
    f.push_back(static_cast<uint8_t>(address >> 16));
    f.push_back(static_cast<uint8_t>(address >> 8));
    f.push_back(static_cast<uint8_t>(address));
    f.push_back(static_cast<uint8_t>(count >> 8));
    f.push_back(static_cast<uint8_t>(count));
}

} // namespace

// The length counts the whole frame, 12 bytes around the data: 128 data bytes give 140, sent as 00
// 8C.
std::vector<uint8_t> programFrame(uint32_t address, const uint8_t *data, uint16_t count, bool retry) {
    uint16_t length = static_cast<uint16_t>(count + 12);
    std::vector<uint8_t> f = {0x6A, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length),
                              static_cast<uint8_t>(retry ? 0x30 : 0x00)};
    putAddressAndCount(f, address, count);
    f.insert(f.end(), data, data + count);
    // The sum covers everything from 0x6A to the last data byte, so it must be taken before the
    // sum and end byte are appended.
    unsigned sum = 0;
    for (uint8_t b : f)
        sum += b;
    f.push_back(static_cast<uint8_t>(sum));
    f.push_back(0x16);
    return f;
}

// Here 14 bytes surround the data, since the start mark and the sum take two bytes each: 128 data
// bytes give 142, sent as 00 8E.
std::vector<uint8_t> demoProgramFrame(uint32_t address, const uint8_t *data, uint16_t count, bool retry) {
    uint16_t length = static_cast<uint16_t>(count + 14);
    std::vector<uint8_t> f = {0x5A, 0xA5, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length),
                              static_cast<uint8_t>(retry ? 0xB4 : 0xB3)};
    putAddressAndCount(f, address, count);
    f.insert(f.end(), data, data + count);
    uint32_t sum = 0;
    for (uint8_t b : f)
        sum += b;
    f.push_back(static_cast<uint8_t>(sum >> 8));
    f.push_back(static_cast<uint8_t>(sum));
    f.push_back(0x16);
    return f;
}

uint8_t dataSum8(const uint8_t *data, size_t count) {
    return static_cast<uint8_t>(dataSum(data, count));
}

uint32_t dataSum(const uint8_t *data, size_t count) {
    uint32_t sum = 0;
    for (size_t i = 0; i < count; ++i)
        sum += data[i];
    return sum;
}

// Reads the length from bytes 1 and 2, so the size check comes first. A reply of length 6 has no
// room for a data sum and is judged by byte 3 alone.
bool programReplyAccepted(const uint8_t *reply, size_t count, uint8_t sum8) {
    if (count < 6)
        return false;
    size_t length = static_cast<size_t>(reply[1]) * 256 + reply[2];
    if (length < 6 || count < length || reply[3] != 0x80)
        return false;
    if (length == 6)
        return true;
    return length >= 7 && reply[4] == sum8;
}

bool demoProgramReplyAccepted(const uint8_t *reply, size_t count, uint32_t sum) {
    if (count < 4)
        return false;
    // The last three bytes are the reply's sum and end byte. At the minimum length of 10 they are
    // bytes 7 to 9, just behind the data sum.
    size_t length = static_cast<size_t>(reply[2]) * 256 + reply[3];
    // Bytes 5 and 6 must lie before the reply's own sum and end bytes.
    if (length < 10 || count < length)
        return false;
    return static_cast<uint32_t>(reply[5] * 256 + reply[6]) == sum;
}

// Takes the longer of two waits, one for the clock and one for the baud rate. At 11059200 Hz the
// clock asks for 1200 ms; 9600 baud raises that to 1500, while 115200 baud leaves it at 1200.
int answerTimeoutMs(double clock, double baud) {
    int wait;
    if (clock < 3000000)
        wait = 4000;
    else if (clock < 4000000)
        wait = 3000;
    else if (clock < 6000000)
        wait = 2000;
    else if (clock < 8000000)
        wait = 1500;
    else if (clock < 12000000)
        wait = 1200;
    else
        wait = 1000;
    int floor = 0;
    if (baud <= 1200)
        floor = 5000;
    else if (baud <= 2400)
        floor = 3000;
    else if (baud <= 4800)
        floor = 2000;
    else if (baud <= 9600)
        floor = 1500;
    return std::max(wait, floor);
}

std::vector<FrameSpan> blockFrames(bool split, uint32_t first, uint32_t last, bool retry) {
    std::vector<FrameSpan> frames;
    if (last < first)
        return frames;
    if (!split) {
        frames.push_back({first, static_cast<uint16_t>(std::min<uint32_t>(last - first + 1, 128)), retry});
        return frames;
    }
    uint32_t start = first;
    // For 0 to 299 this gives frames at 0, 128 and 256 with 128, 128 and 44 bytes.
    while (start <= last) {
        uint32_t count = (start + 127 >= last) ? last - start + 1 : 128;
        // The list is still empty only while the first frame is being added, so later frames never
        // carry the retry flag.
        frames.push_back({start, static_cast<uint16_t>(count), frames.empty() && retry});
        start = (start + 128) / 128 * 128;
    }
    return frames;
}

std::optional<int32_t> sizeLimitEnd(const SizeLimitInputs &in, int32_t end) {
    if (in.chipModelText != "QVX73LE516AD/X2" && in.modelFamily != 2)
        return std::nullopt;
    if (in.dataFlashSize <= 1024 || in.demoMode)
        return std::nullopt;
    // With usableEnd 64511 and 2048 bytes of data flash the limit is 63487. An end at or below the
    // limit yields nullopt, so a result always means the range was cut.
    int32_t limit = in.usableEnd - in.dataFlashSize + 1024;
    if (end > limit)
        return limit;
    return std::nullopt;
}

std::vector<std::string> sizeLimitNotice(int32_t limitedEnd) {
    // The argument is a last address, one less than the size: 63487 gives 63998 / 1024 = 62,
    // matching 62 * 1024 = 63488 bytes.
    std::string k = std::to_string((limitedEnd + 511) / 1024);
    return {"Enable " + k + "K file size for this Version firmware.", "",
            "Chinese:此版本固件最多可编程 " + k + "K, 您的文件已超长，", "        超长部分不下载。"};
}

std::optional<RangePlan> planRange(int32_t start, int32_t end, int blockSize, int family) {
    // Every range reaches 0x027F; nothing lies outside the 64 KB the chip and the buffer have.
    end = std::max<int32_t>(end, 0x027F);
    start = std::max<int32_t>(start, 0);
    end = std::min<int32_t>(end, 0xFFFF);
    // A start above the raised end leaves nothing to send. The block size is checked because it is
    // divided by below.
    if (start > end || blockSize <= 0)
        return std::nullopt;
    RangePlan p;
    p.start = static_cast<uint32_t>(start);
    p.end = static_cast<uint32_t>(end);
    p.blockSize = static_cast<uint32_t>(blockSize);
    uint32_t f = p.start / p.blockSize;
    uint32_t l = p.end / p.blockSize;
    if (f == l) {
        p.oneBlock = true;
        p.single = {p.start, p.end};
        return p;
    }
    p.lastBlockFirst = family == 1 || family == 2;
    // Only the first block may begin inside a block. Range 100 to 1280 with 512-byte blocks gives
    // 100 to 511 and 512 to 1023 here, then 1024 to 1280 as the last block.
    for (uint32_t b = f; b < l; ++b)
        p.leading.push_back({b == f ? p.start : b * p.blockSize, (b + 1) * p.blockSize - 1});
    p.lastBlock = {l * p.blockSize, p.end};
    return p;
}

int32_t progressValue(int64_t pastEnd, int32_t start, int32_t end) {
    // scale_progress_bar switches units on the same test, and the two must stay in step. In the
    // large unit 0x8080 is 128.5 and shows as 128.
    if (start > 0x7FFF || end > 0x7FFF)
        return static_cast<int32_t>(roundHalfEven(pastEnd / 256.0));
    return static_cast<int32_t>(pastEnd);
}

std::string kbyteText(int64_t bytes) {
    // "####.000": no digits before the point when the whole part is 0; the fraction rounds half away
    // from zero to three places.
    double k = bytes / 1024.0;
    // Working in whole thousandths lets integer division split the number: 1536 bytes become 1500,
    // shown as "1.500K".
    int64_t thousandths = static_cast<int64_t>(std::floor(k * 1000 + 0.5));
    int64_t whole = thousandths / 1000;
    int64_t frac = thousandths % 1000;
    char buf[48];
    std::snprintf(buf, sizeof buf, ".%03lld", static_cast<long long>(frac));
    std::string s = whole ? std::to_string(whole) : std::string();
    return s + buf + "K";
}

} // namespace isp

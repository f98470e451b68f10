/*
 * Does the arithmetic that turns a measured chip clock into reload values and the frames that
 * carry them. The candidate search yields a reload count, reloadBytes makes a byte pair from a
 * count, and both frame builders take such a pair and end in finish. otherSpeedReload derives the
 * second clock mode's pair from a negotiated one. No state is held here, so the caller keeps maxNo
 * between searches.
 */
#include "link/baud_rates.h"

#include "link/legacy_numbers.h"

#include <algorithm>
#include <cmath>

namespace isp {

float clockFromTimingWords(const std::array<uint16_t, 8> &words) {
    int32_t sum = 0;
    for (uint16_t w : words)
        sum += w;
    // Eight words of 5360 give (5360 + 6) * 2061 = 11059326 Hz. The largest mean, 65535, gives
    // about 135 million, which still fits int32_t.
    int64_t mean = roundHalfEven(sum / 8.0);
    return static_cast<float>(static_cast<int32_t>((mean + 6) * 2061));
}

BaudCandidate evaluateCandidate(int32_t clockHz, int32_t rate) {
    BaudCandidate c;
    c.reload = static_cast<float>(std::floor(static_cast<double>(clockHz) / 32 / rate + 0.5));
    // A rate far above clock / 32 rounds to a count of 0. The error of 100 makes
    // candidateAcceptable refuse it, and the division by the count is avoided.
    if (c.reload == 0) {
        c.actual = 0;
        c.error = 100;
    } else {
        c.actual = static_cast<float>(static_cast<double>(clockHz) / 32 / c.reload);
        c.error = static_cast<float>((static_cast<double>(c.actual) - rate) / rate * 100);
    }
    return c;
}

bool candidateAcceptable(const BaudCandidate &c) {
    return c.error > -3.5f && c.error < 4.5f && c.reload > 2;
}

int16_t calculateBaud(int32_t crystalFrequency, int16_t &maxNo, int32_t &baud, float &errNumb,
                      double maximumBaud) {
    if (maxNo > 12)
        maxNo = 12;
    if (maxNo <= 0 || crystalFrequency <= 0)
        return -1;
    // Fastest first, so the first match wins. maxNo becomes the index found, which the next search
    // excludes: at 11059200 Hz with maximumBaud 115200, the first call returns 3 for 115200, the
    // second 6 for 57600.
    for (int i = maxNo - 1; i >= 0; --i) {
        int32_t rate = kBaudCandidates[static_cast<size_t>(i)];
        if (rate > maximumBaud)
            continue;
        BaudCandidate c = evaluateCandidate(crystalFrequency, rate);
        if (!candidateAcceptable(c))
            continue;
        maxNo = static_cast<int16_t>(i);
        baud = rate;
        errNumb = c.error;
        return static_cast<int16_t>(roundHalfEven(c.reload));
    }
    return -1;
}

ReloadPair reloadBytes(int32_t count) {
    int32_t reload = 0x10000 - count;
    return {static_cast<uint8_t>((reload / 256) & 0xFF), static_cast<uint8_t>(reload % 256)};
}

uint8_t clockCode(double testClockHz, int family) {
    // Rounding to whole MHz comes first, so 4.5 MHz counts as 5: 0x82 in family 1, 0x83 in family
    // 2.
    int64_t m = static_cast<int64_t>(std::floor(testClockHz / 1000000 + 0.5));
    if (family == 1) {
        if (m < 5)
            return 0x83;
        if (m < 15)
            return 0x82;
        if (m < 30)
            return 0x81;
        return 0x80;
    }
    if (family == 2) {
        if (m <= 5)
            return 0x83;
        if (m <= 10)
            return 0x82;
        if (m < 20)
            return 0x81;
        return 0x80;
    }
    return 0x00;
}

namespace {

void finish(std::vector<uint8_t> &frame) {
    unsigned sum = 0;
    for (uint8_t b : frame)
        sum += b;
    frame.push_back(static_cast<uint8_t>(sum & 0xFF));
    frame.push_back(0x16);
}

} // namespace

std::vector<uint8_t> baudTestFrame(ReloadPair r, double testClockHz, int family) {
    // With hi at 0xFF, 256 - lo is the reload count, so lo 0xDC gives 72. The cap keeps small lo
    // values within a byte.
    int x = std::min(2 * (256 - r.lo), 254);
    uint8_t d = testClockHz > 68000000 ? 80 : 40;
    std::vector<uint8_t> f = {0x6A,
                              0x00,
                              0x0C,
                              0x8F,
                              r.hi,
                              r.lo,
                              static_cast<uint8_t>(255 - r.hi),
                              static_cast<uint8_t>(x),
                              d,
                              clockCode(testClockHz, family)};
    finish(f);
    return f;
}

std::vector<uint8_t> baudSwitchFrame(ReloadPair r, int32_t rate, double fullClockHz) {
    int x = std::min(2 * (256 - r.lo), 255);
    // 1200 baud gives 38; 9600 would give 21 and is raised to 23. The floor also catches the
    // negative results of high rates.
    int64_t d = std::max<int64_t>(23, roundHalfEven(40 - 0.002 * rate));
    if (fullClockHz > 68000000)
        d *= 2;
    std::vector<uint8_t> f = {0x6A,
                              0x00,
                              0x0B,
                              0x8E,
                              r.hi,
                              r.lo,
                              static_cast<uint8_t>(255 - r.hi),
                              static_cast<uint8_t>(x),
                              static_cast<uint8_t>(d)};
    finish(f);
    return f;
}

ClockModeReloads otherSpeedReload(ReloadPair negotiated, bool chipInDoubleSpeed) {
    int32_t n = 0x10000 - (negotiated.hi * 256 + negotiated.lo);
    ClockModeReloads out;
    if (chipInDoubleSpeed) {
        out.doubleSpeed = negotiated;
        // A tie rounds to the even count: 36 becomes 18, but 5 and 3 both become 2.
        int32_t m = static_cast<int32_t>(roundHalfEven(n / 2.0));
        out.normal = reloadBytes(m);
    } else {
        out.normal = negotiated;
        out.doubleSpeed = reloadBytes(2 * n);
    }
    return out;
}

} // namespace isp

// Clock estimate and baud-rate arithmetic of the boot-loader link: the clock from the status frame's
// timing words, the baud candidates and the search `calculate_baud` makes, the reload bytes, the
// clock code, and the baud test (0x8F) and baud switch (0x8E) frames. No widgets here.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace isp {

inline constexpr std::array<int32_t, 12> kBaudCandidates = {1200,  2400,  4800,  9600,  11520, 12800,
                                                            14400, 19200, 28800, 38400, 57600, 115200};

// Chip clock in Hz from the eight timing words: (mean + 6) x 2061, the mean rounded half to even.
float clockFromTimingWords(const std::array<uint16_t, 8> &words);

// Reload count, actual rate and error in percent of one candidate, as single-precision values.
struct BaudCandidate {
    float reload = 0;
    float actual = 0;
    float error = 0;
};
BaudCandidate evaluateCandidate(int32_t clockHz, int32_t rate);
// -3.5 < error < 4.5 (both bounds excluded) and more than 2 reload counts.
bool candidateAcceptable(const BaudCandidate &c);

// The search of `calculate_baud`: below index maxNo (capped at 12) and not above `maximumBaud`, the
// fastest acceptable candidate. Returns its reload count and sets maxNo, baud and errNumb; returns
// -1 and leaves them when none fits, when maxNo <= 0 or the clock is not positive.
int16_t calculateBaud(int32_t crystalFrequency, int16_t &maxNo, int32_t &baud, float &errNumb,
                      double maximumBaud);

// Reload bytes of a count n: reload = 0x10000 - n, hi = reload / 256, lo = reload mod 256.
struct ReloadPair {
    uint8_t hi = 0;
    uint8_t lo = 0;
};
ReloadPair reloadBytes(int32_t count);

// Clock code byte of the baud test frame for a test clock and model family.
uint8_t clockCode(double testClockHz, int modelFamily);

// Baud test frame from 0x6A to 0x16 (the frame header is not part of it). The test clock is the chip
// clock, halved in double-speed mode.
std::vector<uint8_t> baudTestFrame(ReloadPair reload, double testClockHz, int modelFamily);

// Baud switch frame from 0x6A to 0x16; the 68 MHz rule uses the chip's full clock.
std::vector<uint8_t> baudSwitchFrame(ReloadPair reload, int32_t rate, double fullClockHz);

// `other_speed_reload`: from the negotiated pair and the chip's clock mode, the pair for the normal
// (12-clock) mode and the pair for the double-speed (6-clock) mode.
struct ClockModeReloads {
    ReloadPair normal;
    ReloadPair doubleSpeed;
};
ClockModeReloads otherSpeedReload(ReloadPair negotiated, bool chipInDoubleSpeed);

} // namespace isp

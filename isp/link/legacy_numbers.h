// Number rules the tool inherited from its original run-time and still depends on: rounding to the
// even neighbour, and reading the number at the front of a text. Frames, clock estimates and
// version checks are computed with these rules so that the chip sees the same bytes as before.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace isp {

// Nearest integer; an exact half goes to the even neighbour (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
int64_t roundHalfEven(double value);

// The number at the start of a text: blanks are skipped, then an optional sign, digits with at most
// one decimal point and an optional exponent; reading stops at the first other character.
// "9600,n,8,1" gives 9600, "2.8" gives 2.8, "3.A" gives 3, "" and "abc" give 0.
double leadingNumber(std::string_view text);

// Version index of a firmware version text: Int(value x 10 + 0.5); "2.8" gives 28, "" gives 0.
int versionIndex(std::string_view firmwareVersion);

// Time of day "hh:mm:ss" and the failure suffix " (End: hh:mm:ss)".
std::string endSuffix(std::string_view hhmmss);

} // namespace isp

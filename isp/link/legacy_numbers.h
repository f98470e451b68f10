// Number rules the tool inherited from its original run-time and still depends on: rounding to the
// even neighbour, and reading the number at the front of a text. Frames, clock estimates, version
// checks and the numbers typed into text boxes are all read with these rules, so that the chip sees
// the same bytes as before and a box means the same number everywhere.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace isp {

// Nearest integer; an exact half goes to the even neighbour (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
// A value beyond the 64-bit range gives the nearest end of it; NaN gives 0.
int64_t roundHalfEven(double value);

// The number at the start of a text: blanks (also line breaks) are skipped, and dropped where they
// stand inside the number; then an optional sign, digits with at most one decimal point and an
// optional exponent (E or D); reading stops at the first other character.
// "9600,n,8,1" gives 9600, "2.8" gives 2.8, "3.A" gives 3, "1 2" gives 12, "1E3" gives 1000,
// "" and "abc" give 0.
double leadingNumber(std::string_view text);

// The narrower reading the edit boxes of the hex view and serial-number page have always used:
// only spaces and tabs before the number, then an optional sign, digits and at most one decimal
// point, with no exponent and no blank inside ("1E3" gives 1, "1 2" gives 1).
double leadingPlainNumber(std::string_view text);

// leadingPlainNumber rounded to a whole number (halves to the even neighbour), limited to +-1e9 so
// that any text gives a value the callers can use as a count.
int32_t wholeNumber(std::string_view text);

// A number as a whole number of 32 or 16 bits: the fraction is cut off and a value beyond the
// type's range gives its nearest end (NaN gives 0). A text can name any number; a field holds
// only so much, and a conversion that does not fit would be undefined.
int32_t saturatedInt32(double value);
int16_t saturatedInt16(int64_t value);

// Version index of a firmware version text: Int(value x 10 + 0.5); "2.8" gives 28, "" gives 0;
// a number too large for the index gives the largest index.
int versionIndex(std::string_view firmwareVersion);

// Time of day "hh:mm:ss" and the failure suffix " (End: hh:mm:ss)".
std::string endSuffix(std::string_view hhmmss);

} // namespace isp

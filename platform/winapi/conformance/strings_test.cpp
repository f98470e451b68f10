// lstr* and wsprintfW as the programs use them: port names compared without regard to case,
// copies that keep room for the terminator, and the user32 formatter's own rules.
#include "conformance.h"

#include <cstdarg>

using conformance::Text;
using conformance::WText;

namespace {

// The output of wvsprintfW, which returns its length (1024 for an output cut at the limit).
WText Format(LPCWSTR format, ...) {
    // Larger than the 1024 characters the formatter can write, terminator included, so a cut
    // output still fits.
    WCHAR buffer[1100];
    va_list args;
    va_start(args, format);
    int n = wvsprintfW(buffer, format, args);
    va_end(args);
    CHECK(n == lstrlenW(buffer) || n == 1024);
    return Text(buffer);
}

} // namespace

CONFORMANCE_TEST(Lstr, LengthCopyAndConcatenate) {
    WCHAR buffer[16];
    // A null string counts as empty instead of faulting.
    CHECK_EQ(lstrlenW(nullptr), 0);
    CHECK_EQ(lstrlenW(WSTR("LPT1:")), 5);
    CHECK(lstrcpyW(buffer, WSTR("COM")) == buffer);
    CHECK(lstrcatW(buffer, WSTR("2:")) == buffer);
    CHECK_TEXT(buffer, "COM2:");
    // Null is returned for a failed copy, where success returns the destination.
    CHECK(lstrcpyW(nullptr, WSTR("x")) == nullptr);
}

CONFORMANCE_TEST(Lstr, CopyNKeepsRoomForTheTerminator) {
    // max counts the terminator: 4 leaves room for "FIL", and 6 is the first that holds all of
    // "FILE:". With 20 the copy ends at the source's end.
    struct Case {
        int max;
        const WCHAR *expected;
    } cases[] = {{1, WSTR("")}, {4, WSTR("FIL")}, {5, WSTR("FILE")}, {6, WSTR("FILE:")}, {20, WSTR("FILE:")}};
    for (const Case &c : cases) {
        conformance::Context context("max " + std::to_string(c.max));
        WCHAR buffer[32];
        // The filler makes each written unit visible, including a terminator in the wrong place.
        for (WCHAR &w : buffer) {
            w = '#';
        }
        CHECK(lstrcpynW(buffer, WSTR("FILE:"), c.max) == buffer);
        CHECK_EQ(Text(buffer), Text(c.expected));
        // The copy takes max units, or 6 when the whole text fits, so this index is the first one
        // beyond it. For max 4, units 0 to 3 hold "FIL" and its terminator, and unit 4 must still
        // be '#'.
        CHECK_EQ(static_cast<int>(buffer[c.max < 6 ? c.max : 6]), '#'); // nothing written past the terminator
    }
    WCHAR untouched[2] = {'#', '#'};
    // With a count of 0 not even a terminator is written, so the result is checked as a single
    // unit and not read as text.
    lstrcpynW(untouched, WSTR("x"), 0);
    CHECK_EQ(static_cast<int>(untouched[0]), '#');
}

CONFORMANCE_TEST(Lstr, CompareIgnoringCase) {
    CHECK_EQ(lstrcmpiW(WSTR("lpt1:"), WSTR("LPT1:")), 0);
    CHECK_EQ(lstrcmpiW(WSTR("Local Port"), WSTR("LOCAL PORT")), 0);
    CHECK_EQ(lstrcmpiW(WSTR("file:"), WSTR("FILE:")), 0);
    CHECK_EQ(lstrcmpiW(WSTR("übel"), WSTR("ÜBEL")), 0);
    CHECK_EQ(lstrcmpiW(WSTR("größe"), WSTR("GRÖSSE")), 0); // compared as words: ß is ss
    CHECK(lstrcmpiW(WSTR("COM1:"), WSTR("com2:")) < 0);
    CHECK(lstrcmpiW(WSTR("LPT2:"), WSTR("lpt1:")) > 0);
    // When one text is the beginning of the other, the shorter one sorts first.
    CHECK(lstrcmpiW(WSTR("LPT1:x"), WSTR("lpt1:")) > 0);
    CHECK(lstrcmpiW(WSTR("LPT1"), WSTR("LPT1:")) < 0);
    // Null sorts before any text and equals another null.
    CHECK(lstrcmpiW(nullptr, WSTR("a")) < 0);
    CHECK_EQ(lstrcmpiW(nullptr, nullptr), 0);
}

CONFORMANCE_TEST(Lstr, CompareWithCaseSortsLettersBeforeCase) {
    CHECK(lstrcmpW(WSTR("a"), WSTR("B")) < 0); // unlike a comparison of code units
    // Case decides only between equal letters, and then the small letter comes first.
    CHECK(lstrcmpW(WSTR("a"), WSTR("A")) < 0);
    CHECK(lstrcmpW(WSTR("B"), WSTR("a")) > 0);
    CHECK_EQ(lstrcmpW(WSTR("Port"), WSTR("Port")), 0);
    CHECK(lstrcmpW(WSTR("COM1:"), WSTR("COM2:")) < 0);
}

// The count sets the end, not the terminator: with 3, "lpt" changes and the final x stays small.
// The return value is the number of characters processed.
CONFORMANCE_TEST(CharUpper, BuffUpperCasesOnlyTheCountGiven) {
    WCHAR name[] = {'l', 'p', 't', '2', ':', 'x', 0};
    CHECK_EQ(CharUpperBuffW(name, 3), 3u);
    CHECK_TEXT(name, "LPT2:x");
    CHECK_EQ(CharUpperBuffW(name, 0), 0u);
}

CONFORMANCE_TEST(Wsprintf, Conversions) {
    DWORD big = 4000000000u;
    LONG negative = -5;
    CHECK_TEXT(Format(WSTR("LPT%u:"), 1u).c_str(), "LPT1:");
    CHECK_TEXT(Format(WSTR("%lu"), big).c_str(), "4000000000");
    // The smallest LONG is written as a subtraction because 2147483648 does not fit an int
    // literal.
    CHECK_TEXT(Format(WSTR("%ld|%d|%i"), negative, -2147483647 - 1, 7).c_str(), "-5|-2147483648|7");
    // Zero gets the prefix too ("0X0"), where C's printf would give a plain "0".
    CHECK_TEXT(Format(WSTR("%x %X %#x %#X"), 0xBEEFu, 0xBEEFu, 0x1Fu, 0u).c_str(), "beef BEEF 0x1f 0X0");
    CHECK_TEXT(Format(WSTR("%s and %s"), WSTR("COM1:"), WSTR("FILE:")).c_str(), "COM1: and FILE:");
    // In the wide formatter both %hs and %S take a narrow string.
    CHECK_TEXT(Format(WSTR("%hs|%S"), "narrow", "also").c_str(), "narrow|also");
    CHECK_TEXT(Format(WSTR("%c%c"), 'O', 'K').c_str(), "OK");
    CHECK_TEXT(Format(WSTR("100%%")).c_str(), "100%");
    CHECK_TEXT(Format(WSTR("[%s]"), static_cast<LPCWSTR>(nullptr)).c_str(), "[(null)]");
    CHECK_TEXT(Format(WSTR("Error=%04X:%04X"), 0x8007u, 0x7Eu).c_str(), "Error=8007:007E");
}

CONFORMANCE_TEST(Wsprintf, WidthsFlagsAndPrecision) {
    CHECK_TEXT(Format(WSTR("[%5d]"), 42).c_str(), "[   42]");
    CHECK_TEXT(Format(WSTR("[%-5d]"), 42).c_str(), "[42   ]");
    // The width includes the sign, and the zeros go after it: '-' and "0042" make 5.
    CHECK_TEXT(Format(WSTR("[%05d]"), -42).c_str(), "[-0042]");
    CHECK_TEXT(Format(WSTR("[%04X]"), 0x378u).c_str(), "[0378]");
    // For a number, precision is the least count of digits; for a string, as in the last check
    // here, it is the most characters taken.
    CHECK_TEXT(Format(WSTR("[%.3d]"), 7).c_str(), "[007]");
    CHECK_TEXT(Format(WSTR("[%8s]"), WSTR("ab")).c_str(), "[      ab]");
    CHECK_TEXT(Format(WSTR("[%-4s]"), WSTR("ab")).c_str(), "[ab  ]");
    CHECK_TEXT(Format(WSTR("[%.2s]"), WSTR("abcdef")).c_str(), "[ab]");
}

CONFORMANCE_TEST(Wsprintf, OutputStopsAt1024CharactersWithTheTerminator) {
    WText longArgument(2000, 'x');
    // The text holds 1023 characters while the formatter returns 1024, the one mismatch that
    // Format accepts.
    CHECK_EQ(Format(WSTR("%s"), longArgument.c_str()).size(), 1023u);
    WCHAR buffer[1100];
    CHECK_EQ(wsprintfW(buffer, WSTR("%s"), longArgument.c_str()), 1024); // the count says it was cut
    CHECK_EQ(lstrlenW(buffer), 1023);
    // An output that fills the 1023 characters counts as cut too.
    CHECK_EQ(wsprintfW(buffer, WSTR("%s"), longArgument.substr(0, 1023).c_str()), 1024);
    CHECK_EQ(lstrlenW(buffer), 1023);
    // 1022 is the longest output whose returned count is its true length.
    CHECK_EQ(wsprintfW(buffer, WSTR("%s"), longArgument.substr(0, 1022).c_str()), 1022);
    CHECK_EQ(wsprintfW(buffer, WSTR("%s%u_"), WSTR("LPT"), 3u), 5);
    CHECK_TEXT(buffer, "LPT3_");
}

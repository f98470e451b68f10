/*
 * Checks wsprintf formatting: conversions, widths and flags, the length limit, and the variadic
 * entry point. Format passes its arguments to wvsprintfW and also checks that the returned count
 * equals the length of the text written.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {
std::u16string Format(LPCWSTR fmt, ...) {
    // Larger than the 1024 characters that the limit test below expects at most, so the full
    // output fits.
    WCHAR buf[1100];
    va_list ap;
    va_start(ap, fmt);
    int n = wvsprintfW(buf, fmt, ap);
    va_end(ap);
    EXPECT_EQ(n, lstrlenW(buf));
    return buf;
}
} // namespace

TEST(Wsprintf, Conversions) {
    DWORD big = 4000000000u;
    LONG negative = -5;
    EXPECT_EQ(Format(WSTR("LPT%u:"), 1u), u"LPT1:");
    EXPECT_EQ(Format(WSTR("%lu"), big), u"4000000000");
    // The lowest int is written as a subtraction because 2147483648 does not fit an int.
    EXPECT_EQ(Format(WSTR("%ld|%d|%i"), negative, -2147483647 - 1, 7), u"-5|-2147483648|7");
    EXPECT_EQ(Format(WSTR("%x %X %#x %#X"), 0xBEEFu, 0xBEEFu, 0x1Fu, 0u), u"beef BEEF 0x1f 0");
    EXPECT_EQ(Format(WSTR("%s and %s"), WSTR("COM1:"), WSTR("FILE:")), u"COM1: and FILE:");
    EXPECT_EQ(Format(WSTR("%hs|%S"), "narrow", "also"), u"narrow|also");
    EXPECT_EQ(Format(WSTR("%c%c"), u'O', u'K'), u"OK");
    EXPECT_EQ(Format(WSTR("100%%")), u"100%");
    EXPECT_EQ(Format(WSTR("[%s]"), static_cast<LPCWSTR>(nullptr)), u"[(null)]");
}

TEST(Wsprintf, WidthsFlagsAndPrecision) {
    EXPECT_EQ(Format(WSTR("[%5d]"), 42), u"[   42]");
    EXPECT_EQ(Format(WSTR("[%-5d]"), 42), u"[42   ]");
    // The width of 5 includes the sign, and the zeros go after it.
    EXPECT_EQ(Format(WSTR("[%05d]"), -42), u"[-0042]");
    EXPECT_EQ(Format(WSTR("[%04X]"), 0x378u), u"[0378]");
    EXPECT_EQ(Format(WSTR("[%.3d]"), 7), u"[007]");
    EXPECT_EQ(Format(WSTR("[%8s]"), WSTR("ab")), u"[      ab]");
    EXPECT_EQ(Format(WSTR("[%-4s]"), WSTR("ab")), u"[ab  ]");
    EXPECT_EQ(Format(WSTR("[%.2s]"), WSTR("abcdef")), u"[ab]");
}

TEST(Wsprintf, OutputStopsAt1024CharactersWithTheTerminator) {
    std::u16string longArg(2000, u'x');
    std::u16string out = Format(WSTR("%s"), longArg.c_str());
    // 1023 characters and the terminator make 1024.
    EXPECT_EQ(out.size(), 1023u);
}

TEST(Wsprintf, VariadicFormWritesTheSame) {
    WCHAR buf[64];
    EXPECT_EQ(wsprintfW(buf, WSTR("%s%u_"), WSTR("LPT"), 3u), 5);
    EXPECT_EQ(std::u16string(buf), u"LPT3_");
}

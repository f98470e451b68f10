/*
 * Checks the lstr functions and CharUpperBuffW on the short strings that port handling uses, with
 * null pointers, tight buffers and case rules as the edge cases.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

TEST(Lstr, LengthCopyAndConcatenate) {
    WCHAR buf[16];
    EXPECT_EQ(lstrlenW(nullptr), 0);
    EXPECT_EQ(lstrlenW(WSTR("LPT1:")), 5);
    EXPECT_EQ(lstrcpyW(buf, WSTR("COM")), buf);
    EXPECT_EQ(lstrcatW(buf, WSTR("2:")), buf);
    EXPECT_EQ(std::u16string(buf), u"COM2:");
    // A null target is reported by a null result, not by a crash.
    EXPECT_EQ(lstrcpyW(nullptr, WSTR("x")), nullptr);
}

TEST(Lstr, CopyNKeepsRoomForTheTerminator) {
    struct Case {
        int max;
        const char16_t *expected;
    } cases[] = {{1, u""}, {4, u"FIL"}, {6, u"FILE:"}, {20, u"FILE:"}};
    for (const Case &c : cases) {
        WCHAR buf[32];
        // The filler would show up in the compared text if the terminator were missing.
        std::fill(std::begin(buf), std::end(buf), u'#');
        // The limit counts the terminator: 4 leaves room for "FIL".
        lstrcpynW(buf, WSTR("FILE:"), c.max);
        EXPECT_EQ(std::u16string(buf), c.expected) << c.max;
    }
    WCHAR untouched[2] = {u'#', u'#'};
    // With a limit of 0 not even a terminator is written.
    lstrcpynW(untouched, WSTR("x"), 0);
    EXPECT_EQ(untouched[0], u'#');
}

TEST(Lstr, CompareIgnoringCase) {
    EXPECT_EQ(lstrcmpiW(WSTR("lpt1:"), WSTR("LPT1:")), 0);
    EXPECT_EQ(lstrcmpiW(WSTR("Local Port"), WSTR("LOCAL PORT")), 0);
    EXPECT_LT(lstrcmpiW(WSTR("COM1:"), WSTR("com2:")), 0);
    EXPECT_GT(lstrcmpiW(WSTR("LPT2:"), WSTR("lpt1:")), 0);
    // When one text begins with the other, the longer sorts later.
    EXPECT_GT(lstrcmpiW(WSTR("LPT1:x"), WSTR("lpt1:")), 0);
    EXPECT_LT(lstrcmpiW(nullptr, WSTR("a")), 0);
    EXPECT_EQ(lstrcmpiW(WSTR("größe"), WSTR("GRÖSSE")) == 0, false);
    EXPECT_EQ(lstrcmpiW(WSTR("übel"), WSTR("ÜBEL")), 0);
}

TEST(Lstr, CompareWithCaseSortsLettersBeforeCase) {
    EXPECT_LT(lstrcmpW(WSTR("a"), WSTR("B")), 0); // unlike a code-unit comparison
    // Case decides only between texts with equal letters, and lower case comes first.
    EXPECT_LT(lstrcmpW(WSTR("a"), WSTR("A")), 0);
    EXPECT_EQ(lstrcmpW(WSTR("Port"), WSTR("Port")), 0);
}

TEST(CharUpper, BuffUpperCasesOnlyTheCountGiven) {
    // A writable array, since the text is changed in place.
    WCHAR name[] = {u'l', u'p', u't', u'2', u':', u'x', 0};
    EXPECT_EQ(CharUpperBuffW(name, 3), 3u);
    EXPECT_EQ(std::u16string(name), u"LPT2:x");
    EXPECT_EQ(CharUpperBuffW(name, 0), 0u);
}

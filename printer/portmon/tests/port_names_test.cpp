/*
 * Checks the pure name and number helpers with tables of inputs and expected results; no monitor
 * is attached and no port is opened. The cases concentrate on limits: names that just fit or just
 * miss a buffer, numbers beyond a WORD or DWORD, and a missing colon or comma. Where a helper
 * reports through the last error, the tests clear it first, so that the value checked comes from
 * the call itself.
 */
#include <gtest/gtest.h>

#include "../port_names.h"

#include <string>

namespace {

std::u16string Repeat(char16_t c, size_t n) {
    return std::u16string(n, c);
}

TEST(PortNames, KindAndIndex) {
    struct Case {
        std::u16string name;
        BOOL com, lpt;
        // LPT indexes count from 0 and exist for ports 1 to 3, while a COM index is the number
        // itself. COM digits are read up to the first other character, so COM3a: gives 3 and
        // COMx7: gives 0. 70000 does not fit a WORD and gives 0xFFFF instead of wrapping to 4464.
        WORD index;
    } cases[] = {
        {u"LPT1:", FALSE, TRUE, 0},
        {u"lpt3:", FALSE, TRUE, 2},
        {u"LPT4:", FALSE, TRUE, 0xFFFF},
        {u"LPT10:", FALSE, TRUE, 0xFFFF},
        {u"LPT1", FALSE, FALSE, 0xFFFF},
        {u"COM1:", TRUE, FALSE, 1},
        {u"com12:", TRUE, FALSE, 12},
        {u"COM:", TRUE, FALSE, 0},
        {u"COMx7:", TRUE, FALSE, 0},
        {u"COM3a:", TRUE, FALSE, 3},
        {u"COM70000:", TRUE, FALSE, 0xFFFF},
        {u"FILE:", FALSE, FALSE, 0xFFFF},
        {u"C:\\out.prn", FALSE, FALSE, 0xFFFF},
        {u"", FALSE, FALSE, 0xFFFF},
        {u"COM" + Repeat(u'1', 255) + u":", TRUE, FALSE, 0xFFFF}, // too long for the buffers
    };
    for (const Case &c : cases) {
        const WCHAR *n = (const WCHAR *)c.name.c_str();
        EXPECT_EQ(IsComPortName(n), c.com) << std::string(c.name.begin(), c.name.end());
        EXPECT_EQ(IsLptPortName(n), c.lpt) << std::string(c.name.begin(), c.name.end());
        EXPECT_EQ(PortIndexFromName(n), c.index) << std::string(c.name.begin(), c.name.end());
    }
}

TEST(PortNames, LongNamesAreRefusedNotTruncated) {
    SetLastError(0);
    std::u16string name = u"LPT" + Repeat(u'9', 256) + u":";
    EXPECT_EQ(PortIndexFromName((const WCHAR *)name.c_str()), 0xFFFF);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_NAME);

    WCHAR out[PORT_NAME_BUFFER];
    // The trailing colon is dropped before the prefix is joined on, so it does not count towards
    // the 259 characters.
    std::u16string fits = Repeat(u'P', 244) + u":"; // 15 + 244 = 259 characters
    ASSERT_TRUE(BuildPortDeviceName(WSTR("\\\\.\\NONSPOOLED_"), (const WCHAR *)fits.c_str(), out));
    EXPECT_EQ(std::u16string((const char16_t *)out), u"\\\\.\\NONSPOOLED_" + Repeat(u'P', 244));
    std::u16string tooLong = Repeat(u'P', 245) + u":";
    SetLastError(0);
    EXPECT_FALSE(BuildPortDeviceName(WSTR("\\\\.\\NONSPOOLED_"), (const WCHAR *)tooLong.c_str(), out));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_NAME);
}

TEST(PortNames, StripAndCompare) {
    WCHAR name[] = {'L', 'P', 'T', '1', ':', 0};
    StripTrailingColon(name);
    EXPECT_EQ(std::u16string((const char16_t *)name), u"LPT1");
    // A second strip must leave the name alone, as only a colon is ever removed.
    StripTrailingColon(name);
    EXPECT_EQ(std::u16string((const char16_t *)name), u"LPT1");
    EXPECT_TRUE(PortNamesEqual(WSTR("lpt1:"), WSTR("LPT1:")));
    // Case is ignored but the colon counts, so both names must carry it or both lack it.
    EXPECT_FALSE(PortNamesEqual(WSTR("LPT1"), WSTR("LPT1:")));
    EXPECT_FALSE(PortNamesEqual(NULL, WSTR("LPT1:")));
}

// Whatever follows the fourth comma is cut to one character: x or X is kept and turns XON on,
// anything else or nothing becomes a blank. With fewer than four commas the text is copied
// unchanged.
TEST(PortNames, ComSettingsForDcb) {
    struct Case {
        std::u16string value, text;
        BOOL xon;
    } cases[] = {
        {u"9600,n,8,1,x", u"9600,n,8,1,x", TRUE},
        {u"9600,n,8,1,X", u"9600,n,8,1,X", TRUE},
        {u"9600,n,8,1,p", u"9600,n,8,1, ", FALSE},
        {u"9600,n,8,1,", u"9600,n,8,1, ", FALSE},
        {u"9600,n,8,1", u"9600,n,8,1", FALSE},
        {u"", u"", FALSE},
        {u"115200,e,7,1.5,xyz", u"115200,e,7,1.5,x", TRUE},
        // 19 characters read from win.ini, the fourth comma last: the blank still fits.
        {u"115200,n,8,1.5,", u"115200,n,8,1.5, ", FALSE},
        {u"1234567890123456,n,", u"1234567890123456,n,", FALSE},
    };
    for (const Case &c : cases) {
        WCHAR out[COM_SETTINGS_COPY];
        BOOL xon = ComSettingsForDcb((const WCHAR *)c.value.c_str(), out);
        EXPECT_EQ(std::u16string((const char16_t *)out), c.text)
            << std::string(c.value.begin(), c.value.end());
        EXPECT_EQ(xon, c.xon);
    }
}

} // namespace

namespace {

// The product saturates at 0xFFFFFFFF instead of wrapping; 0x80000000 seconds times 1000 would
// otherwise wrap to exactly 0.
TEST(PortNames, WriteTimeOutInMillisecondsHoldsAtTheLargestValue) {
    struct Case {
        DWORD seconds, milliseconds;
    } cases[] = {
        {0, 0},
        {45, 45000},
        {4294967, 4294967000u},     // the largest that fits
        {4294968, 0xFFFFFFFFu},     // would wrap to 704 ms
        {0xFFFFFFFFu, 0xFFFFFFFFu}, // "-1" in win.ini
        {0x80000000u, 0xFFFFFFFFu},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SecondsToMilliseconds(c.seconds), c.milliseconds) << c.seconds;
}

} // namespace

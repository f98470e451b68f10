/*
 * Runs MatchesWildcard over a table of patterns and names, each row with the expected answer. The
 * rows cover letter case, '*' taking any run of characters including none, and the DOS-style rules
 * for '?' and for an extension the name lacks. In "A*B*C" against "AxxBxxBxC" a match needs the
 * last 'C' at the very end, with the second '*' taking "xxBx".
 */
#include <gtest/gtest.h>

#include "wildcard.h"

using winapi_internal::MatchesWildcard;

TEST(Wildcard, Table) {
    struct Case {
        const char16_t *pattern;
        const char16_t *name;
        bool match;
    } cases[] = {
        {u"VKWPSJ00.DLL", u"vkwpsj00.dll", true},
        {u"VKWPSJ00.DLL", u"VKWPSJ00.DLX", false},
        {u"VKWPS?00.DLL", u"VKWPSE00.DLL", true},
        {u"VKWPS?00.DLL", u"VKWPS00.DLL", false},
        {u"*.HLP", u"VKWPHE.HLP", true},
        {u"*.HLP", u"VKWPHE.HLP.BAK", false},
        {u"*.*", u"NODOT", true},
        {u"*", u"", true},
        {u"A*B*C", u"AxxBxxBxC", true},
        {u"A*B*C", u"AxxBxxBx", false},
        {u"", u"", true},
        {u"", u"x", false},
        // '?' before a '.' or at the end may match nothing, and never matches a '.'.
        {u"VKWPDX00.SY?", u"VKWPDX00.SYS", true},
        {u"VKWPDX00.SY?", u"VKWPDX00.SY_", true},
        {u"VKWPDX00.SY?", u"VKWPDX00.SY", true},
        {u"VKWPDX00.SY?", u"VKWPDX00.SYSX", false},
        {u"VKWPH?.HL?", u"VKWPH.HLP", true},
        {u"VKWPH?.HL?", u"VKWPHE.HLP", true},
        {u"VKWPH?.HL?", u"VKWPHEE.HLP", false},
        {u"A?B", u"A.B", false},
        {u"A??", u"A", true},
        {u"X.*", u"X", true},
        {u"X.?", u"X", true},
        {u"X.*", u"XY", false},
        {u"*.SYS", u"A.B.SYS", true},
    };
    for (const Case &c : cases) {
        // EXPECT lets the remaining rows run after a mismatch. The message narrows the pattern
        // unit by unit, which loses nothing for these ASCII patterns.
        EXPECT_EQ(MatchesWildcard(c.pattern, c.name), c.match)
            << std::string(c.pattern, c.pattern + std::char_traits<char16_t>::length(c.pattern));
    }
}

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
    };
    for (const Case &c : cases) {
        EXPECT_EQ(MatchesWildcard(c.pattern, c.name), c.match)
            << std::string(c.pattern, c.pattern + std::char_traits<char16_t>::length(c.pattern));
    }
}

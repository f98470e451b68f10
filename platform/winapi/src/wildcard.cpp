/*
 * Decides whether a file name fits a wildcard pattern by walking both strings in step. Match
 * starts a nested try just where a '*' leaves the length of the run open; other characters are
 * settled in its loop. MatchesWildcard starts it at the beginning of both strings and answers
 * "*.*" without a walk.
 */
#include "wildcard.h"

#include "text.h"

namespace winapi_internal {

namespace {

bool Match(std::u16string_view pattern, size_t p, std::u16string_view name, size_t n) {
    while (p < pattern.size()) {
        char16_t c = pattern[p];
        if (c == u'*') {
            while (p < pattern.size() && pattern[p] == u'*')
                ++p;
            // k goes up to name.size() itself, so the '*' may take nothing or the whole rest:
            // "*.HLP" against "A.HLP" fails at k = 0 and succeeds at k = 1.
            for (size_t k = n; k <= name.size(); ++k) {
                if (Match(pattern, p, name, k))
                    return true;
            }
            return false;
        }
        if (c == u'?') {
            if (n == name.size() || name[n] == u'.') {
                // At a '.' or the end of the name the whole run of '?' matches nothing.
                while (p < pattern.size() && pattern[p] == u'?')
                    ++p;
                continue;
            }
            ++p;
            ++n;
            continue;
        }
        if (c == u'.' && p + 1 < pattern.size() && (pattern[p + 1] == u'?' || pattern[p + 1] == u'*') &&
            n == name.size()) {
            ++p; // the end of a name without an extension
            continue;
        }
        if (n == name.size() || FoldCase(c) != FoldCase(name[n]))
            return false;
        ++p;
        ++n;
    }
    return n == name.size();
}

} // namespace

bool MatchesWildcard(std::u16string_view pattern, std::u16string_view name) {
    if (pattern == u"*.*") {
        return true;
    }
    return Match(pattern, 0, name, 0);
}

} // namespace winapi_internal

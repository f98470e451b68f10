// File-name wildcards as directory searches use them: '*' any run, "*.*" every name, and the
// two rules that Windows keeps from DOS: '?' matches one character other than '.', and matches
// nothing where the name has a '.' or has ended ("X.SY?" finds X.SY and X.SYS, "VKWPH?.HLP"
// finds VKWPH.HLP); a '.' followed by '?' or '*' also matches the end of a name without one
// ("X.*" finds X). Letters match without regard to case.
#pragma once

#include <string_view>

namespace winapi_internal {

bool MatchesWildcard(std::u16string_view pattern, std::u16string_view name);

} // namespace winapi_internal

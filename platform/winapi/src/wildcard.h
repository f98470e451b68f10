// File-name wildcards as directory searches use them: '*' any run, '?' one character, "*.*"
// every name; letters match without regard to case.
#pragma once

#include <string_view>

namespace winapi_internal {

bool MatchesWildcard(std::u16string_view pattern, std::u16string_view name);

} // namespace winapi_internal

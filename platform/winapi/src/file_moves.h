// The moves delayed until the machine's next start.
#pragma once

#include <string>
#include <vector>

namespace winapi_internal {

// The noted moves as pairs of names (each with its "\??\" prefix; the second empty for a
// deletion, with "!" first for a move that may replace).
std::vector<std::u16string> PendingFileRenames();
// What the machine does when it starts: the moves in order, then the list is cleared.
void CarryOutPendingFileRenames();

} // namespace winapi_internal

// The millisecond tick count and Sleep. Both run on the simulated machine's clock, which only
// moves when a test (or a simulated device that waits) moves it, so time-outs are exact.
#pragma once

#include <winapi/types.h>

extern "C" {
DWORD WINAPI GetTickCount();
void WINAPI Sleep(DWORD dwMilliseconds);
}

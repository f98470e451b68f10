// What the programs drew, for tests. Drawing on this layer is recorded call by call; text is
// measured in one fixed simulated font: every character kSimCharWidth pixels wide, lines
// kSimFontHeight pixels high with kSimFontExternalLeading pixels between them.
#pragma once

#include <string>
#include <vector>

#include <windows.h>

namespace winapi_sim {

inline constexpr int kSimCharWidth = 6;
inline constexpr int kSimFontHeight = 13;
inline constexpr int kSimFontExternalLeading = 2;

struct DrawCall {
    enum Kind { Rectangle, FillRect, Text } kind;
    int windowId;        // control id of the window drawn on (0: a top-level window)
    RECT rect;           // Rectangle: its corners; FillRect, Text: the rectangle given
    std::u16string text; // Text
    UINT format;         // Text: DT_* flags
    COLORREF textColor, bkColor;
    int bkMode;
    COLORREF penColor;   // Rectangle: the pen's colour (CLR_INVALID: a null pen)
    COLORREF brushColor; // Rectangle, FillRect: the brush's colour (CLR_INVALID: a null brush)
};
std::vector<DrawCall> DrawCalls();
void ClearDrawCalls();
// Pens, brushes and fonts created and not deleted; device contexts not released.
int GdiObjectsInUse();
int DeviceContextsInUse();

} // namespace winapi_sim

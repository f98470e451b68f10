// The common controls library (comctl32).
#pragma once

#include <windows.h>

extern "C" {
// Registers the common control classes; this layer's dialogs need nothing from it.
void WINAPI InitCommonControls();
}

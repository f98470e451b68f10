// The parallel-port resource sheet, shared by the port monitor (ConfigureLptPort) and the
// settings program VKWPEX00: a general page and one page per detected parallel port, with the
// IRQ, DMA and information dialogs, over the hardware detection, the settings store and the
// conflict search. What differs between the two programs is a variant, chosen by the caller.
#pragma once

#include <windows.h>
// (after windows.h)
#include <commctrl.h>
#include <wstr.h>

#include "port_resources.h"

typedef struct LptSheetVariant {
    // dmaOn of a port whose DMAON value is missing.
    DWORD missingDmaOn;
    // The bits of dmaOn this program writes; the others keep what the value holds.
    DWORD ownedDmaOnBits;
    // The port pages' second DMA option, check box 612 (bit 1 of dmaOn); hidden otherwise.
    BOOL secondDmaOption;
    // The general page edits win.ini's TransmissionRetryTimeout; otherwise it only shows the
    // information button.
    BOOL retryTimeoutPage;
    // The warning before the IRQ dialog is also shown for a PnP port whose DMA channel is unusable
    // (the DMA row's rule).
    BOOL irqWarningFollowsDmaRule;
    // Caption of the box shown when a text of the language library is missing.
    LPCWSTR fallbackCaption;
} LptSheetVariant;

extern const LptSheetVariant kMonitorSheet;
extern const LptSheetVariant kSettingsProgramSheet;

#define HELP_FILE_CHARS 130

// Everything one sheet works on; one per sheet, shared by its pages and dialogs (the pages
// keep its address in their window's user data).
typedef struct LptSettingsState {
    WCHAR helpFile[HELP_FILE_CHARS];
    HMODULE langModule;
    HBRUSH conflictBrush;
    INT settingsApplied;
    INT currentPortIndex;
    PortResourceRecord currentPorts[LPT_PORT_COUNT]; // the hardware, then the user's edits
    PortResourceRecord storedPorts[LPT_PORT_COUNT];  // the product key's values
    // The general page's write time-out, seconds (monitor only).
    INT retryTimeout;
    INT appliedRetryTimeout;
    INT lastRetryTimeout;
    BOOL validatingTimeout;
    const LptSheetVariant *variant;
} LptSettingsState;

// A zeroed state for one sheet with the language library and the help file it uses; null when
// memory is short (the last error says so).
LptSettingsState *AllocSettingsState(const LptSheetVariant *variant, HMODULE langModule, LPCWSTR helpFile);
void FreeSettingsState(LptSettingsState *state);

// Detects the ports, reads the pending and in-use values, reconciles them, searches the
// resource map for conflicts and writes the ports that changed. 0, or the id of the message
// that tells why it failed.
UINT LoadAndReconcileSettings(LptSettingsState *state);

// Shows the sheet modally over owner (none: no owner), then notice IDS_SETTINGS_APPLIED when a
// page applied something.
void ShowLptSheet(LptSettingsState *state, HWND owner);

// Text id and caption id of the language library in a warning box owned by owner; "Error.
// LoadString" under the variant's caption when either is missing. The box's result.
int ShowMessageById(const LptSettingsState *state, HWND owner, UINT textId, UINT captionId);

// The sheet's start, its pages and its messages.
#include "lpt_sheet.h"

#include <language_resource_ids.h>

#include "lpt_pages.h"
#include "lpt_store.h"
#include "reconcile.h"

#define RETRY_TIMEOUT_DEFAULT 45
#define RETRY_TIMEOUT_MAX 999999
#define SHEET_TITLE_CHARS 80 // sheet caption and page titles: at most 79 characters
#define MESSAGE_CHARS 260

// The monitor owns "use DMA" only; the second DMA option is the settings program's.
const LptSheetVariant kMonitorSheet = {
    0, DMAON_USE_DMA, FALSE, TRUE, FALSE, WSTR("VORTA Printer Port"),
};
const LptSheetVariant kSettingsProgramSheet = {
    DMAON_SECOND_OPTION, 0xFFFFFFFF, TRUE, FALSE, TRUE, WSTR("VORTA YV PrinterPort"),
};

LptSettingsState *AllocSettingsState(const LptSheetVariant *variant, HMODULE langModule, LPCWSTR helpFile) {
    LptSettingsState *state =
        (LptSettingsState *)HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(*state));
    if (state == NULL) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return NULL;
    }
    state->variant = variant;
    state->langModule = langModule;
    if (helpFile != NULL)
        lstrcpynW(state->helpFile, helpFile, HELP_FILE_CHARS);
    return state;
}

void FreeSettingsState(LptSettingsState *state) {
    if (state != NULL)
        HeapFree(GetProcessHeap(), 0, state);
}

// The box of a text id; *asked is FALSE when a text is missing and only the fallback box, which
// asks nothing, was shown.
static int MessageById(const LptSettingsState *state, HWND owner, UINT textId, UINT captionId, UINT type,
                       BOOL *asked) {
    WCHAR text[MESSAGE_CHARS], caption[MESSAGE_CHARS];
    *asked = LoadStringW(state->langModule, textId, text, MESSAGE_CHARS) > 0 &&
             LoadStringW(state->langModule, captionId, caption, MESSAGE_CHARS) > 0;
    if (!*asked)
        return MessageBoxW(owner, WSTR("Error. LoadString"), state->variant->fallbackCaption,
                           MB_OK | MB_ICONWARNING);
    return MessageBoxW(owner, text, caption, type);
}

int ShowMessageById(const LptSettingsState *state, HWND owner, UINT textId, UINT captionId) {
    BOOL asked;
    return MessageById(state, owner, textId, captionId, MB_OK | MB_ICONWARNING, &asked);
}

int AskYesNoById(const LptSettingsState *state, HWND owner, UINT textId, UINT captionId) {
    BOOL asked;
    int answer = MessageById(state, owner, textId, captionId, MB_YESNO | MB_ICONWARNING, &asked);
    // Without the question the user could not say yes.
    return asked ? answer : IDNO;
}

// The write time-out of win.ini; a value the page could not show is taken as the default.
static INT LoadRetryTimeout(void) {
    UINT value = GetProfileIntW(WSTR("windows"), WSTR("TransmissionRetryTimeout"), RETRY_TIMEOUT_DEFAULT);
    return value >= 1 && value <= RETRY_TIMEOUT_MAX ? (INT)value : RETRY_TIMEOUT_DEFAULT;
}

UINT LoadAndReconcileSettings(LptSettingsState *state) {
    UINT id = DetectParallelPorts(state);
    if (id == 0)
        id = ReadLptSettings(state, TRUE);
    if (id != 0)
        return id;
    if (state->variant->retryTimeoutPage)
        state->retryTimeout = LoadRetryTimeout();
    BOOL changed[LPT_PORT_COUNT];
    for (int i = 0; i < LPT_PORT_COUNT; i++)
        changed[i] = ReconcilePort(&state->currentPorts[i], &state->storedPorts[i]);

    // From here on storedPorts holds what the driver uses now.
    id = ReadLptSettings(state, FALSE);
    if (id != 0)
        return id;
    for (int i = 0; i < LPT_PORT_COUNT; i++) {
        PortResourceRecord *h = &state->currentPorts[i];
        const PortResourceRecord *s = &state->storedPorts[i];
        BYTE irq = s->irq == h->irq ? CONFLICT_KEY_NONE : LOBYTE(h->irq);
        BYTE dma = s->dma == h->dma ? CONFLICT_KEY_NONE : LOBYTE(h->dma);
        DWORD error;
        if ((irq != CONFLICT_KEY_NONE || dma != CONFLICT_KEY_NONE) &&
            !FindResourceUser(RESOURCE_MAP_KEY, &error, &h->conflicts, CONFLICT_KEY(irq, dma)))
            return ConflictSearchMessage(error);
    }
    for (int i = 0; i < LPT_PORT_COUNT; i++) {
        PortResourceRecord *h = &state->currentPorts[i];
        h->savedIoAddr = h->ioAddr;
        h->savedIrq = h->irq;
        h->savedDma = h->dma;
        h->savedDmaOn = (INT)h->dmaOn;
        // The pending values follow what was reconciled, also when the user then cancels.
        if (changed[i]) {
            id = WriteLptSettings(state, i, h);
            if (id != 0)
                return id;
        }
    }
    state->appliedRetryTimeout = state->lastRetryTimeout = state->retryTimeout;
    return 0;
}

static LPCWSTR const kPortTitles[LPT_PORT_COUNT] = {WSTR("LPT1"), WSTR("LPT2"), WSTR("LPT3")};

static void SetPage(PROPSHEETPAGEW_V1 *page, LptSettingsState *state, int templateId, LPCWSTR title,
                    DLGPROC procedure) {
    ZeroMemory(page, sizeof(*page));
    page->dwSize = sizeof(*page);
    page->dwFlags = PSP_USETITLE;
    page->hInstance = state->langModule;
    page->pszTemplate = MAKEINTRESOURCEW(templateId);
    page->pszTitle = title;
    page->pfnDlgProc = procedure;
    page->lParam = (LPARAM)state;
}

void ShowLptSheet(LptSettingsState *state, HWND owner) {
    WCHAR caption[SHEET_TITLE_CHARS], generalTitle[SHEET_TITLE_CHARS];
    if (LoadStringW(state->langModule, IDS_SHEET_CAPTION, caption, SHEET_TITLE_CHARS) <= 0)
        caption[0] = 0;
    if (LoadStringW(state->langModule, IDS_GENERAL_PAGE_TITLE, generalTitle, SHEET_TITLE_CHARS) <= 0)
        generalTitle[0] = 0;

    // Pages of the first form (NT 4.0's property sheets know no other), in an array of that form.
    PROPSHEETPAGEW_V1 pages[1 + LPT_PORT_COUNT];
    UINT count = 0;
    SetPage(&pages[count++], state, IDD_GENERAL_PAGE, generalTitle, GeneralPageDlgProc);
    for (int i = 0; i < LPT_PORT_COUNT; i++) {
        if (state->currentPorts[i].ioAddr != LPT_NONE)
            SetPage(&pages[count++], state, IDD_LPT_PAGE, kPortTitles[i], LptPageDlgProc);
    }
    PROPSHEETHEADERW header;
    ZeroMemory(&header, sizeof(header));
    header.dwSize = PROPSHEETHEADERW_V1_SIZE;
    header.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW;
    header.hwndParent = owner;
    header.hInstance = state->langModule;
    header.pszCaption = caption;
    header.nPages = count;
    header.nStartPage = 0;
    header.ppsp = (LPCPROPSHEETPAGEW)pages;

    state->conflictBrush = CreateSolidBrush(CONFLICT_LIST_COLOR);
    state->settingsApplied = FALSE;
    PropertySheetW(&header);
    DeleteObject(state->conflictBrush);
    state->conflictBrush = NULL;
    if (state->settingsApplied)
        ShowMessageById(state, owner, IDS_SETTINGS_APPLIED, IDS_MESSAGE_CAPTION);
}

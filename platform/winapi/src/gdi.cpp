// Drawing without a screen: device contexts, pens, brushes and the one simulated font. What is
// drawn is recorded call by call (winapi_sim_gdi.h); text is measured in the simulated font.
#include <winapi_sim_gdi.h>

#include <map>
#include <mutex>
#include <set>

#include "text.h"
#include "user_window.h"

using namespace winapi_internal;

namespace {

// A pen, brush or font behind an HGDIOBJ, which is simply its address. Created objects live on the
// heap and are listed in Objects(); stock ones are statics and are neither counted nor freed.
struct GdiObject {
    enum Kind { Pen, Brush, Font } kind;
    // CLR_INVALID marks a null pen or null brush, and it appears as such in the recorded calls.
    COLORREF color = 0;
    int style = 0;
    bool stock = false;
    int selections = 0; // device contexts it is selected into
    // Set when DeleteObject meets an object that is still selected. From then on it cannot be
    // selected again, and the Deselect that brings selections to 0 frees it.
    bool deletePending = false;
};

// The state behind an HDC. CreateDcFor fills the three object slots before the context is listed,
// and SelectObject only replaces them with valid objects, so the drawing calls use them without a
// null test.
struct DeviceContext {
    Window *window = nullptr;
    COLORREF text = RGB(0, 0, 0);
    COLORREF back = RGB(255, 255, 255);
    int mode = OPAQUE;
    GdiObject *pen = nullptr, *brush = nullptr, *font = nullptr;
};

// Guards the two sets, the recorded calls and the fields of the contexts and created objects.
// Object, Context, Deselect and Record expect the caller to hold it; it is not recursive, so they
// must not lock it themselves.
std::mutex gdiLock;
std::set<GdiObject *> &Objects() {
    static std::set<GdiObject *> objects;
    return objects;
}
std::set<DeviceContext *> &Contexts() {
    static std::set<DeviceContext *> contexts;
    return contexts;
}
std::vector<winapi_sim::DrawCall> &Calls() {
    static std::vector<winapi_sim::DrawCall> calls;
    return calls;
}

// Returns the one shared object for a stock index, or null for an index not listed. Both font
// indexes give the same object, so callers may compare stock handles by address.
GdiObject *Stock(int index) {
    static GdiObject white{GdiObject::Brush, RGB(255, 255, 255), 0, true};
    static GdiObject black{GdiObject::Brush, RGB(0, 0, 0), 0, true};
    static GdiObject lightGray{GdiObject::Brush, RGB(192, 192, 192), 0, true};
    static GdiObject gray{GdiObject::Brush, RGB(128, 128, 128), 0, true};
    static GdiObject darkGray{GdiObject::Brush, RGB(64, 64, 64), 0, true};
    static GdiObject nullBrush{GdiObject::Brush, CLR_INVALID, 0, true};
    static GdiObject whitePen{GdiObject::Pen, RGB(255, 255, 255), PS_SOLID, true};
    static GdiObject blackPen{GdiObject::Pen, RGB(0, 0, 0), PS_SOLID, true};
    static GdiObject nullPen{GdiObject::Pen, CLR_INVALID, PS_NULL, true};
    static GdiObject font{GdiObject::Font, 0, 0, true};
    switch (index) {
    case WHITE_BRUSH:
        return &white;
    case BLACK_BRUSH:
        return &black;
    case LTGRAY_BRUSH:
        return &lightGray;
    case GRAY_BRUSH:
        return &gray;
    case DKGRAY_BRUSH:
        return &darkGray;
    case NULL_BRUSH:
        return &nullBrush;
    case WHITE_PEN:
        return &whitePen;
    case BLACK_PEN:
        return &blackPen;
    case NULL_PEN:
        return &nullPen;
    case SYSTEM_FONT:
    case DEFAULT_GUI_FONT:
        return &font;
    }
    return nullptr;
}

// The system colours of a standard NT 4.0 desktop.
COLORREF SystemColor(int index) {
    switch (index) {
    case COLOR_WINDOW:
    case COLOR_HIGHLIGHTTEXT:
        return RGB(255, 255, 255);
    case COLOR_WINDOWTEXT:
    case COLOR_INFOTEXT:
        return RGB(0, 0, 0);
    case COLOR_HIGHLIGHT:
        return RGB(0, 0, 128);
    case COLOR_BTNFACE:
        return RGB(192, 192, 192);
    case COLOR_GRAYTEXT:
        return RGB(128, 128, 128);
    case COLOR_INFOBK:
        return RGB(255, 255, 225);
    }
    return RGB(0, 0, 0);
}

// Turns a handle into an object by comparing addresses, and reads nothing through the pointer
// until it is known. Null, stale and foreign handles therefore give null. DEFAULT_GUI_FONT needs
// no entry in the list because it shares SYSTEM_FONT's object.
GdiObject *Object(HGDIOBJ h) {
    GdiObject *o = static_cast<GdiObject *>(h);
    for (int i : {WHITE_BRUSH, LTGRAY_BRUSH, GRAY_BRUSH, DKGRAY_BRUSH, BLACK_BRUSH, NULL_BRUSH, WHITE_PEN,
                  BLACK_PEN, NULL_PEN, SYSTEM_FONT}) {
        if (o == Stock(i))
            return o;
    }
    return Objects().count(o) ? o : nullptr;
}

// Looks the address up before anything is read through it, so a released or foreign HDC gives
// null.
DeviceContext *Context(HDC h) {
    DeviceContext *dc = reinterpret_cast<DeviceContext *>(h);
    return Contexts().count(dc) ? dc : nullptr;
}

// Gives up one selection and frees the object if that was the last one and deletion is pending.
// The pointer may be dangling afterwards, so callers must not read through it.
void Deselect(GdiObject *o) {
    if (o == nullptr || o->stock)
        return;
    if (--o->selections == 0 && o->deletePending) {
        Objects().erase(o);
        delete o;
    }
}

// Stamps the context's window, colours and mode on a call and appends it to the list. Later
// changes to the context do not alter what was recorded. Only a child window is named by its id;
// anything else is recorded as 0.
void Record(DeviceContext *dc, winapi_sim::DrawCall call) {
    call.windowId = dc->window != nullptr && (dc->window->style & WS_CHILD) ? dc->window->id : 0;
    call.textColor = dc->text;
    call.bkColor = dc->back;
    call.bkMode = dc->mode;
    Calls().push_back(std::move(call));
}

} // namespace

namespace winapi_internal {

HFONT DialogFont() {
    return reinterpret_cast<HFONT>(Stock(DEFAULT_GUI_FONT));
}

// Makes a new context with default colours, black pen, white brush and system font, so settings
// never carry over from an earlier context of the same window. It takes gdiLock itself and must be
// called without it. Each context has to be given back through ReleaseDcOf.
HDC CreateDcFor(Window *w) {
    std::lock_guard<std::mutex> guard(gdiLock);
    auto *dc = new DeviceContext();
    dc->window = w;
    dc->pen = Stock(BLACK_PEN);
    dc->brush = Stock(WHITE_BRUSH);
    dc->font = Stock(SYSTEM_FONT);
    Contexts().insert(dc);
    return reinterpret_cast<HDC>(dc);
}

void ReleaseDcOf(HDC h) {
    std::lock_guard<std::mutex> guard(gdiLock);
    DeviceContext *dc = Context(h);
    if (dc == nullptr)
        return;
    // All three slots are given up before the context goes; otherwise objects created by the
    // program would keep a selection count that nothing could bring down, and a pending deletion
    // would never finish.
    Deselect(dc->pen);
    Deselect(dc->brush);
    Deselect(dc->font);
    Contexts().erase(dc);
    delete dc;
}

} // namespace winapi_internal

namespace winapi_sim {

// Returns a copy made under the lock, so the caller can walk it while drawing goes on.
std::vector<DrawCall> DrawCalls() {
    std::lock_guard<std::mutex> guard(gdiLock);
    return Calls();
}
void ClearDrawCalls() {
    std::lock_guard<std::mutex> guard(gdiLock);
    Calls().clear();
}
int GdiObjectsInUse() {
    std::lock_guard<std::mutex> guard(gdiLock);
    int n = 0;
    for (GdiObject *o : Objects())
        n += o->deletePending ? 0 : 1;
    return n;
}
int DeviceContextsInUse() {
    std::lock_guard<std::mutex> guard(gdiLock);
    return (int)Contexts().size();
}

} // namespace winapi_sim

// A null window handle selects the desktop. Every successful call makes a separate context, which
// counts in DeviceContextsInUse until ReleaseDC.
extern "C" HDC WINAPI GetDC(HWND hWnd) {
    Window *w = hWnd ? W(hWnd) : Desktop();
    return w ? CreateDcFor(w) : nullptr;
}

extern "C" int WINAPI ReleaseDC(HWND, HDC hDC) {
    {
        // The inner block lets go of the lock before ReleaseDcOf takes it again; holding it across
        // that call would deadlock. The window argument is not used, as the context alone decides.
        std::lock_guard<std::mutex> guard(gdiLock);
        if (Context(hDC) == nullptr)
            return 0;
    }
    ReleaseDcOf(hDC);
    return 1;
}

extern "C" HPEN WINAPI CreatePen(int iStyle, int, COLORREF color) {
    std::lock_guard<std::mutex> guard(gdiLock);
    // The width is ignored. A PS_NULL pen gets CLR_INVALID whatever colour was asked for, like the
    // stock null pen.
    auto *o = new GdiObject{GdiObject::Pen, iStyle == PS_NULL ? CLR_INVALID : color, iStyle};
    Objects().insert(o);
    return reinterpret_cast<HPEN>(o);
}

extern "C" HBRUSH WINAPI CreateSolidBrush(COLORREF color) {
    std::lock_guard<std::mutex> guard(gdiLock);
    auto *o = new GdiObject{GdiObject::Brush, color};
    Objects().insert(o);
    return reinterpret_cast<HBRUSH>(o);
}

extern "C" HGDIOBJ WINAPI GetStockObject(int i) {
    return Stock(i);
}

// Puts the object into the slot of its own kind and returns the one it replaces, which the program
// normally selects back later. An unknown context or object, or one awaiting deletion, changes
// nothing and returns null.
extern "C" HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h) {
    std::lock_guard<std::mutex> guard(gdiLock);
    DeviceContext *dc = Context(hdc);
    GdiObject *o = Object(h);
    if (dc == nullptr || o == nullptr || o->deletePending) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    GdiObject **slot = o->kind == GdiObject::Pen     ? &dc->pen
                       : o->kind == GdiObject::Brush ? &dc->brush
                                                     : &dc->font;
    GdiObject *old = *slot;
    // The new object is counted before the old one is given up, so reselecting the current object
    // goes from 1 to 2 and back to 1 without passing 0. The slot is switched before Deselect,
    // which may free the old object.
    if (!o->stock)
        o->selections++;
    *slot = o;
    Deselect(old);
    return old;
}

// Frees a created object at once, or marks it if a context still uses it; both return TRUE. Stock
// objects also return TRUE but stay as they are. A second call on a marked object returns FALSE.
extern "C" BOOL WINAPI DeleteObject(HGDIOBJ ho) {
    std::lock_guard<std::mutex> guard(gdiLock);
    GdiObject *o = Object(ho);
    if (o == nullptr || o->deletePending)
        return FALSE;
    if (o->stock)
        return TRUE;
    if (o->selections > 0) {
        // Still selected into a device context: it goes when it is deselected.
        o->deletePending = true;
        return TRUE;
    }
    Objects().erase(o);
    delete o;
    return TRUE;
}

// Sets one colour of a device context; the one it had, or CLR_INVALID for no context.
static COLORREF SetColor(HDC hdc, COLORREF DeviceContext::*which, COLORREF color) {
    std::lock_guard<std::mutex> guard(gdiLock);
    DeviceContext *dc = Context(hdc);
    if (dc == nullptr)
        return CLR_INVALID;
    COLORREF old = dc->*which;
    dc->*which = color;
    return old;
}

extern "C" COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color) {
    return SetColor(hdc, &DeviceContext::text, color);
}

extern "C" COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color) {
    return SetColor(hdc, &DeviceContext::back, color);
}

extern "C" int WINAPI SetBkMode(HDC hdc, int mode) {
    std::lock_guard<std::mutex> guard(gdiLock);
    DeviceContext *dc = Context(hdc);
    // 0 is free to signal failure because neither OPAQUE nor TRANSPARENT has that value.
    if (dc == nullptr || (mode != OPAQUE && mode != TRANSPARENT))
        return 0;
    int old = dc->mode;
    dc->mode = mode;
    return old;
}

extern "C" DWORD WINAPI GetSysColor(int nIndex) {
    return SystemColor(nIndex);
}

extern "C" BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom) {
    std::lock_guard<std::mutex> guard(gdiLock);
    DeviceContext *dc = Context(hdc);
    if (dc == nullptr)
        return FALSE;
    winapi_sim::DrawCall call{winapi_sim::DrawCall::Rectangle};
    call.rect = RECT{left, top, right, bottom};
    // The colours are copied now, so the record stays valid after the pen and brush are deleted.
    call.penColor = dc->pen->color;
    call.brushColor = dc->brush->color;
    Record(dc, call);
    return TRUE;
}

extern "C" int WINAPI FillRect(HDC hDC, const RECT *lprc, HBRUSH hbr) {
    std::lock_guard<std::mutex> guard(gdiLock);
    DeviceContext *dc = Context(hDC);
    if (dc == nullptr || lprc == nullptr)
        return 0;
    winapi_sim::DrawCall call{winapi_sim::DrawCall::FillRect};
    call.rect = *lprc;
    // A system colour index + 1 stands for that colour's brush.
    ULONG_PTR value = reinterpret_cast<ULONG_PTR>(hbr);
    // Small values are not addresses and skip the object lookup. (HBRUSH)(COLOR_WINDOW + 1) is 6,
    // which gives system colour 5, white. A null brush handle falls through to the lookup, is not
    // found and returns 0 with nothing recorded.
    GdiObject *brush = value > 0 && value <= 31 ? nullptr : Object(hbr);
    if (value > 0 && value <= 31)
        call.brushColor = SystemColor((int)value - 1);
    else if (brush != nullptr)
        call.brushColor = brush->color;
    else
        return 0;
    call.penColor = CLR_INVALID;
    Record(dc, call);
    return 1;
}

extern "C" int WINAPI DrawTextW(HDC hdc, LPCWSTR lpchText, int cchText, LPRECT lprc, UINT format) {
    std::lock_guard<std::mutex> guard(gdiLock);
    DeviceContext *dc = Context(hdc);
    if (dc == nullptr || lpchText == nullptr || lprc == nullptr)
        return 0;
    winapi_sim::DrawCall call{winapi_sim::DrawCall::Text};
    call.rect = *lprc;
    // A negative length means the text runs to its terminator; otherwise exactly cchText units are
    // copied, and the text needs no terminator.
    call.text = cchText < 0 ? std::u16string(View(lpchText)) : std::u16string(lpchText, lpchText + cchText);
    call.format = format;
    call.penColor = call.brushColor = CLR_INVALID;
    Record(dc, call);
    // The result is the height of one line whatever the text or format, and the caller's rectangle
    // is left as it was.
    return winapi_sim::kSimFontHeight;
}

extern "C" BOOL WINAPI GetTextExtentPoint32W(HDC hdc, LPCWSTR, int c, LPSIZE psizl) {
    std::lock_guard<std::mutex> guard(gdiLock);
    if (Context(hdc) == nullptr || psizl == nullptr || c < 0)
        return FALSE;
    // Each character has the same width, so the count alone gives the extent and the text is never
    // read.
    psizl->cx = c * winapi_sim::kSimCharWidth;
    psizl->cy = winapi_sim::kSimFontHeight;
    return TRUE;
}

extern "C" BOOL WINAPI GetTextMetricsW(HDC hdc, LPTEXTMETRICW lptm) {
    std::lock_guard<std::mutex> guard(gdiLock);
    if (Context(hdc) == nullptr || lptm == nullptr)
        return FALSE;
    *lptm = TEXTMETRICW{};
    lptm->tmHeight = winapi_sim::kSimFontHeight;
    lptm->tmAscent = 11;
    // Derived from the height so that ascent and descent always add up to tmHeight.
    lptm->tmDescent = winapi_sim::kSimFontHeight - 11;
    lptm->tmInternalLeading = 2;
    lptm->tmExternalLeading = winapi_sim::kSimFontExternalLeading;
    lptm->tmAveCharWidth = winapi_sim::kSimCharWidth;
    lptm->tmMaxCharWidth = winapi_sim::kSimCharWidth;
    lptm->tmWeight = 400;
    lptm->tmFirstChar = 0x20;
    lptm->tmLastChar = 0xFFFC;
    lptm->tmDefaultChar = 0x1F;
    lptm->tmBreakChar = 0x20;
    return TRUE;
}

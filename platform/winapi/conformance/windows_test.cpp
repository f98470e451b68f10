// Windows of registered classes and their messages, as the installer and uninstaller drive
// themselves: RegisterClass, CreateWindowEx (and a WM_CREATE that refuses), posting to the
// window and getting the messages back in order, WM_QUIT after them, DefWindowProc's WM_CLOSE,
// DestroyWindow, and the icons and cursors a class names.
#include "conformance.h"

#include <vector>

#include "module/conftest_ids.h"

namespace {

// The steps run from 0x0432 to 0x0441, above WM_USER (0x0400), so no system-defined message falls
// in the range that Procedure answers itself.
const UINT kFirstStep = 0x0432;

// One logged message. wParam is kept only for the steps; creation, close and destruction are
// logged with 0.
struct Seen {
    HWND window;
    UINT message;
    WPARAM wParam;
};
// One log serves all windows of the class and outlives each test, so a test that reads it must
// clear it first.
std::vector<Seen> &Log() {
    static std::vector<Seen> log;
    return log;
}
// Makes WM_CREATE answer -1, on which CreateWindowExA destroys the window and returns null. The
// message is sent during that call, so the flag is needed only around it.
bool refuseCreate = false;

// Records the messages these tests care about.
LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        // Logged before the refusal, because the log is then the only place a test can find the
        // handle of the failed window.
        Log().push_back({window, message, 0});
        return refuseCreate ? -1 : 0;
    case WM_DESTROY:
    case WM_NCDESTROY:
    case WM_CLOSE:
        Log().push_back({window, message, 0});
        // Goes on to DefWindowProcA, which answers WM_CLOSE with DestroyWindow; returning 0 here
        // would leave the window alive.
        break;
    default:
        if (message >= kFirstStep && message < kFirstStep + 16) {
            Log().push_back({window, message, wParam});
            return 0;
        }
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

const char *const kClass = "QvxConformanceWindow";

// done is set only when registration succeeds, so a failed attempt is repeated at the next call,
// while a second successful one, which Windows would refuse, is never tried.
void RegisterOnce() {
    static bool done = false;
    if (done) {
        return;
    }
    WNDCLASSA c = {};
    c.lpfnWndProc = Procedure;
    c.hInstance = GetModuleHandleA(nullptr);
    c.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512)); // IDC_ARROW
    c.hbrBackground = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
    c.lpszClassName = kClass;
    done = RegisterClassA(&c) != 0;
}

// The window is hidden, as WS_VISIBLE is not given. Creation logs WM_CREATE before this returns,
// so tests interested in later messages clear the log afterwards.
HWND MakeWindow() {
    RegisterOnce();
    return CreateWindowExA(0, kClass, kClass, WS_OVERLAPPED, CW_USEDEFAULT, CW_USEDEFAULT, 200, 100, nullptr,
                           nullptr, GetModuleHandleA(nullptr), nullptr);
}

// Reduces the log to message numbers, so that a whole sequence can be compared with a literal
// list.
std::vector<UINT> Messages() {
    std::vector<UINT> out;
    for (const Seen &s : Log()) {
        out.push_back(s.message);
    }
    return out;
}

} // namespace

CONFORMANCE_TEST(Windows, AClassIsRegisteredOncePerName) {
    RegisterOnce();
    WNDCLASSA c = {};
    c.lpfnWndProc = Procedure;
    c.hInstance = GetModuleHandleA(nullptr);
    // This is kClass in lower case: class names are compared without regard to case, so it counts
    // as taken.
    c.lpszClassName = "qvxconformancewindow";
    CHECK_EQ(RegisterClassA(&c), 0);
    CHECK_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);
    CHECK(CreateWindowExA(0, "QvxNoSuchClass", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                          GetModuleHandleA(nullptr), nullptr) == nullptr);
}

CONFORMANCE_TEST(Windows, AWindowWhoseCreateRefusesIsDestroyedAgain) {
    Log().clear();
    refuseCreate = true;
    HWND window = MakeWindow();
    // Reset before any check, so that windows made later are not refused as well.
    refuseCreate = false;
    CHECK(window == nullptr);
    // (Windows sends WM_DESTROY between the two, wine does not; see README.md.)
    REQUIRE(!Log().empty());
    CHECK_EQ(Log().front().message, WM_CREATE);
    CHECK_EQ(Log().back().message, WM_NCDESTROY);
    CHECK(!IsWindow(Log().front().window));
}

CONFORMANCE_TEST(Windows, PostedStepsComeInOrderAndTheQuitMessageAfterThem) {
    HWND window = MakeWindow();
    REQUIRE(window != nullptr);
    CHECK(!IsWindowVisible(window));
    // Drops the WM_CREATE from MakeWindow; the loop below would otherwise find its 0 before the
    // steps 1, 2, 3.
    Log().clear();
    CHECK(PostMessageA(window, kFirstStep, 1, 0));
    CHECK(PostMessageA(window, kFirstStep + 1, 2, 0));
    // This sets a quit state for the thread instead of queuing a message, so the step posted after
    // it is still delivered before WM_QUIT.
    PostQuitMessage(7);
    CHECK(PostMessageA(window, kFirstStep + 2, 3, 0));
    MSG m;
    std::vector<WPARAM> steps;
    BOOL got;
    // GetMessageA gives 0 for WM_QUIT and -1 for an error. Both end the loop, and the check of got
    // afterwards tells them apart.
    while ((got = GetMessageA(&m, nullptr, 0, 0)) > 0) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
    CHECK_EQ(got, 0);
    CHECK_EQ(m.message, WM_QUIT);
    CHECK_EQ(m.wParam, 7);
    for (const Seen &s : Log()) {
        CHECK(s.window == window);
        steps.push_back(s.wParam);
    }
    CHECK(steps == std::vector<WPARAM>({1, 2, 3}));
    // Nothing is left, the quit message included.
    CHECK(!PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE) || m.message != WM_QUIT);
    CHECK(DestroyWindow(window));
}

CONFORMANCE_TEST(Windows, TheDefaultAnswerToCloseDestroysTheWindow) {
    HWND window = MakeWindow();
    REQUIRE(window != nullptr);
    Log().clear();
    // Sending to a window of the same thread calls Procedure directly, so the whole destruction is
    // logged on return without a message loop.
    SendMessageA(window, WM_CLOSE, 0, 0);
    CHECK(Messages() == std::vector<UINT>({WM_CLOSE, WM_DESTROY, WM_NCDESTROY}));
    CHECK(!IsWindow(window));
    CHECK(!PostMessageA(window, kFirstStep, 0, 0));
    CHECK_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    CHECK(!DestroyWindow(window));
}

CONFORMANCE_TEST(Windows, IconsAndCursorsOfTheSystemAndOfAModule) {
    CHECK(LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)) != nullptr); // IDC_ARROW
    CHECK(LoadIconW(nullptr, MAKEINTRESOURCEW(32512)) != nullptr);   // IDI_APPLICATION
    HMODULE module = LoadLibraryW(WSTR("CONFTEST.DLL"));
    // With a null module the loads below would look among the system's icons instead.
    REQUIRE(module != nullptr);
    CHECK(LoadIconW(module, MAKEINTRESOURCEW(ID_ICON)) != nullptr);
    CHECK(LoadIconA(module, MAKEINTRESOURCEA(ID_ICON)) != nullptr);
    CHECK(LoadIconW(module, MAKEINTRESOURCEW(ID_ICON + 1)) == nullptr);
    FreeLibrary(module);
}

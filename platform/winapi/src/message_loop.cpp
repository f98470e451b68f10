// The message queues of this process's threads. A message posted to a window of a registered
// class goes to the queue of the thread that made the window; one posted from another process
// waits in the window's mailbox on the machine until that thread looks for messages. WM_QUIT is
// a flag of the queue, handed out once nothing else is waiting.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <thread>

#include "machine_windows.h"
#include "text.h"
#include "user_window.h"

using namespace winapi_internal;

namespace {

struct ThreadQueue {
    std::deque<MSG> posted;
    bool quit = false;
    int exitCode = 0;
};

std::mutex queueLock;
std::condition_variable queueChanged;
std::map<DWORD, ThreadQueue> &Queues() {
    static std::map<DWORD, ThreadQueue> queues;
    return queues;
}

// Another process's messages wait in a mailbox; the owner polls it at this interval.
constexpr auto kMailboxPoll = std::chrono::milliseconds(2);

bool Matches(const MSG &m, HWND hWnd, UINT first, UINT last) {
    if (hWnd != nullptr && m.hwnd != hWnd)
        return false;
    if (first == 0 && last == 0)
        return true;
    return m.message >= first && m.message <= last;
}

// Takes (or, without remove, copies) the first message of the calling thread that matches; the
// quit message once no other is waiting. 1: a message, 0: WM_QUIT, -1: none.
int Take(LPMSG out, HWND hWnd, UINT first, UINT last, bool remove) {
    DWORD thread = GetCurrentThreadId();
    for (UINT_PTR handle : MachineWindowsOfThread(thread)) {
        std::vector<MSG> mail = TakeMailbox(handle);
        if (!mail.empty()) {
            std::lock_guard<std::mutex> guard(queueLock);
            auto &queue = Queues()[thread].posted;
            queue.insert(queue.end(), mail.begin(), mail.end());
        }
    }
    std::lock_guard<std::mutex> guard(queueLock);
    ThreadQueue &queue = Queues()[thread];
    for (auto it = queue.posted.begin(); it != queue.posted.end(); ++it) {
        if (Matches(*it, hWnd, first, last)) {
            *out = *it;
            if (remove)
                queue.posted.erase(it);
            return 1;
        }
    }
    if (queue.quit && ((first == 0 && last == 0) || (WM_QUIT >= first && WM_QUIT <= last))) {
        *out = MSG{};
        out->message = WM_QUIT;
        out->wParam = static_cast<WPARAM>(queue.exitCode);
        if (remove)
            queue.quit = false;
        return 0;
    }
    return -1;
}

BOOL Get(LPMSG lpMsg, HWND hWnd, UINT first, UINT last) {
    if (lpMsg == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    if (hWnd != nullptr && W(hWnd) == nullptr)
        return -1;
    for (;;) {
        int got = Take(lpMsg, hWnd, first, last, true);
        if (got >= 0)
            return got;
        std::unique_lock<std::mutex> lock(queueLock);
        queueChanged.wait_for(lock, kMailboxPoll);
    }
}

BOOL Peek(LPMSG lpMsg, HWND hWnd, UINT first, UINT last, UINT remove) {
    if (lpMsg == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return Take(lpMsg, hWnd, first, last, (remove & PM_REMOVE) != 0) >= 0 ? TRUE : FALSE;
}

LRESULT DispatchTo(const MSG *m) {
    if (m == nullptr || m->hwnd == nullptr)
        return 0;
    if (W(m->hwnd) == nullptr)
        return 0;
    return SendMessageW(m->hwnd, m->message, m->wParam, m->lParam);
}

void Push(DWORD thread, const MSG &m) {
    {
        std::lock_guard<std::mutex> guard(queueLock);
        Queues()[thread].posted.push_back(m);
    }
    queueChanged.notify_all();
}

} // namespace

namespace winapi_internal {

BOOL PostToQueue(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG m{hWnd, message, wParam, lParam, GetTickCount(), {0, 0}};
    if (hWnd == nullptr) {
        Push(GetCurrentThreadId(), m);
        return TRUE;
    }
    if (Window *w = MachineWindow(hWnd)) {
        Push(w->thread, m);
        return TRUE;
    }
    return PostToMachineMailbox(reinterpret_cast<UINT_PTR>(hWnd), message, wParam, lParam);
}

} // namespace winapi_internal

extern "C" BOOL WINAPI PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    return PostMessageW(hWnd, Msg, wParam, lParam);
}

extern "C" BOOL WINAPI PostThreadMessageW(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam) {
    Push(idThread, MSG{nullptr, Msg, wParam, lParam, GetTickCount(), {0, 0}});
    return TRUE;
}

extern "C" BOOL WINAPI GetMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax) {
    return Get(lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax);
}

extern "C" BOOL WINAPI GetMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax) {
    return Get(lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax);
}

extern "C" BOOL WINAPI PeekMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax,
                                    UINT wRemoveMsg) {
    return Peek(lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, wRemoveMsg);
}

extern "C" BOOL WINAPI PeekMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax,
                                    UINT wRemoveMsg) {
    return Peek(lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, wRemoveMsg);
}

extern "C" BOOL WINAPI TranslateMessage(const MSG *) {
    return FALSE;
}

extern "C" LRESULT WINAPI DispatchMessageA(const MSG *lpMsg) {
    return DispatchTo(lpMsg);
}

extern "C" LRESULT WINAPI DispatchMessageW(const MSG *lpMsg) {
    return DispatchTo(lpMsg);
}

extern "C" void WINAPI PostQuitMessage(int nExitCode) {
    {
        std::lock_guard<std::mutex> guard(queueLock);
        ThreadQueue &queue = Queues()[GetCurrentThreadId()];
        queue.quit = true;
        queue.exitCode = nExitCode;
    }
    queueChanged.notify_all();
}

extern "C" LRESULT WINAPI SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    // The windows these programs send 8-bit calls to are of classes registered with the A calls,
    // whose procedures read 8-bit texts as they are.
    return SendMessageW(hWnd, Msg, wParam, lParam);
}

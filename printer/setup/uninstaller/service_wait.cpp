/*
 * Polls a service until it reports the wanted state, the time limit passes or its progress runs
 * backwards. NextServiceWait is the pure rule: it looks only at the round it is given.
 * WaitForServiceState owns the clock, the status queries and the sleeping, and must fill the round
 * afresh before each call.
 */
#include "service_wait.h"

ServiceWaitStep NextServiceWait(const ServiceWaitRound *r, DWORD *sleepMs) {
    if (r->current.dwCurrentState == r->wanted)
        return kServiceReached;
    if (r->elapsed >= r->limit)
        return kServiceTimedOut;
    // Round 1 has only a zeroed previous status, so the comparison starts at round 2.
    if (r->round >= 2 && r->current.dwCurrentState == r->previous.dwCurrentState &&
        r->current.dwCheckPoint < r->previous.dwCheckPoint)
        return kServiceGaveUp;
    // A hint of 30000 gives 3000 ms; a hint of 5000 gives 500, raised to 1000.
    DWORD pause = r->current.dwWaitHint / 10;
    if (pause < 1000)
        pause = 1000;
    if (pause > 10000)
        pause = 10000;
    // The last pause ends at the limit, not after it.
    if (pause > r->limit - r->elapsed)
        pause = r->limit - r->elapsed;
    *sleepMs = pause;
    return kServiceSleep;
}

BOOL WaitForServiceState(SC_HANDLE service, DWORD wanted, DWORD limitMs) {
    ServiceWaitRound r;
    ZeroMemory(&r, sizeof(r));
    r.wanted = wanted;
    r.limit = limitMs;
    DWORD start = GetTickCount();
    if (!QueryServiceStatus(service, &r.current))
        return FALSE;
    for (r.round = 1;; r.round++) {
        // Unsigned subtraction keeps the elapsed time right even when the tick count wraps to
        // zero.
        r.elapsed = GetTickCount() - start;
        DWORD pause = 0;
        switch (NextServiceWait(&r, &pause)) {
        case kServiceReached:
            return TRUE;
        case kServiceTimedOut:
            SetLastError(ERROR_TIMEOUT);
            return FALSE;
        case kServiceGaveUp:
            return FALSE;
        case kServiceSleep:
            break;
        }
        Sleep(pause);
        r.previous = r.current;
        if (!QueryServiceStatus(service, &r.current))
            return FALSE;
    }
}

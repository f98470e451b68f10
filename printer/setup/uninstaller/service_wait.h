// The rule of waiting for a service to reach a state: the status is asked again and again, with
// a pause of a tenth of the service's wait hint (at least 1 s, at most 10 s, and never beyond the
// time limit), until the state is reached, the time is up, or a service that stays in one state
// reports a lower check point.
#pragma once

#include <windows.h>

enum ServiceWaitStep { kServiceReached, kServiceTimedOut, kServiceGaveUp, kServiceSleep };

struct ServiceWaitRound {
    int round;     // 1 for the first status, 2 for the next, ...
    DWORD elapsed; // ms since the wait began
    DWORD limit;   // ms
    DWORD wanted;  // the state waited for
    SERVICE_STATUS previous, current;
};

// What to do after the status of a round; the pause for kServiceSleep.
ServiceWaitStep NextServiceWait(const ServiceWaitRound *round, DWORD *sleepMs);

// Waits on the service; FALSE when the state was not reached (ERROR_TIMEOUT when the time was up).
BOOL WaitForServiceState(SC_HANDLE service, DWORD wanted, DWORD limitMs);

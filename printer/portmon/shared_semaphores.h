// The named semaphores the monitor shares with every process that loads it: ZQNYVRES, which
// guards the language library, and the port semaphores ZQNPOS1Ex..ZQNPOS3Ex. Whoever creates
// one (the spooler, or another program that loads the monitor first), every user may wait on
// and release it (SYNCHRONIZE | SEMAPHORE_MODIFY_STATE, all the monitor asks for when it opens
// one), SYSTEM and Administrators may do everything, nobody else may change its DACL or owner.
// The descriptor is built from calls NT 3.51 and 4.0 have.
#pragma once

#include <windows.h>

#define SHARED_SEMAPHORE_USER_RIGHTS (SYNCHRONIZE | SEMAPHORE_MODIFY_STATE)

// The descriptor of a shared semaphore and what it is built from.
typedef struct SharedSemaphoreSecurity {
    SECURITY_DESCRIPTOR descriptor;
    PSID everyone;
    PSID system;
    PSID administrators;
    PACL dacl;
} SharedSemaphoreSecurity;

// FALSE with the last error when the descriptor cannot be built (nothing is left to free).
BOOL BuildSharedSemaphoreSecurity(SharedSemaphoreSecurity *security);
void FreeSharedSemaphoreSecurity(SharedSemaphoreSecurity *security);

// Creates the semaphore (count 1, maximum 1) with that descriptor in the caller's context.
HANDLE CreateSharedSemaphore(SharedSemaphoreSecurity *security, LPCWSTR name);

// Opens the semaphore for SHARED_SEMAPHORE_USER_RIGHTS, or creates it when it does not exist;
// NULL with the last error when neither is possible.
HANDLE OpenOrCreateSharedSemaphore(LPCWSTR name);

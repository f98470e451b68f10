// The list of ports the monitor serves, and the small helpers every part of the monitor uses.
#pragma once

#include "monitor_state.h"

extern PortEntry *g_portList;

void InitializePortListLock(void);
void DeletePortListLock(void);
void EnterPortListLock(void);
void LeavePortListLock(void);

// The list changes below are made with the port-list lock held by the caller.
// A new record for the name, appended at the tail; null when memory is short.
PortEntry *AddPortEntry(LPCWSTR name);
// Unlinks and frees the first record of that name (case ignored) that is not PORT_TEMPORARY.
BOOL RemovePortEntryByName(LPCWSTR name);
// Unlinks and frees that very record; FALSE when it is not in the list.
BOOL RemovePortEntry(PortEntry *entry);
// The first record from first on whose name equals name (case ignored); temporary ones too.
PortEntry *FindPortEntry(PortEntry *first, LPCWSTR name);
// Frees every record (when the monitor is unloaded).
void FreePortList(void);

// Whether the spooler already lists a port of that name. FALSE with *error set when the
// spooler's port list cannot be asked; any other failure counts as an existing name.
BOOL PortNameExists(LPWSTR serverName, LPCWSTR portName, DWORD *error);
// Forgets the spooler's router and its lock (process detach).
void ReleaseSpoolerRouter(void);

LPWSTR DuplicateString(LPCWSTR text);
LPVOID AllocZeroed(SIZE_T bytes);
void FreeMemory(LPVOID memory);
// Copies each non-null string just below the previous one, from end downwards, storing its
// address at the given offset of record (null for a null string); offsets end with (DWORD)-1.
LPBYTE PackStringsDownward(LPCWSTR *strings, LPBYTE record, const DWORD *offsets, LPBYTE end);

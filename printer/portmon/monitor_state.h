// The monitor's records: one PortEntry per port and one MonitorSharedData per process.
#pragma once

#include <windows.h>
#include <wstr.h>

#include "lptpages/product_key.h"
#include "printer_tables.h"

#define PORT_ENTRY_SIGNATURE 0x5450

// PortEntry.flags
#define PORT_OPENED 0x1
#define PORT_CONFIGURED 0x2
#define PORT_TEMPORARY 0x4
#define PORT_DOC_STARTED 0x8

// PortEntry.drvFlags
#define DRV_TIMEOUTS_PENDING 0x4
#define DRV_IDENTITY_DUE 0x8
#define DRV_DOC_ACTIVE 0x10
#define DRV_RESET_PENDING 0x20
#define DRV_PRODUCT_LINE 0x200

// PortEntry.requestFlags
#define REQ_PRODUCT_LINE 0x08000000

typedef struct PortEntry {
    DWORD signature;
    DWORD size;             // bytes of the record including its name text
    struct PortEntry *next; // port list
    LPWSTR name;            // the copy at the end of the record
    HANDLE portHandle;      // open port, output file or NONSPOOLED_ device; INVALID_HANDLE_VALUE when none
    DWORD flags;
    LPWSTR printerName; // owned
    LPWSTR dosTarget;   // owned: first DOS-device target when NONSPOOLED_ was last defined
    HANDLE printerHandle;
    DWORD jobId;
    HANDLE driverHandle; // \\.\Vkwpdx00; INVALID_HANDLE_VALUE when closed
    INT writeMode;       // 0, 1, 2 or 8
    INT readMode;        // 0, 1, 2 or 4
    WORD lptIndex;       // 0..2 for LPT1:..LPT3:, else 0xFFFF
    WORD comIndex;       // n for COMn:, else 0xFFFF
    COMMTIMEOUTS timeouts;
    DWORD drvFlags;
    DWORD requestFlags; // OR-ed into every WRITE and READ command word
    DWORD lastIdTick;   // tick count of the last identification
    DWORD idInterval;   // WriteTotalTimeoutConstant last sent to the driver
    INT savedWriteMode;
    INT savedReadMode;
    WORD portHeld; // 1 while this record holds the parallel port
    DWORD opens;   // OpenPort handles not yet closed (under the port-list lock); DeletePort refuses the port
} PortEntry;

typedef struct MonitorSharedData {
    HANDLE portSemaphores[3]; // ZQNPOS1Ex..ZQNPOS3Ex
    volatile LONG modeWord;   // 0xFFFFFFFF until the driver answered QUERY_DRIVER, then 0x8000 or 0
    SHORT openCount;          // ports open through OpenPort (under the port-list lock)
    HANDLE langSemaphore;     // ZQNYVRES
    DWORD langUsers;
    HMODULE langModule;
    WCHAR helpFile[MAX_PATH];
    PrinterTable generalTable;
    PrinterTable productTable;
    DWORD portAllocTimeout; // PortAllocTOut
    DWORD idTime;           // GetPrtIDTime
} MonitorSharedData;

extern MonitorSharedData g_monitor;
extern HINSTANCE g_monitorModule;

// What the library does when a process loads it: the port-list lock, the language-DLL
// semaphore, the printer tables and the timing settings. FALSE: the monitor must not load.
BOOL MonitorProcessAttach(HINSTANCE module);
// Frees the tables and closes the language-DLL semaphore.
void MonitorProcessDetach(void);

// The mode word as it stands (0xFFFFFFFF while unknown).
DWORD CurrentModeWord(void);

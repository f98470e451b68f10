// Loading modules (DLLs) and finding their exports.
#pragma once

#include <winapi/types.h>

#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3

extern "C" {
HMODULE WINAPI LoadLibraryW(LPCWSTR lpLibFileName);
HMODULE WINAPI LoadLibraryA(LPCSTR lpLibFileName);
BOOL WINAPI FreeLibrary(HMODULE hLibModule);
// A module this process has loaded, by file name (no reference taken); null: the program.
HMODULE WINAPI GetModuleHandleW(LPCWSTR lpModuleName);
HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName);
// The Windows path of a loaded module (null: the program, as it was started). A module that does
// not lie on the simulated drive C: has none here: 0 with ERROR_FILE_NOT_FOUND. The name is cut
// to nSize - 1 characters and terminated, with ERROR_INSUFFICIENT_BUFFER, when it does not fit.
DWORD WINAPI GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize);
DWORD WINAPI GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize);
// lpProcName is an export name, or an ordinal in the low word of the pointer.
FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName);
// This layer sends no thread notifications; the call checks the handle as Windows does.
BOOL WINAPI DisableThreadLibraryCalls(HMODULE hLibModule);
}

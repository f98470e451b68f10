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
// lpProcName is an export name, or an ordinal in the low word of the pointer.
FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName);
// This layer sends no thread notifications; the call checks the handle as Windows does.
BOOL WINAPI DisableThreadLibraryCalls(HMODULE hLibModule);
}

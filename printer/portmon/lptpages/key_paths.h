// Registry key paths built in fixed buffers.
#pragma once

#include <windows.h>
#include <wstr.h>

#define KEY_PATH_CHARS 260 // a key path of at most 259 characters

// path = base + "\" + name (name may be null: path = base). FALSE when it does not fit in
// chars characters with the terminator; the buffer is then empty.
BOOL JoinKeyPath(LPWSTR path, int chars, LPCWSTR base, LPCWSTR name);

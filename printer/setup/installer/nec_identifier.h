// The machine identifiers of the NEC PC-98 family, on which the package is not installed.
#pragma once

#include <windows.h>

#define IDENTIFIER_BYTES 260

// Whether the identifier (size bytes as the registry returned them, terminated or not) starts
// with "NEC PC-98", "NEC-J98" or "NEC-R98", without regard to case.
BOOL IsNecPc98Identifier(const CHAR *identifier, DWORD size);

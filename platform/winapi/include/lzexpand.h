// LZ32: reading files that COMPRESS.EXE wrote, expanded, and copying them.
#pragma once

#include <windows.h>

#define OF_READ 0x00000000
#define OF_WRITE 0x00000001
#define OF_READWRITE 0x00000002
#define OF_SHARE_DENY_WRITE 0x00000020
#define OF_CREATE 0x00001000

#define OFS_MAXPATHNAME 128

typedef struct _OFSTRUCT {
    BYTE cBytes;
    BYTE fFixedDisk;
    WORD nErrCode;
    WORD Reserved1;
    WORD Reserved2;
    CHAR szPathName[OFS_MAXPATHNAME];
} OFSTRUCT, *LPOFSTRUCT, *POFSTRUCT;

#define LZERROR_BADINHANDLE (-1)
#define LZERROR_BADOUTHANDLE (-2)
#define LZERROR_READ (-3)
#define LZERROR_WRITE (-4)
#define LZERROR_GLOBALLOC (-5)
#define LZERROR_GLOBLOCK (-6)
#define LZERROR_BADVALUE (-7)
#define LZERROR_UNKNOWNALG (-8)

extern "C" {
// Opens a file for LZ reading (OF_READ: a compressed file reads expanded) or writing
// (OF_CREATE, OF_WRITE); the handle, or an LZERROR_ value with the reason in lpReOpenBuf's
// nErrCode. lpReOpenBuf receives the full name; a full name of OFS_MAXPATHNAME characters or more
// is refused (LZERROR_BADINHANDLE, ERROR_INVALID_DATA) and the rest of lpReOpenBuf left alone.
INT WINAPI LZOpenFileA(LPSTR lpFileName, LPOFSTRUCT lpReOpenBuf, WORD wStyle);
// Copies the source, expanded when it is compressed, to the destination: the bytes written, or
// an LZERROR_ value (LZERROR_READ also for compressed data that ends early).
LONG WINAPI LZCopy(INT hfSource, INT hfDest);
void WINAPI LZClose(INT hFile);
}

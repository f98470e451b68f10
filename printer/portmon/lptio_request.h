// The request block and codes of the LPT I/O driver (device \\.\Vkwpdx00).
//
// Every request is one DeviceIoControl whose input buffer holds the address of an LptIoRequest;
// the driver reads and writes the block, and the data buffer it points to, in our memory.
#pragma once

#include <windows.h>
#include <wstr.h>
#include <stddef.h>

#define LPTIO_DEVICE_NAME WSTR("\\\\.\\Vkwpdx00")

#define LPTIO_CTL_CODE(function)                                                                             \
    (((DWORD)0x9C40 << 16) | ((DWORD)0x0001 << 14) | ((DWORD)(function) << 2) | 0)
#define IOCTL_LPTIO_QUERY_DRIVER LPTIO_CTL_CODE(0x902)
#define IOCTL_LPTIO_QUERY_CAPS LPTIO_CTL_CODE(0x903)
#define IOCTL_LPTIO_GET_DEVICE_ID LPTIO_CTL_CODE(0x904)
#define IOCTL_LPTIO_WRITE LPTIO_CTL_CODE(0x905)
#define IOCTL_LPTIO_GET_STATUS LPTIO_CTL_CODE(0x906)
#define IOCTL_LPTIO_READ LPTIO_CTL_CODE(0x908)
#define IOCTL_LPTIO_SET_TIMEOUTS LPTIO_CTL_CODE(0x90C)
#define IOCTL_LPTIO_QUERY_READY LPTIO_CTL_CODE(0x90D)
#define IOCTL_LPTIO_RESET_MODE LPTIO_CTL_CODE(0x90E)
#define IOCTL_LPTIO_WAIT LPTIO_CTL_CODE(0x90F)
#define IOCTL_LPTIO_ACQUIRE LPTIO_CTL_CODE(0x910)
#define IOCTL_LPTIO_RELEASE LPTIO_CTL_CODE(0x911)
#define IOCTL_LPTIO_PASS_THROUGH LPTIO_CTL_CODE(0x912)

// Parts of a command word.
#define LPTIO_CMD_DEVICE_ID_MODE 0x1     // GET_DEVICE_ID always reads in transfer mode 1
#define LPTIO_CMD_TRANSFER 0x30          // a data transfer
#define LPTIO_CMD_PASS_THROUGH 0x4000032 // a pass-through transfer
#define LPTIO_MODE_WORD_NEW 0x8000       // mode word of a driver that answers QUERY_DRIVER with 0x2000000
#define LPTIO_QUERY_DRIVER_NEW 0x2000000 // that answer (in length)
#define LPTIO_MODE_WORD_UNKNOWN 0xFFFFFFFF

// Answer bits.
#define LPTIO_FLAG_RESET_ASKED 0x1 // with LPTIO_FLAG_RESET_DONE clear: the driver wants a mode reset
#define LPTIO_FLAG_RESET_DONE 0x2
#define LPTIO_FLAG_READY 0x4
#define LPTIO_CAPS_MODE_OK 0x1004 // QUERY_CAPS: the printer can use the table's transfer mode

// Driver status codes the monitor tells apart.
#define LPTIO_STATUS_OK 0
#define LPTIO_STATUS_TIMEOUT 258
#define LPTIO_STATUS_PARTIAL 259
#define LPTIO_STATUS_MODE_REFUSED 261
#define LPTIO_STATUS_MODE_UNSUPPORTED 265
#define LPTIO_STATUS_BUSY 266
#define LPTIO_STATUS_PAPER_OUT 268
#define LPTIO_STATUS_OFFLINE 269
#define LPTIO_STATUS_NOT_SELECTED 270
#define LPTIO_STATUS_FAULT 271

#define LPTIO_DEVICE_ID_BUFFER 32768
#define LPTIO_WAIT_STEP_MS 1000

// 32 bytes on the 32-bit build. The length field carries an address for SET_TIMEOUTS, so it and
// the buffer pointer are pointer-sized on 64-bit hosts.
typedef struct LptIoRequest {
    DWORD command;
    DWORD port;
    DWORD status;
    DWORD reserved;
    DWORD flags;
    ULONG_PTR length;
    PVOID buffer;
    DWORD returned;
} LptIoRequest;

#if defined(_WIN32) && !defined(_WIN64)
static_assert(sizeof(LptIoRequest) == 32, "LptIoRequest is 32 bytes");
static_assert(offsetof(LptIoRequest, flags) == 16, "flags at 16");
static_assert(offsetof(LptIoRequest, length) == 20, "length at 20");
static_assert(offsetof(LptIoRequest, buffer) == 24, "buffer at 24");
static_assert(offsetof(LptIoRequest, returned) == 28, "returned at 28");
#endif
static_assert(offsetof(LptIoRequest, length) == 20 || sizeof(void *) != 4, "32-bit layout");

// System error for a driver status: 0 for 0, ERROR_BUSY, ERROR_OUT_OF_PAPER, ERROR_NOT_READY,
// otherwise the caller's default (ERROR_WRITE_FAULT or ERROR_READ_FAULT).
DWORD ErrorFromDriverStatus(DWORD status, DWORD defaultError);
// Sets the last error to ErrorFromDriverStatus; status 0 leaves it alone.
void SetErrorFromDriverStatus(DWORD status, DWORD defaultError);

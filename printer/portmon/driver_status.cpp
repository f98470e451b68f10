/*
 * Translates driver status codes into system errors: timeouts, partial transfers and a busy port
 * all become ERROR_BUSY, while offline, deselected and faulty printers share ERROR_NOT_READY, and
 * unlisted codes take the caller's default.
 */
#include "lptio_request.h"

DWORD ErrorFromDriverStatus(DWORD status, DWORD defaultError) {
    switch (status) {
    case LPTIO_STATUS_OK:
        return 0;
    case LPTIO_STATUS_TIMEOUT:
    case LPTIO_STATUS_PARTIAL:
    case LPTIO_STATUS_BUSY:
        return ERROR_BUSY;
    case LPTIO_STATUS_PAPER_OUT:
        return ERROR_OUT_OF_PAPER;
    case LPTIO_STATUS_OFFLINE:
    case LPTIO_STATUS_NOT_SELECTED:
    case LPTIO_STATUS_FAULT:
        return ERROR_NOT_READY;
    default:
        return defaultError;
    }
}

void SetErrorFromDriverStatus(DWORD status, DWORD defaultError) {
    if (status != LPTIO_STATUS_OK)
        SetLastError(ErrorFromDriverStatus(status, defaultError));
}

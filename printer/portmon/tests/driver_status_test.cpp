/*
 * Pins down the contract with the LPT I/O driver: how its status codes become system errors, and
 * the request codes and field offsets both sides must agree on. The caller passes the error to use
 * for a status that has no mapping of its own.
 */
#include <gtest/gtest.h>

#include "../lptio_request.h"

namespace {

TEST(DriverStatus, MapsToSystemErrors) {
    struct Case {
        DWORD status, error;
    } cases[] = {
        {0, 0},
        {258, ERROR_BUSY},
        {259, ERROR_BUSY},
        {266, ERROR_BUSY},
        {268, ERROR_OUT_OF_PAPER},
        {269, ERROR_NOT_READY},
        {270, ERROR_NOT_READY},
        {271, ERROR_NOT_READY},
        {260, ERROR_WRITE_FAULT},
        {267, ERROR_WRITE_FAULT},
        {261, ERROR_WRITE_FAULT},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ErrorFromDriverStatus(c.status, ERROR_WRITE_FAULT), c.error) << c.status;
    // The same status 267 gave a write fault above; with another fallback it gives that one.
    EXPECT_EQ(ErrorFromDriverStatus(267, ERROR_READ_FAULT), (DWORD)ERROR_READ_FAULT);

    // Status 0 must leave the thread's last error alone, hence the marker 1234.
    SetLastError(1234);
    SetErrorFromDriverStatus(0, ERROR_WRITE_FAULT);
    EXPECT_EQ(GetLastError(), 1234u);
    SetErrorFromDriverStatus(268, ERROR_WRITE_FAULT);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_OUT_OF_PAPER);
}

TEST(LptIoRequest, CodesAndLayout) {
    // Built as CTL_CODE does: 0x9C406408 is device type 0x9C40, read access, function 0x902 and
    // buffered transfer.
    EXPECT_EQ(IOCTL_LPTIO_QUERY_DRIVER, 0x9C406408u);
    EXPECT_EQ(IOCTL_LPTIO_GET_DEVICE_ID, 0x9C406410u);
    EXPECT_EQ(IOCTL_LPTIO_READ, 0x9C406420u);
    EXPECT_EQ(IOCTL_LPTIO_SET_TIMEOUTS, 0x9C406430u);
    EXPECT_EQ(IOCTL_LPTIO_PASS_THROUGH, 0x9C406448u);
    EXPECT_EQ(offsetof(LptIoRequest, status), 8u);
    EXPECT_EQ(offsetof(LptIoRequest, flags), 16u);
    // These two fields grow with the pointer size, so the total size differs between 32-bit and
    // 64-bit builds.
    EXPECT_EQ(sizeof(((LptIoRequest *)0)->length), sizeof(void *));
    EXPECT_EQ(sizeof(((LptIoRequest *)0)->buffer), sizeof(void *));
}

} // namespace

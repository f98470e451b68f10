// D0 and D3 following the system, power-up before I/O, and waits only at PASSIVE_LEVEL.
#include "test_util.h"

using ntsim::UsbLogEntry;

// Drives the driver through simulated power requests and compares what reached the printer with
// the state kept in the device extension and the state reported to the system. System requests,
// device requests and ordinary I/O on an open handle all end up in the printer's log, so the order
// of entries shows which request went down first. Failures are injected either at the printer,
// through powerStatus, or in the request for a new device state, through setPowerRequestFailure.
class PowerTest : public DriverTest {
  protected:
    // Power requests that reached the printer: (type, state), type 0 = system, 1 = device.
    std::vector<std::pair<int, int>> powerLog() const {
        std::vector<std::pair<int, int>> out;
        for (auto &e : m->printer.entries(UsbLogEntry::Power))
            out.emplace_back(e.index, e.value);
        return out;
    }
    using Log = std::vector<std::pair<int, int>>;
};

TEST_F(PowerTest, CreationReportsD3AndRegistersForIdleDetection) {
    ASSERT_EQ(STATUS_SUCCESS, m->add());
    EXPECT_EQ(PowerDeviceD3, m->ext()->DevicePowerState);
    EXPECT_EQ(PowerDeviceD3, ntsim::reportedPowerState(m->fdo()));
    EXPECT_EQ(ntsim::idleCounter(m->fdo()), m->ext()->IdleCounter);
    // The equality above would also hold if both pointers were null, so a counter must really
    // exist.
    EXPECT_NE(nullptr, m->ext()->IdleCounter);
}

TEST_F(PowerTest, DeviceGoingDownRecordsD3AndGoingUpRecordsD0OnlyAfterSuccess) {
    ASSERT_EQ(STATUS_SUCCESS, m->addAndStart());
    EXPECT_EQ(STATUS_SUCCESS, ntsim::devicePowerIrp(m->printer, IRP_MN_SET_POWER, PowerDeviceD3));
    EXPECT_EQ(PowerDeviceD3, m->ext()->DevicePowerState);
    EXPECT_EQ(PowerDeviceD3, ntsim::reportedPowerState(m->fdo()));

    // The printer now fails the D0 request, so the recorded state has to stay D3. Recording D0 on
    // the way down would let later I/O skip the power-up.
    m->printer.powerStatus = STATUS_UNSUCCESSFUL;
    EXPECT_EQ(STATUS_UNSUCCESSFUL, ntsim::devicePowerIrp(m->printer, IRP_MN_SET_POWER, PowerDeviceD0));
    EXPECT_EQ(PowerDeviceD3, m->ext()->DevicePowerState);
    m->printer.powerStatus = STATUS_SUCCESS;
    EXPECT_EQ(STATUS_SUCCESS, ntsim::devicePowerIrp(m->printer, IRP_MN_SET_POWER, PowerDeviceD0));
    EXPECT_EQ(PowerDeviceD0, m->ext()->DevicePowerState);
    EXPECT_EQ(PowerDeviceD0, ntsim::reportedPowerState(m->fdo()));
}

TEST_F(PowerTest, SystemWorkingWhileInD0IsSimplyPassedDown) {
    ASSERT_EQ(STATUS_SUCCESS, m->addAndStart());
    EXPECT_EQ(STATUS_SUCCESS, ntsim::systemPower(m->printer, PowerSystemWorking));
    // A single entry: the device is already in D0, so the driver adds no device request of its
    // own.
    EXPECT_EQ((Log{{SystemPowerState, PowerSystemWorking}}), powerLog());
    // A query only asks whether D3 would be acceptable; it succeeds and the device stays in D0.
    EXPECT_EQ(STATUS_SUCCESS, ntsim::devicePowerIrp(m->printer, IRP_MN_QUERY_POWER, PowerDeviceD3));
    EXPECT_EQ(PowerDeviceD0, m->ext()->DevicePowerState);
}

TEST_F(PowerTest, SleepMovesTheDeviceToD3BeforeTheSystemRequestGoesDown) {
    ASSERT_EQ(STATUS_SUCCESS, m->addAndStart());
    EXPECT_EQ(STATUS_SUCCESS, ntsim::systemPower(m->printer, PowerSystemSleeping3));
    EXPECT_EQ((Log{{DevicePowerState, PowerDeviceD3}, {SystemPowerState, PowerSystemSleeping3}}), powerLog());
    EXPECT_EQ(PowerDeviceD3, m->ext()->DevicePowerState);
    EXPECT_EQ(PowerDeviceD3, ntsim::reportedPowerState(m->fdo()));
}

TEST_F(PowerTest, FailedDeviceRequestFailsTheSleepRequest) {
    ASSERT_EQ(STATUS_SUCCESS, m->addAndStart());
    // The driver's own request for D3 fails before it reaches the printer. The system request then
    // ends with the same status and is not passed down, which is why the log stays empty.
    ntsim::setPowerRequestFailure(STATUS_INSUFFICIENT_RESOURCES);
    EXPECT_EQ(STATUS_INSUFFICIENT_RESOURCES, ntsim::systemPower(m->printer, PowerSystemHibernate));
    EXPECT_TRUE(powerLog().empty());
    EXPECT_EQ(PowerDeviceD0, m->ext()->DevicePowerState);
    ntsim::setPowerRequestFailure(STATUS_SUCCESS);
}

TEST_F(PowerTest, WakingRequestsD0AfterTheSystemRequestCameBackWithoutWaitingInTheCompletion) {
    ASSERT_EQ(STATUS_SUCCESS, m->addAndStart());
    ASSERT_EQ(STATUS_SUCCESS, ntsim::systemPower(m->printer, PowerSystemSleeping3));
    EXPECT_EQ(STATUS_SUCCESS, ntsim::systemPower(m->printer, PowerSystemWorking));
    // The D0 request is not part of the system request's completion, so the remaining work has to
    // run before the log is complete.
    ntsim::runUntilIdle();
    EXPECT_EQ((Log{{DevicePowerState, PowerDeviceD3},
                   {SystemPowerState, PowerSystemSleeping3},
                   {SystemPowerState, PowerSystemWorking},
                   {DevicePowerState, PowerDeviceD0}}),
              powerLog());
    EXPECT_EQ(PowerDeviceD0, m->ext()->DevicePowerState);
    EXPECT_EQ(PowerDeviceD0, ntsim::reportedPowerState(m->fdo()));
    // The printer completes power requests at DISPATCH_LEVEL: a wait there would be a violation.
    EXPECT_TRUE(ntsim::violations().empty());
}

TEST_F(PowerTest, ReadInD3PowersTheDeviceUpFirstAndMarksItBusy) {
    ntsim::File *jx = startAndOpen(u"\\JX");
    // The handle was opened in D0; the read below finds the device asleep and must wake it itself.
    ASSERT_EQ(STATUS_SUCCESS, ntsim::devicePowerIrp(m->printer, IRP_MN_SET_POWER, PowerDeviceD3));
    m->printer.queueRead(1, {7});
    uint8_t byte = 0;
    size_t got = 0;
    EXPECT_EQ(STATUS_SUCCESS, jx->read(&byte, 1, &got));
    EXPECT_EQ(1u, got);
    EXPECT_EQ(7, byte);
    EXPECT_EQ(PowerDeviceD0, m->ext()->DevicePowerState);
    // Marking a device busy sets its idle counter back to zero.
    EXPECT_EQ(0u, *m->ext()->IdleCounter);
    // The D0 request went down before the data transfer.
    size_t power = 0, bulk = 0;
    // Keeps the index of the last match of each kind. If no transfer was logged, bulk stays 0 and
    // the comparison below fails.
    for (size_t i = 0; i < m->printer.log.size(); i++) {
        if (m->printer.log[i].kind == UsbLogEntry::Power && m->printer.log[i].value == PowerDeviceD0)
            power = i;
        if (m->printer.log[i].kind == UsbLogEntry::Bulk)
            bulk = i;
    }
    EXPECT_LT(power, bulk);
}

TEST_F(PowerTest, FailedPowerUpFailsTheRequest) {
    ntsim::File *jx = startAndOpen(u"\\JX");
    ASSERT_EQ(STATUS_SUCCESS, ntsim::devicePowerIrp(m->printer, IRP_MN_SET_POWER, PowerDeviceD3));
    ntsim::setPowerRequestFailure(STATUS_INSUFFICIENT_RESOURCES);
    uint8_t byte = 0;
    EXPECT_EQ(STATUS_INSUFFICIENT_RESOURCES, jx->read(&byte, 1, nullptr));
    // The failed read left the device in D3, so the write and the ioctl each need a power-up too
    // and end with the same status.
    EXPECT_EQ(STATUS_INSUFFICIENT_RESOURCES, jx->write(&byte, 1, nullptr));
    uint8_t out[4];
    EXPECT_EQ(STATUS_INSUFFICIENT_RESOURCES,
              jx->ioctl(IOCTL_USBPRN_GET_VERSION, nullptr, 0, out, 4, nullptr));
    EXPECT_EQ(0u, bulkCount(0) + bulkCount(1));
    ntsim::setPowerRequestFailure(STATUS_SUCCESS);
}

TEST_F(PowerTest, DeviceWithoutIdleCounterStillWorks) {
    // Has to come before the device is added, because that is when the driver registers for idle
    // detection.
    ntsim::setIdleCounterAvailable(false);
    ntsim::File *jx = startAndOpen(u"\\JX");
    EXPECT_EQ(nullptr, m->ext()->IdleCounter);
    uint8_t byte = 1;
    EXPECT_EQ(STATUS_SUCCESS, jx->write(&byte, 1, nullptr));
}

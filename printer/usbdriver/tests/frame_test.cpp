// Driver entry, the counted pool, the request gate, the pair counters and the WMI pass-through.
#include "driver_fixture.h"

#include <gtest/gtest.h>

class FrameTest : public ::testing::Test {
  protected:
    std::unique_ptr<Machine> m = std::make_unique<Machine>();
    void TearDown() override {
        // The shutdown comes first because problems() would otherwise report the blocks of a
        // device that is still running as leaks.
        m->shutdown();
        EXPECT_EQ("", m->problems());
    }
};

TEST_F(FrameTest, DriverEntryInstallsTheHandlersAndNoCleanup) {
    // A zeroed driver object separate from the machine's own: a null cleanup entry afterwards
    // shows that DriverEntry left it alone.
    DRIVER_EXTENSION extension{};
    DRIVER_OBJECT driver{};
    driver.DriverExtension = &extension;
    EXPECT_EQ(STATUS_SUCCESS, DriverEntry(&driver, nullptr));
    EXPECT_EQ(&DispatchCreate, driver.MajorFunction[IRP_MJ_CREATE]);
    EXPECT_EQ(&DispatchClose, driver.MajorFunction[IRP_MJ_CLOSE]);
    EXPECT_EQ(&DispatchRead, driver.MajorFunction[IRP_MJ_READ]);
    EXPECT_EQ(&DispatchWrite, driver.MajorFunction[IRP_MJ_WRITE]);
    EXPECT_EQ(&DispatchDeviceControl, driver.MajorFunction[IRP_MJ_DEVICE_CONTROL]);
    EXPECT_EQ(&DispatchPower, driver.MajorFunction[IRP_MJ_POWER]);
    EXPECT_EQ(&DispatchSystemControl, driver.MajorFunction[IRP_MJ_SYSTEM_CONTROL]);
    EXPECT_EQ(&DispatchPnp, driver.MajorFunction[IRP_MJ_PNP]);
    EXPECT_EQ(nullptr, driver.MajorFunction[IRP_MJ_CLEANUP]);
    EXPECT_EQ(&AddDevice, extension.AddDevice);
    EXPECT_EQ(&DriverUnload, driver.DriverUnload);
}

TEST_F(FrameTest, PoolWrapperCountsEveryCallAndZeroFills) {
    ULONG allocs = JxPoolAllocations, frees = JxPoolFrees;
    // A zero-byte request is refused and freeing null does nothing, yet both are counted. A caller
    // that frees whatever it was given therefore stays in balance.
    EXPECT_EQ(nullptr, AllocPool(NonPagedPool, 0));
    FreePool(nullptr);
    EXPECT_EQ(allocs + 1, JxPoolAllocations);
    EXPECT_EQ(frees + 1, JxPoolFrees);

    auto *p = static_cast<uint8_t *>(AllocPool(NonPagedPool, 100));
    ASSERT_NE(nullptr, p);
    for (int i = 0; i < 100; i++)
        ASSERT_EQ(0, p[i]);
    FreePool(p);
    EXPECT_EQ(allocs + 2, JxPoolAllocations);
    EXPECT_EQ(frees + 2, JxPoolFrees);
}

TEST_F(FrameTest, PoolAllocationIsTriedFourTimes) {
    int refusals = 3;
    // With refusals at 3, three attempts are refused and the fourth sees 0 and passes. That check
    // also lowers the variable to -1, so it is set afresh for the second call.
    ntsim::setPoolFailure([&](size_t) { return refusals-- > 0; });
    void *p = AllocPool(NonPagedPool, 16);
    EXPECT_NE(nullptr, p);
    FreePool(p);
    refusals = 4;
    EXPECT_EQ(nullptr, AllocPool(NonPagedPool, 16));
    // The simulator counts attempts, refused ones included: three refusals and a success, then
    // four refusals, make eight.
    EXPECT_EQ(8u, ntsim::pool().allocations);
    // The hook refers to a local variable, so it has to go before the test returns and TearDown
    // runs the driver again.
    ntsim::setPoolFailure(nullptr);
}

TEST_F(FrameTest, RequestGateAndPairCounters) {
    ASSERT_EQ(STATUS_SUCCESS, m->addAndStart());
    PDEVICE_EXTENSION ext = m->ext();
    EXPECT_TRUE(CanAcceptRequests(m->fdo()));
    // One flag is raised at a time and lowered again, which shows that each closes the gate by
    // itself.
    for (BOOLEAN *flag : {&ext->Removed, &ext->RemovePending, &ext->StopPending}) {
        *flag = 1;
        EXPECT_FALSE(CanAcceptRequests(m->fdo()));
        *flag = 0;
    }
    ext->Started = 0;
    EXPECT_FALSE(CanAcceptRequests(m->fdo()));
    ext->Started = 1;

    // Pipes 0 and 1 share one count, and so do pipes 2 and 3: what is set through one is read
    // through its partner. Pipe 4 and a null pipe belong to no pair, so setting their count is
    // ignored and reading it gives 0.
    SetPairLastCount(ext, &ext->Pipes[1], 11);
    SetPairLastCount(ext, &ext->Pipes[2], 22);
    SetPairLastCount(ext, &ext->Pipes[4], 44);
    SetPairLastCount(ext, nullptr, 55);
    EXPECT_EQ(11u, GetPairLastCount(ext, &ext->Pipes[0]));
    EXPECT_EQ(22u, GetPairLastCount(ext, &ext->Pipes[3]));
    EXPECT_EQ(0u, GetPairLastCount(ext, &ext->Pipes[4]));
    EXPECT_EQ(0u, GetPairLastCount(ext, nullptr));
    SetPairDelivered(ext, &ext->Pipes[3], 7);
    EXPECT_EQ(7u, GetPairDelivered(ext, &ext->Pipes[2]));
    // The first pair still holds a last count of 11, so a 0 here shows that the delivered count is
    // stored separately.
    EXPECT_EQ(0u, GetPairDelivered(ext, &ext->Pipes[1]));
}

TEST_F(FrameTest, WmiRequestGoesDownMarkedSuccessful) {
    ASSERT_EQ(STATUS_SUCCESS, m->addAndStart());
    LONG count = m->ext()->IoCount;
    EXPECT_EQ(STATUS_SUCCESS, ntsim::systemControl(m->printer));
    auto wmi = m->printer.entries(ntsim::UsbLogEntry::SystemControl);
    ASSERT_EQ(1u, wmi.size());
    EXPECT_EQ(STATUS_SUCCESS, wmi[0].arrivingStatus);
    EXPECT_EQ(0u, wmi[0].actual); // information
    // An unchanged count shows that the request gave back the reference it took; one left behind
    // would hold up a later removal.
    EXPECT_EQ(count, m->ext()->IoCount);
}

TEST_F(FrameTest, UsbRequestThatCannotBeBuiltFailsWithInsufficientResources) {
    ASSERT_EQ(STATUS_SUCCESS, m->add());
    // Installed after add(), so the failure falls in the start. TearDown then checks that the
    // abandoned start leaked nothing.
    ntsim::setIrpBuildFailure([] { return true; });
    EXPECT_EQ(STATUS_INSUFFICIENT_RESOURCES, m->start());
    ntsim::setIrpBuildFailure(nullptr);
}

TEST_F(FrameTest, SlowControlAnswersAreWaitedForAtPassiveLevel) {
    m->printer.controlDelay = 50 * ntsim::kMs;
    ASSERT_EQ(STATUS_SUCCESS, m->addAndStart());
    // Five answers of 50 ms each take at least 250 ms of simulated time, which holds only if the
    // driver waits for them one after another.
    EXPECT_GE(ntsim::now(), 5 * 50 * ntsim::kMs); // device, 2 x configuration, select, flags
}

// State of the simulated machine, shared by the files of platform/ntkernel.
#pragma once

#include "ntkernel_sim.h"

#include <wdm.h>

#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

// The I/O manager's work item: a queue entry of the system worker threads and the device object it keeps
// referenced while it is queued and while its routine runs.
struct _IO_WORKITEM {
    WORK_QUEUE_ITEM item;
    PDEVICE_OBJECT device;
    PIO_WORKITEM_ROUTINE routine;
    PVOID context;
    bool queued;
};

namespace ntsim {

struct Kernel {
    uint64_t now = 0;
    KIRQL irql = PASSIVE_LEVEL;
    uint64_t sequence = 0;
    uint64_t stalledUs = 0;
    uint64_t configRequests = 0;

    std::deque<PKDPC> dpcs;
    std::vector<PKTIMER> timers;
    std::deque<PWORK_QUEUE_ITEM> workItems;
    std::deque<std::function<void()>> passiveCalls; // the power manager's and the I/O manager's threads
    struct DeviceEvent {
        int channel; // answers of one channel (a pipe, the control pipe, ...) keep their order
        std::function<void()> fn;
    };
    std::map<std::pair<uint64_t, uint64_t>, DeviceEvent> deviceEvents; // (due, seq) -> answer

    std::vector<std::string> violations;

    struct Block {
        size_t size;
        bool paged;
    };
    std::unordered_map<void *, Block> blocks;
    bool pagedProtected = false; // paged blocks are unreachable while the IRQL is DISPATCH_LEVEL or above
    std::set<PMDL> mdls;
    std::unordered_map<PMDL, int> mdlAccess; // how the pages were locked: IoReadAccess, IoWriteAccess
    std::set<PIRP> irps;
    uint64_t allocations = 0;
    uint64_t failedAllocations = 0;
    uint64_t failedMdls = 0;
    std::function<bool(size_t)> poolFailure;
    std::function<bool()> mdlFailure;
    std::function<bool()> mappingFailure;
    std::function<bool()> irpBuildFailure;
    NTSTATUS createDeviceFailure = STATUS_SUCCESS;
    bool attachFailure = false;
    NTSTATUS powerRequestFailure = STATUS_SUCCESS;
    bool idleCounterAvailable = true;
    uint64_t timerDpcLatency = 0;

    std::unordered_map<PIRP, std::function<void(PIRP)>> finalizers; // who gets a request back at the top
    std::unordered_map<PIRP, int> powerStarts;
    uint64_t startNextPowerIrpCalls = 0;
    KSPIN_LOCK cancelLock = 0;
    // Per request and stack location: whether the dispatch routine of that level returned STATUS_PENDING
    // and whether the level was marked pending when the completion passed it, until both are known.
    struct PendingObservation {
        bool fromDispatch;
        bool pending;
    };
    std::map<std::pair<uint64_t, int>, std::deque<PendingObservation>> pendingObservations; // (serial, level)

    struct DeviceInterface {
        std::u16string link;
        PDEVICE_OBJECT pdo;
        GUID guid;
        bool enabled;
    };
    std::vector<DeviceInterface> interfaces;
    std::unordered_map<PDEVICE_OBJECT, DEVICE_POWER_STATE> powerStates;
    std::unordered_map<PDEVICE_OBJECT, std::unique_ptr<ULONG>> idleCounters;
    std::set<PDEVICE_OBJECT> deletedDevices; // deleted while still referenced (handles, work items)
    uint64_t irpSerial = 0;

    // Work items queued with ExQueueWorkItem hold no reference on anything: an event one of them sets may
    // wake a thread that deletes the device while the routine is still running on another processor.
    std::vector<uint64_t> unreferencedWorkItems; // runs in progress, innermost last
    uint64_t workItemRuns = 0;
    std::map<void *, uint64_t> eventsSetByUnreferencedWorkItem; // event -> the run that set it
    bool deletionHazard = false;

    // Interleavings.
    int kernelDepth = 0; // > 0 while the stand-in's own code runs; 0 in the driver's (and the test's) code
    int locksHeld = 0;
    bool injecting = false; // another processor's work is running at a boundary
    uint64_t seed = 0;
    std::mt19937_64 random;
    uint64_t interleavedRuns = 0;
    struct CallHook {
        std::string routine;
        At at;
        int remaining;
        std::function<void()> fn;
    };
    std::vector<CallHook> callHooks;
    std::vector<std::pair<PKSPIN_LOCK, std::function<void()>>> lockHooks;
    std::vector<std::function<void()>> workItemHooks;
};

Kernel &K();
void violation(const std::string &what);
bool runOne(uint64_t deadline);
void schedule(uint64_t due, std::function<void()> fn, int channel = 0);
void runAtDispatch(const std::function<void()> &fn);
void setIrql(KIRQL irql);
void updatePagedProtection(); // paged pool becomes unreachable at DISPATCH_LEVEL and above
void freeDeviceObject(PDEVICE_OBJECT device);
void dereferenceDevice(PDEVICE_OBJECT device);
PDEVICE_OBJECT topOf(PDEVICE_OBJECT device);
// The driver object of the USB stack below the driver: its routines are the stand-in's code.
constexpr ULONG kStandInDriver = 0x80000000;
UsbPrinter *printerOfPdo(PDEVICE_OBJECT pdo); // null for any other device
uint64_t serialOf(PIRP irp);
// Sends a request from the top of a stack as the I/O manager does; `finish` runs when it is back at the
// top, before it is freed.
RequestPtr sendTop(PDEVICE_OBJECT top, const std::function<void(PIRP)> &setup, PFILE_OBJECT file = nullptr,
                   PMDL mdl = nullptr, RequestPtr request = nullptr,
                   std::function<void(PIRP)> finish = nullptr);
void lockPages(PMDL mdl, int access);
int lockedAccess(PMDL mdl); // -1 when the MDL's pages were not locked for a caller
void releaseBlock(void *p, const Kernel::Block &block);
PIO_WORKITEM ioWorkItemOf(PWORK_QUEUE_ITEM item); // null for ExQueueWorkItem's items

// A kernel routine called by the driver (or by a test): its entry and its return are the boundaries at
// which another processor's work may run and at which targeted hooks fire. Calls the stand-in makes
// itself are not boundaries.
class KernelCall {
  public:
    explicit KernelCall(const char *routine, const void *subject = nullptr);
    ~KernelCall();
    KernelCall(const KernelCall &) = delete;
    KernelCall &operator=(const KernelCall &) = delete;

  private:
    const char *routine_;
    const void *subject_;
    bool outermost_;
};

// Around every call from the stand-in into the driver's code (dispatch, completion, DPC and work item
// routines, power callbacks): the driver's own kernel calls are boundaries again.
class DriverCode {
  public:
    DriverCode() : saved_(K().kernelDepth) { K().kernelDepth = 0; }
    ~DriverCode() { K().kernelDepth = saved_; }
    DriverCode(const DriverCode &) = delete;
    DriverCode &operator=(const DriverCode &) = delete;

  private:
    int saved_;
};

// Around the stand-in's own code that runs without a kernel call above it (device answers, the USB stack's
// cancel routine): no boundaries inside.
class StandInCode {
  public:
    StandInCode() { K().kernelDepth++; }
    ~StandInCode() { K().kernelDepth--; }
    StandInCode(const StandInCode &) = delete;
    StandInCode &operator=(const StandInCode &) = delete;
};

// Runs `fn` as another thread would at this moment: at PASSIVE_LEVEL with its own IRQL and locks.
void asOtherThread(const std::function<void()> &fn);

} // namespace ntsim

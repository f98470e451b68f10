// State of the simulated machine, shared by the files of platform/ntkernel.
#pragma once

#include "ntkernel_sim.h"

#include <wdm.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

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
    std::deque<std::function<void()>> passiveCalls; // the power manager's own thread
    std::map<std::pair<uint64_t, uint64_t>, std::function<void()>> deviceEvents; // (due, seq) -> answer

    std::vector<std::string> violations;

    struct Block {
        size_t size;
    };
    std::unordered_map<void *, Block> blocks;
    std::set<PMDL> mdls;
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

    struct DeviceInterface {
        std::u16string link;
        PDEVICE_OBJECT pdo;
        GUID guid;
        bool enabled;
    };
    std::vector<DeviceInterface> interfaces;
    std::unordered_map<PDEVICE_OBJECT, DEVICE_POWER_STATE> powerStates;
    std::unordered_map<PDEVICE_OBJECT, std::unique_ptr<ULONG>> idleCounters;
    std::set<PDEVICE_OBJECT> deletedDevices; // deleted while handles were still open
};

Kernel &K();
void violation(const std::string &what);
bool runOne(uint64_t deadline);
void schedule(uint64_t due, std::function<void()> fn);
void runAtDispatch(const std::function<void()> &fn);
void freeDeviceObject(PDEVICE_OBJECT device);
PDEVICE_OBJECT topOf(PDEVICE_OBJECT device);

} // namespace ntsim

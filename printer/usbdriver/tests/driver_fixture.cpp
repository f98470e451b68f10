/*
 * Gives each test or fuzz run its own simulated machine with the driver loaded into it.
 * Construction resets the simulator and notes the driver's allocation counters. problems() later
 * compares against those starting values, so counts from earlier machines do not matter. Shutdown
 * closes the handles, removes the device, unloads the driver and adds to a total kept for the
 * whole process. The interleaving seed is also kept process-wide and is handed over at
 * construction, so a new seed takes effect with the next machine.
 */
#include "driver_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

static uint64_t seedFromEnvironment() {
    const char *text = std::getenv("JXUSB9X_INTERLEAVING_SEED");
    // strtoull returns 0 for text without leading digits, so such a value gives the same seed as
    // an unset variable.
    return text != nullptr ? std::strtoull(text, nullptr, 10) : 0;
}

static uint64_t currentSeed = seedFromEnvironment();
static uint64_t interleavedRunsSeen = 0;

uint64_t interleavedRunsSoFar() {
    return interleavedRunsSeen;
}

uint64_t interleavingSeed() {
    return currentSeed;
}

void setInterleavingSeed(uint64_t seed) {
    currentSeed = seed;
}

Machine::Machine() {
    ntsim::reset();
    ntsim::setInterleavingSeed(currentSeed);
    // The starting values are taken before the driver is loaded, so whatever loading allocates is
    // part of the balance.
    pool0_ = JxPoolAllocations;
    poolFree0_ = JxPoolFrees;
    mdl0_ = JxMdlAllocations;
    mdlFree0_ = JxMdlFrees;
    driver_ = ntsim::loadDriver(DriverEntry);
}

Machine::~Machine() {
    shutdown();
}

NTSTATUS Machine::add() {
    NTSTATUS status = ntsim::addDevice(driver_, printer);
    if (NT_SUCCESS(status))
        fdo_ = printer.top();
    return status;
}

NTSTATUS Machine::start() {
    return ntsim::pnp(printer, IRP_MN_START_DEVICE);
}

NTSTATUS Machine::addAndStart() {
    NTSTATUS status = add();
    return NT_SUCCESS(status) ? start() : status;
}

NTSTATUS Machine::remove() {
    NTSTATUS status = ntsim::pnp(printer, IRP_MN_REMOVE_DEVICE);
    // Cleared whatever the status, so shutdown() does not send a second removal; ext() must not be
    // used from here on.
    fdo_ = nullptr;
    return status;
}

std::u16string Machine::path(const std::u16string &name) const {
    return printer.interfaceLink() + name;
}

ntsim::File *Machine::open(const std::u16string &name, NTSTATUS *status) {
    auto file = std::make_unique<ntsim::File>();
    auto links = ntsim::interfaces(GUID_CLASS_JXUSB9X);
    NTSTATUS s = links.empty() ? STATUS_NO_SUCH_DEVICE : file->open(links.front() + name);
    if (status != nullptr)
        *status = s;
    if (!NT_SUCCESS(s))
        return nullptr;
    files_.push_back(std::move(file));
    // The machine keeps ownership. The pointer stays valid while files_ grows, because the vector
    // moves the unique_ptr and not the file, and it dies in shutdown().
    return files_.back().get();
}

void Machine::shutdown() {
    if (shutDown_)
        return;
    // Tests call shutdown() themselves and the destructor calls it again; the flag keeps the
    // second call from unloading twice or adding the interleaved runs twice.
    shutDown_ = true;
    ntsim::runUntilIdle();
    files_.clear();
    if (fdo_ != nullptr)
        remove();
    // Work left over from closing and removing has to finish while the driver is still loaded.
    ntsim::runUntilIdle();
    ntsim::unloadDriver(driver_);
    interleavedRunsSeen += ntsim::interleavedRuns();
}

std::string Machine::problems() const {
    std::ostringstream out;
    for (auto &v : ntsim::violations())
        out << "violation: " << v << "\n";
    auto pool = ntsim::pool();
    if (pool.liveBlocks != 0)
        out << pool.liveBlocks << " pool blocks still allocated\n";
    if (pool.liveMdls != 0)
        out << pool.liveMdls << " MDLs still allocated\n";
    if (pool.liveIrps != 0)
        out << pool.liveIrps << " requests still allocated\n";
    // A refused MDL allocation is counted but never freed.
    if (pool.failedMdls == 0 && JxMdlAllocations - mdl0_ != JxMdlFrees - mdlFree0_)
        out << "MDL allocations " << JxMdlAllocations - mdl0_ << " but frees " << JxMdlFrees - mdlFree0_
            << "\n";
    // The configuration request of every start is freed by the driver without being its allocation.
    ULONG expectedFrees = (JxPoolAllocations - pool0_) + (ULONG)ntsim::configurationRequestsBuilt();
    // For example, 12 allocations and 2 configuration requests must be matched by 14 frees. A
    // refused allocation upsets this sum, so the check is skipped then.
    if (pool.failedAllocations == 0 && JxPoolFrees - poolFree0_ != expectedFrees)
        out << "pool frees " << JxPoolFrees - poolFree0_
            << ", expected allocations + starts = " << expectedFrees << "\n";
    return out.str();
}

void Machine::shutdownOrAbort() {
    shutdown();
    std::string found = problems();
    if (!found.empty()) {
        std::fprintf(stderr, "%s", found.c_str());
        std::abort();
    }
}

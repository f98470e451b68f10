// A simulated machine with JXUSB9X loaded above a simulated VORTA printer, for tests and fuzzers.
#pragma once

#include "jxusb9x.h"
#include "ntkernel_sim.h"

#include <memory>
#include <string>
#include <vector>

class Machine {
  public:
    Machine();
    ~Machine();
    Machine(const Machine &) = delete;
    Machine &operator=(const Machine &) = delete;

    ntsim::UsbPrinter printer;

    NTSTATUS add();
    NTSTATUS start();
    NTSTATUS addAndStart();
    NTSTATUS remove();
    PDEVICE_OBJECT fdo() const { return fdo_; }
    PDEVICE_EXTENSION ext() const { return static_cast<PDEVICE_EXTENSION>(fdo_->DeviceExtension); }
    bool present() const { return fdo_ != nullptr; }

    std::u16string path(const std::u16string &name) const;
    // Opens the interface with `name` appended; null (and *status) when the open fails.
    ntsim::File *open(const std::u16string &name, NTSTATUS *status = nullptr);

    // Closes every handle, removes the device when it is still there and unloads the driver.
    void shutdown();
    // Violations, leaks and wrong counter balances; empty when all is well. Call after shutdown().
    std::string problems() const;
    // For fuzzers: shuts down, and aborts naming the problems when there are any.
    void shutdownOrAbort();

    ULONG poolAllocationsSinceStart() const { return JxPoolAllocations - pool0_; }
    ULONG poolFreesSinceStart() const { return JxPoolFrees - poolFree0_; }

  private:
    PDRIVER_OBJECT driver_ = nullptr;
    PDEVICE_OBJECT fdo_ = nullptr;
    std::vector<std::unique_ptr<ntsim::File>> files_;
    ULONG pool0_, poolFree0_, mdl0_, mdlFree0_;
    bool shutDown_ = false;
};

// The seed of the interleaving mode each new Machine starts with: 0 (off) unless the environment variable
// JXUSB9X_INTERLEAVING_SEED names one; the stress run sets it for each round.
uint64_t interleavingSeed();
void setInterleavingSeed(uint64_t seed);
// Things the interleaving mode ran at kernel call boundaries, summed over every machine shut down so far.
uint64_t interleavedRunsSoFar();

// Little-endian helpers for device-control buffers.
inline uint32_t le32(const uint8_t *p) {
    return p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24;
}
inline uint16_t le16(const uint8_t *p) {
    return (uint16_t)(p[0] | p[1] << 8);
}

// Fuzzes the plug-and-play and power requests the driver gets over a device's life, in any order
// the plug-and-play and power managers may send them: start, query-stop then stop or cancel,
// query-remove then remove or cancel, surprise removal, restart after a stop, capability queries,
// requests the driver does not handle, system sleep and wake, device power requests, failures of
// the power requests below the driver, and reads and writes from a program in between. Whatever
// the order, the driver must neither break a kernel rule nor leak, and every request must finish.
//
// Input: one step per byte, step = byte % kSteps, its argument byte / kSteps.
#include "driver_fixture.h"

#include <cstdlib>

namespace {

enum Step {
    kStart,
    kQueryStop,
    kStop,
    kCancelStop,
    kQueryRemove,
    kRemove,
    kCancelRemove,
    kSurpriseRemoval,
    kCapabilities,
    kOtherMinor,
    kSystemPower,
    kDevicePower,
    kPowerFailures,
    kWrite,
    kRead,
    kCloseFiles,
    kSteps
};

// Where the device stands, as the plug-and-play manager sees it; it sends only what fits.
enum class State { Added, Started, StopPending, Stopped, RemovePending, SurpriseRemoved, Removed };

class Sequence {
  public:
    explicit Sequence(Machine &m) : m_(m) {}

    void Run(Step step, uint8_t arg) {
        switch (step) {
        case kStart:
            if (state_ == State::Added || state_ == State::Stopped)
                state_ = NT_SUCCESS(ntsim::pnp(m_.printer, IRP_MN_START_DEVICE)) ? State::Started : state_;
            break;
        case kQueryStop:
            if (state_ == State::Started && NT_SUCCESS(ntsim::pnp(m_.printer, IRP_MN_QUERY_STOP_DEVICE)))
                state_ = State::StopPending;
            break;
        case kStop:
            if (state_ == State::StopPending) {
                ntsim::pnp(m_.printer, IRP_MN_STOP_DEVICE);
                state_ = State::Stopped;
            }
            break;
        case kCancelStop:
            if (state_ == State::StopPending) {
                ntsim::pnp(m_.printer, IRP_MN_CANCEL_STOP_DEVICE);
                state_ = State::Started;
            }
            break;
        case kQueryRemove:
            if (state_ == State::Started && NT_SUCCESS(ntsim::pnp(m_.printer, IRP_MN_QUERY_REMOVE_DEVICE)))
                state_ = State::RemovePending;
            break;
        case kRemove:
            // The manager removes a device only when no handle is open on it.
            if (state_ != State::Started && state_ != State::StopPending && state_ != State::Removed) {
                CloseFiles();
                m_.remove();
                state_ = State::Removed;
            }
            break;
        case kCancelRemove:
            if (state_ == State::RemovePending) {
                ntsim::pnp(m_.printer, IRP_MN_CANCEL_REMOVE_DEVICE);
                state_ = State::Started;
            }
            break;
        case kSurpriseRemoval:
            if (state_ == State::Started || state_ == State::StopPending || state_ == State::RemovePending) {
                m_.printer.surpriseRemove();
                ntsim::pnp(m_.printer, IRP_MN_SURPRISE_REMOVAL);
                state_ = State::SurpriseRemoved;
            }
            break;
        case kCapabilities:
            if (state_ != State::Removed) {
                DEVICE_CAPABILITIES caps = {};
                caps.Size = sizeof(caps);
                ntsim::queryCapabilities(m_.printer, caps);
            }
            break;
        case kOtherMinor:
            if (state_ != State::Removed)
                ntsim::pnp(m_.printer, (UCHAR)(0x07 + arg % 0x20)); // past the ones it handles
            break;
        case kSystemPower:
            if (state_ != State::Removed) {
                SYSTEM_POWER_STATE to = (SYSTEM_POWER_STATE)(PowerSystemWorking + arg % 6);
                ntsim::systemPower(m_.printer, to);
                working_ = to == PowerSystemWorking;
            }
            break;
        case kDevicePower:
            if (state_ != State::Removed)
                ntsim::devicePowerIrp(m_.printer, arg % 2 ? IRP_MN_QUERY_POWER : IRP_MN_SET_POWER,
                                      (DEVICE_POWER_STATE)(PowerDeviceD0 + arg / 2 % 4));
            break;
        case kPowerFailures:
            m_.printer.powerStatus = (arg & 1) ? STATUS_UNSUCCESSFUL : STATUS_SUCCESS;
            ntsim::setPowerRequestFailure((arg & 2) ? STATUS_INSUFFICIENT_RESOURCES : STATUS_SUCCESS);
            break;
        case kWrite:
        case kRead:
            Transfer(step == kWrite, arg);
            break;
        case kCloseFiles:
            CloseFiles();
            break;
        case kSteps:
            break;
        }
    }

    void CloseFiles() { files_.clear(); }

    // The manager never removes a device with a stop pending: it cancels the stop first.
    void Finish() {
        CloseFiles();
        Run(kCancelStop, 0);
    }

  private:
    // A program's read or write, while the system is awake and the device is not being stopped.
    void Transfer(bool write, uint8_t arg) {
        if (!working_ || (state_ != State::Started && state_ != State::SurpriseRemoved))
            return;
        if (files_.empty() || arg % 4 == 0) {
            auto links = ntsim::interfaces(GUID_CLASS_JXUSB9X);
            if (links.empty())
                return;
            static const char16_t *const names[] = {u"\\JX", u"\\PV", u"\\PIPE4"};
            auto file = std::make_unique<ntsim::File>();
            if (!NT_SUCCESS(file->open(links.front() + names[arg % 3])))
                return;
            files_.push_back(std::move(file));
        }
        ntsim::File &f = *files_.back();
        uint8_t bytes[64] = {arg};
        size_t done = 0;
        if (write) {
            f.write(bytes, 1 + arg % sizeof(bytes), &done);
        } else {
            m_.printer.queueRead(1, {1, 2, 3});
            m_.printer.queueRead(3, {4, 5});
            f.read(bytes, sizeof(bytes), &done);
        }
    }

    Machine &m_;
    State state_ = State::Added;
    bool working_ = true;
    std::vector<std::unique_ptr<ntsim::File>> files_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Machine m;
    m.printer.emptyReadHangs = false;
    if (NT_SUCCESS(m.add())) {
        Sequence sequence(m);
        for (size_t i = 0; i < size && i < 256; i++)
            sequence.Run((Step)(data[i] % kSteps), (uint8_t)(data[i] / kSteps));
        sequence.Finish();
    }
    ntsim::setPowerRequestFailure(STATUS_SUCCESS);
    m.shutdownOrAbort();
    return 0;
}

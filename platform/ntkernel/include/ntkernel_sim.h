// Control of the simulated NT machine that runs kernel-mode drivers in user mode: the virtual clock
// and scheduler, misuse reports (IRQL, spin locks, pool), fault injection, the plug-and-play and power
// manager's requests, a scriptable USB printer below the driver, and user-mode style file I/O.
#pragma once

#include <wdm.h>
#include <usbdi.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ntsim {

// ---- the machine ----
void reset();                 // a fresh machine: clock 0, no devices, empty pool, no reports
uint64_t now();               // virtual time in 100-ns units
void advance(uint64_t units); // runs everything that falls due within the next `units`
void runUntilIdle();          // runs until nothing is due without moving the clock
constexpr uint64_t kMs = 10000;

// Misuse found while running: a wait above APC_LEVEL, a spin lock taken twice, a double free, a timer
// left armed in freed memory, a request that can never finish, ...
const std::vector<std::string> &violations();
void clearViolations();
uint64_t stalledMicroseconds();        // total busy-waiting through KeStallExecutionProcessor
uint64_t configurationRequestsBuilt(); // by USBD_CreateConfigurationRequest

struct PoolStats {
    size_t liveBlocks = 0;
    size_t liveMdls = 0;
    size_t liveIrps = 0;
    uint64_t allocations = 0;
    uint64_t failedAllocations = 0;
    uint64_t failedMdls = 0;
};
PoolStats pool();
// Fault injection: the predicate is asked for every allocation; true makes it fail.
void setPoolFailure(std::function<bool(size_t size)> fail);
void setMdlFailure(std::function<bool()> fail);
void setMappingFailure(std::function<bool()> fail);
void setIrpBuildFailure(std::function<bool()> fail);
void setCreateDeviceFailure(NTSTATUS status); // STATUS_SUCCESS: IoCreateDevice works
void setAttachFailure(bool fail);
void setPowerRequestFailure(NTSTATUS status); // PoRequestPowerIrp refuses with this status
void setIdleCounterAvailable(bool available);
// The DPC of an expired timer runs this much later, as if another processor were still busy with it.
void setTimerDpcLatency(uint64_t units);

// ---- interleavings ----
// Seeded exploration of orderings. With a seed other than 0, whatever is due (queued DPCs, expired timers,
// the USB stack's answers, work items, the power manager's requests) may also run at every boundary of the
// driver's kernel calls (the entry to and the return from each kernel routine it calls, while it holds no
// spin lock), in an order drawn from the seed, as the machine's other processors would run them; waits
// then also pick among what is due in that order. Answers of one pipe keep their order. 0 (the default)
// runs things only when something waits, in due order. The clock never moves at a boundary.
void setInterleavingSeed(uint64_t seed);
uint64_t interleavingSeed();
uint64_t interleavedRuns(); // how many things ran at boundaries since reset()

// Targeted interleavings: `fn` runs once, as a second thread would at that moment (at PASSIVE_LEVEL, with
// its own IRQL), and may send requests, run the clock (advance) or do what a processor would do then.
enum class At { Entry, Return };
// At the `nth` call (counting from now) of the kernel routine `routine` (e.g. "IoBuildPartialMdl"), on
// its entry or its return.
void onKernelCall(const std::string &routine, At at, std::function<void()> fn, int nth = 1);
// Right after the next release of that spin lock.
void onSpinLockReleased(PKSPIN_LOCK lock, std::function<void()> fn);
// Right after the next work item is queued (ExQueueWorkItem or IoQueueWorkItem).
void onWorkItemQueued(std::function<void()> fn);

// ---- the power manager's view ----
DEVICE_POWER_STATE reportedPowerState(PDEVICE_OBJECT device); // last PoSetPowerState
PULONG idleCounter(PDEVICE_OBJECT device);
uint64_t startNextPowerIrpCalls();

// ---- accounts and access ----
enum class Account { System, Administrator, User };
constexpr ACCESS_MASK kGenericRead = 0x80000000;
constexpr ACCESS_MASK kGenericWrite = 0x40000000;
constexpr ACCESS_MASK kFileGenericRead = 0x00120089;
constexpr ACCESS_MASK kFileGenericWrite = 0x00120116;
constexpr ACCESS_MASK kFileAllAccess = 0x001F01FF;
// How pages of a caller's buffer were locked for a transfer (MDLs carry it).
enum LockAccess { IoReadAccess = 0, IoWriteAccess = 1, IoModifyAccess = 2 };

// ---- the simulated USB printer (the physical device object and the USB stack below the driver) ----
struct UsbLogEntry {
    enum Kind {
        GetDescriptor,
        SelectConfiguration,
        Unconfigure,
        Vendor,
        GetStatus,
        ResetPipe,
        AbortPipe,
        Bulk,
        CancelledBulk,
        Power,
        Pnp,
        SystemControl
    } kind;
    uint64_t time = 0;
    int pipe = -1;              // Bulk, ResetPipe, AbortPipe
    uint8_t request = 0;        // Vendor: bRequest; Pnp/Power: minor function
    uint8_t requestType = 0;    // Vendor: bmRequestType
    uint16_t value = 0;         // Vendor: wValue; Power: the state asked for
    uint16_t index = 0;         // Vendor: wIndex
    uint8_t descriptorType = 0; // GetDescriptor
    uint8_t descriptorIndex = 0;
    uint16_t languageId = 0;
    uint32_t length = 0; // bytes asked for
    uint32_t actual = 0; // bytes moved
    uint32_t transferFlags = 0;
    NTSTATUS status = STATUS_SUCCESS;
    NTSTATUS arrivingStatus = STATUS_SUCCESS; // SystemControl: the request's status on arrival
};

// One answer of an IN pipe, or one outcome of an OUT transfer.
struct BulkStep {
    std::vector<uint8_t> data;         // IN: bytes the printer sends (taken across transfers until used up)
    NTSTATUS status = STATUS_SUCCESS;  // non-success: the transfer fails with it (data moved first)
    uint32_t acceptBytes = 0xFFFFFFFF; // OUT: bytes of the chunk the printer takes
    // Never answers until cancelled or aborted. IN: the step's data (whole packets that do not fill the
    // transfer) arrives first, and the cancelled transfer reports it.
    bool hang = false;
    uint64_t delay = 0; // answer after this long (100-ns units)
};

class UsbPrinter {
  public:
    UsbPrinter();
    ~UsbPrinter();
    UsbPrinter(const UsbPrinter &) = delete;
    UsbPrinter &operator=(const UsbPrinter &) = delete;

    // Descriptors as the printer answers them.
    std::vector<uint8_t> deviceDescriptor;
    std::vector<uint8_t> configDescriptor;
    std::map<uint8_t, std::vector<uint8_t>> strings; // string descriptors by index
    std::deque<std::vector<uint8_t>> configAnswers;  // when set: successive answers to configuration reads
    static std::vector<uint8_t> defaultDeviceDescriptor(uint8_t manufacturer, uint8_t product,
                                                        uint8_t serial);
    // An interface with `pipes` endpoints: OUT, IN, OUT, IN, IN, ... (bulk unless types say otherwise),
    // each with packets of `packetSize` bytes.
    static std::vector<uint8_t> makeConfigDescriptor(int pipes, std::vector<uint8_t> types = {},
                                                     uint16_t packetSize = 64);

    // Vendor-request registers.
    uint16_t deviceFlags = 0;
    uint16_t pairStatus[2] = {0, 0};
    uint16_t pairCounter[2] = {0, 0}; // bytes received on pipe 0 / pipe 2 since the last counter reset
    uint16_t pairValue[2] = {0, 0};
    uint16_t deviceStatus = 0x0001;
    std::map<uint8_t, std::vector<uint8_t>> vendorInAnswers; // bRequest -> bytes of its IN answer
    std::map<uint8_t, uint16_t> vendorOutValues;             // last wValue of each OUT request
    // Scripted control-request failures: bRequest (vendor) -> statuses for the next requests.
    std::map<uint8_t, std::deque<NTSTATUS>> vendorFailures;
    std::deque<NTSTATUS> descriptorFailures;
    std::deque<NTSTATUS> resetPipeFailures;
    std::deque<NTSTATUS> abortPipeFailures;
    NTSTATUS selectConfigurationStatus = STATUS_SUCCESS;
    NTSTATUS unconfigureStatus = STATUS_SUCCESS; // answer to SELECT_CONFIGURATION without a configuration
    uint64_t controlDelay = 0; // control requests answer after this long (pending meanwhile)

    // Bulk pipes.
    std::deque<BulkStep> steps[8]; // per pipe: IN answers or OUT outcomes, in order
    bool stalled[8] = {};          // a stalled pipe fails every transfer until it is reset
    bool emptyReadHangs = true;    // an IN transfer with no answer queued waits (else it returns 0 bytes)
    std::vector<uint8_t> received[8];
    void queueRead(int pipe, std::vector<uint8_t> bytes) {
        steps[pipe].push_back(BulkStep{std::move(bytes)});
    }

    // Power and plug and play below the driver.
    NTSTATUS powerStatus = STATUS_SUCCESS;
    bool pnpPending = false; // PnP requests are answered later instead of at once

    void surpriseRemove(); // the printer is unplugged: everything fails from now on
    bool unplugged = false;

    std::vector<UsbLogEntry> log;
    std::vector<UsbLogEntry> entries(UsbLogEntry::Kind kind) const;
    std::vector<uint32_t> bulkLengths(int pipe) const; // lengths asked for, in order
    size_t pendingTransfers() const;

    // Who may open the device with what access, as the installation's security settings say (by default
    // SYSTEM and administrators everything, users read and write). Opens of a name below the device are
    // checked against it only when the device asks for it (FILE_DEVICE_SECURE_OPEN).
    std::map<Account, ACCESS_MASK> openAccess;

    PDEVICE_OBJECT pdo() const { return pdo_; }
    PDEVICE_OBJECT top() const; // the device on top of the stack
    std::u16string interfaceLink() const { return link_; }

    // internal
    struct Impl;
    Impl *impl() { return impl_.get(); }

  private:
    PDEVICE_OBJECT pdo_ = nullptr;
    std::u16string link_;
    std::unique_ptr<Impl> impl_;
    friend struct Impl;
    friend NTSTATUS addDevice(PDRIVER_OBJECT, UsbPrinter &);
};

// ---- the plug-and-play and power manager ----
PDRIVER_OBJECT loadDriver(DRIVER_INITIALIZE *entry);
void unloadDriver(PDRIVER_OBJECT driver);
NTSTATUS addDevice(PDRIVER_OBJECT driver, UsbPrinter &printer);
NTSTATUS pnp(UsbPrinter &printer, UCHAR minor);
NTSTATUS queryCapabilities(UsbPrinter &printer, DEVICE_CAPABILITIES &caps);
NTSTATUS systemPower(UsbPrinter &printer, SYSTEM_POWER_STATE state);
NTSTATUS devicePowerIrp(UsbPrinter &printer, UCHAR minor, DEVICE_POWER_STATE state);
NTSTATUS systemControl(UsbPrinter &printer);
std::vector<std::u16string> interfaces(const GUID &guid); // enabled interfaces of that class

// ---- user-mode style I/O through a device interface ----
struct Request {
    bool done = false;
    NTSTATUS returned = STATUS_PENDING; // what the dispatch routine returned
    NTSTATUS status = STATUS_PENDING;
    size_t information = 0;
    PIRP irp = nullptr;
    std::vector<uint8_t> systemBuffer;
    void *userOut = nullptr;
    size_t outLength = 0;
};
using RequestPtr = std::shared_ptr<Request>;

// What a program does through a handle, as the I/O manager carries it out: the open is checked against
// the device's security, reads need read access and writes write access on the handle, device-control
// codes the access their code asks for, and the code's buffer method decides the buffers the driver gets.
// IRP_MJ_CLOSE reaches the driver when the handle is closed and the last request on it has finished.
class File {
  public:
    File() = default;
    ~File();
    File(const File &) = delete;
    File &operator=(const File &) = delete;
    // Opens the interface path with a name appended ("\\JX", "\\PV", "\\PIPE4", or nothing) for
    // `access` (generic or file rights) as `account`.
    NTSTATUS open(const std::u16string &path, ACCESS_MASK access = kGenericRead | kGenericWrite,
                  Account account = Account::Administrator);
    void close();
    bool isOpen() const { return open_ != nullptr; }
    RequestPtr readAsync(void *buffer, uint32_t length);
    RequestPtr writeAsync(const void *buffer, uint32_t length);
    RequestPtr ioctlAsync(uint32_t code, const void *in, uint32_t inLength, void *out, uint32_t outLength);
    NTSTATUS read(void *buffer, uint32_t length, size_t *got);
    NTSTATUS write(const void *buffer, uint32_t length, size_t *done);
    NTSTATUS ioctl(uint32_t code, const void *in, uint32_t inLength, void *out, uint32_t outLength,
                   size_t *got);
    PFILE_OBJECT fileObject() const;

    struct Open; // the file object and what keeps it: the handle and the requests in progress

  private:
    RequestPtr send(UCHAR major, void *buffer, uint32_t length);
    std::shared_ptr<Open> open_;
};

// Runs the machine until the request has completed (a violation when it never can).
void wait(const RequestPtr &request);

} // namespace ntsim

// The simulated USB printer and the USB stack below the driver: the physical device object answers
// URBs (descriptors, configuration, vendor requests, pipe requests, bulk transfers), plug-and-play,
// power and WMI requests, and logs every one of them.
#include "kernel.h"

#include <algorithm>
#include <cstring>

namespace ntsim {

// The address of the stored object doubles as the pipe handle given to the driver, so the vector
// that holds it must not grow or shrink while the handles are in use.
struct Endpoint {
    // Pipe number, counted from 0 in descriptor order; it also selects the scripted steps, the
    // stall flag and the received bytes of the pipe.
    int index;
    uint8_t address;
    USBD_PIPE_TYPE type;
    uint16_t packetSize;
    // The top bit of an endpoint address is its direction: 0x82 is IN, 0x01 is OUT.
    bool in() const { return (address & 0x80) != 0; }
};

// One bulk request held by the USB stack. It is made in bulkTransfer, owned through the pending
// list, and deleted in finishTransfer or with the printer.
struct PendingTransfer {
    PIRP irp;
    struct _URB_BULK_OR_INTERRUPT_TRANSFER *urb;
    int pipe;
    bool in; // from the endpoint, whatever the transfer's flags say
    // The step an OUT transfer took when it arrived. IN transfers leave it empty and read the
    // pipe's script directly.
    BulkStep step;
    bool hasStep;
    // Scheduled answers remember this number and not the pointer, as the transfer may be finished
    // and its memory reused before they run.
    uint64_t id;
    uint32_t arrived = 0; // IN: bytes already in the buffer of a transfer that waits for more
};

struct UsbPrinter::Impl {
    UsbPrinter &owner;
    DRIVER_OBJECT driver{};
    std::vector<Endpoint> endpoints; // after SELECT_CONFIGURATION
    std::vector<PendingTransfer *> pending;
    uint64_t nextId = 1;
    explicit Impl(UsbPrinter &o) : owner(o) {}
};

static UsbPrinter &printerOf(PDEVICE_OBJECT pdo) {
    // The device extension holds a single pointer, put there by the constructor.
    return **static_cast<UsbPrinter **>(pdo->DeviceExtension);
}

UsbPrinter *printerOfPdo(PDEVICE_OBJECT pdo) {
    // The flag tells the printer's own device object from those of other drivers, whose extension
    // has another layout.
    if (pdo == nullptr || !(pdo->DriverObject->Flags & kStandInDriver))
        return nullptr;
    return &printerOf(pdo);
}

// Channels of answers that keep their order: one per pipe, the control pipe, plug and play.
constexpr int kControlChannel = 100;
constexpr int kPnpChannel = 101;
// Offset by one because channel 0 means that no order is kept: pipe 0 uses channel 1 and pipe 4
// uses channel 5.
static int pipeChannel(int pipe) {
    return 1 + pipe;
}

// The completion routines of the drivers above run inside this call and may free the request, so
// the IRP must not be used after it.
static void completeAtDispatch(PIRP irp, NTSTATUS status) {
    irp->IoStatus.Status = status;
    runAtDispatch([&] { IofCompleteRequest(irp, IO_NO_INCREMENT); });
}

static UsbLogEntry entry(UsbLogEntry::Kind kind) {
    UsbLogEntry e{};
    e.kind = kind;
    e.time = K().now;
    return e;
}

// Each request uses up one entry, so the script {STATUS_SUCCESS, STATUS_UNSUCCESSFUL} lets the
// first pass and fails the second. An empty queue means success.
static NTSTATUS takeFailure(std::deque<NTSTATUS> &failures) {
    if (failures.empty())
        return STATUS_SUCCESS;
    NTSTATUS s = failures.front();
    failures.pop_front();
    return s;
}

// An empty vector may hand out a null pointer, which memcpy must not be given even for zero bytes.
static void copyBytes(void *to, const void *from, size_t n) {
    if (n != 0)
        std::memcpy(to, from, n);
}

// An MDL takes precedence over the plain buffer. Breaches are recorded and the address is returned
// all the same. The check of the lock's access mode is made for callers that pass intoBuffer,
// which the bulk IN path does.
static uint8_t *transferAddress(PVOID buffer, PMDL mdl, uint32_t length, bool intoBuffer = false) {
    if (mdl != nullptr) {
        if (length > mdl->ByteCount)
            violation("transfer longer than its MDL");
        if (intoBuffer && lockedAccess(mdl) == IoReadAccess)
            violation(
                "an IN transfer writes into pages locked for read access (the buffer of a write request)");
        return static_cast<uint8_t *>(MmGetMdlVirtualAddress(mdl));
    }
    if (buffer == nullptr && length != 0)
        violation("transfer without buffer");
    return static_cast<uint8_t *>(buffer);
}

// ---- control transfers ----

static NTSTATUS descriptorRequest(UsbPrinter &p, struct _URB_CONTROL_DESCRIPTOR_REQUEST *u) {
    UsbLogEntry e = entry(UsbLogEntry::GetDescriptor);
    e.descriptorType = u->DescriptorType;
    e.descriptorIndex = u->Index;
    e.languageId = u->LanguageId;
    // Logged here, since the field is overwritten below with the number of bytes delivered.
    e.length = u->TransferBufferLength;
    NTSTATUS status = takeFailure(p.descriptorFailures);
    const std::vector<uint8_t> *source = nullptr;
    if (u->DescriptorType == USB_DEVICE_DESCRIPTOR_TYPE)
        source = &p.deviceDescriptor;
    else if (u->DescriptorType == USB_CONFIGURATION_DESCRIPTOR_TYPE)
        source = &p.configDescriptor;
    std::vector<uint8_t> scripted;
    // A scripted answer replaces the regular descriptor for one request and is used up even if
    // that request fails. It is copied before it leaves the queue, because source points at it
    // until the end.
    if (u->DescriptorType == USB_CONFIGURATION_DESCRIPTOR_TYPE && !p.configAnswers.empty()) {
        scripted = p.configAnswers.front();
        p.configAnswers.pop_front();
        source = &scripted;
    } else if (u->DescriptorType == USB_STRING_DESCRIPTOR_TYPE && p.strings.count(u->Index))
        source = &p.strings[u->Index];
    if (NT_SUCCESS(status) && source == nullptr)
        status = STATUS_UNSUCCESSFUL; // the printer stalls
    uint32_t n = 0;
    if (NT_SUCCESS(status)) {
        // A short buffer gets the beginning: of a 53-byte configuration descriptor a 9-byte
        // request receives the 9-byte header, whose total length tells the driver how much to ask
        // for next.
        n = std::min<uint32_t>(u->TransferBufferLength, (uint32_t)source->size());
        copyBytes(transferAddress(u->TransferBuffer, u->TransferBufferMDL, u->TransferBufferLength),
                  source->data(), n);
    }
    u->TransferBufferLength = n;
    e.actual = n;
    e.status = status;
    p.log.push_back(e);
    return status;
}

static NTSTATUS vendorRequest(UsbPrinter &p, struct _URB_CONTROL_VENDOR_OR_CLASS_REQUEST *u) {
    UsbLogEntry e = entry(UsbLogEntry::Vendor);
    e.request = u->Request;
    e.requestType = u->RequestTypeReservedBits;
    e.value = u->Value;
    e.index = u->Index;
    e.length = u->TransferBufferLength;
    e.transferFlags = u->TransferFlags;
    bool in = (u->TransferFlags & USBD_TRANSFER_DIRECTION_IN) != 0;
    // Type 0xC1 and the IN flag belong together; either one without the other is reported, but the
    // request still goes on by its flag.
    if (in != (u->RequestTypeReservedBits == 0xC1))
        violation("vendor request direction and request type disagree");
    NTSTATUS status = STATUS_SUCCESS;
    // Failures are scripted per request code. A failing request has no effect on the printer's
    // state, since the switch below is skipped.
    auto f = p.vendorFailures.find(u->Request);
    if (f != p.vendorFailures.end())
        status = takeFailure(f->second);
    std::vector<uint8_t> answer;
    if (NT_SUCCESS(status)) {
        // Values travel low byte first: 0x1234 becomes 0x34, 0x12.
        auto le16 = [](uint16_t v) { return std::vector<uint8_t>{(uint8_t)v, (uint8_t)(v >> 8)}; };
        // Codes 0x01, 0x02, 0x11 and 0x12 work on pair 0, and 0x03, 0x04, 0x13 and 0x14 on pair 1.
        // Any other code apart from 0x00 is answered from the scripted tables.
        switch (u->Request) {
        case 0x00:
            answer = le16(p.deviceFlags);
            break;
        case 0x01:
            answer = le16(p.pairStatus[0]);
            break;
        case 0x03:
            answer = le16(p.pairStatus[1]);
            break;
        case 0x02:
            p.pairValue[0] = u->Value;
            break;
        case 0x04:
            p.pairValue[1] = u->Value;
            break;
        case 0x11:
            // The counter starts again from zero; the bulk OUT path raises it as bytes are
            // accepted.
            p.pairCounter[0] = 0;
            break;
        case 0x13:
            p.pairCounter[1] = 0;
            break;
        case 0x12:
            answer = le16(p.pairCounter[0]);
            break;
        case 0x14:
            answer = le16(p.pairCounter[1]);
            break;
        default:
            // An IN request without a scripted answer fails, while an OUT request succeeds and
            // leaves its latest value for the test to read.
            if (in) {
                auto a = p.vendorInAnswers.find(u->Request);
                if (a == p.vendorInAnswers.end())
                    status = STATUS_UNSUCCESSFUL;
                else
                    answer = a->second;
            } else {
                p.vendorOutValues[u->Request] = u->Value;
            }
        }
    }
    uint32_t n = 0;
    // Only an IN request moves data to the host. An OUT request carries its information in the
    // value, so its length ends as 0.
    if (NT_SUCCESS(status) && in) {
        n = std::min<uint32_t>(u->TransferBufferLength, (uint32_t)answer.size());
        copyBytes(transferAddress(u->TransferBuffer, u->TransferBufferMDL, u->TransferBufferLength),
                  answer.data(), n);
    }
    u->TransferBufferLength = n;
    e.actual = n;
    e.status = status;
    p.log.push_back(e);
    return status;
}

static NTSTATUS getStatusRequest(UsbPrinter &p, struct _URB_CONTROL_GET_STATUS_REQUEST *u) {
    UsbLogEntry e = entry(UsbLogEntry::GetStatus);
    e.length = u->TransferBufferLength;
    // The status is two bytes long, low byte first; a buffer of one byte gets just the low one.
    uint32_t n = std::min<uint32_t>(u->TransferBufferLength, 2);
    uint8_t bytes[2] = {(uint8_t)p.deviceStatus, (uint8_t)(p.deviceStatus >> 8)};
    copyBytes(transferAddress(u->TransferBuffer, u->TransferBufferMDL, u->TransferBufferLength), bytes, n);
    u->TransferBufferLength = n;
    e.actual = n;
    p.log.push_back(e);
    return STATUS_SUCCESS;
}

static const Endpoint *endpointOfHandle(UsbPrinter &p, USBD_PIPE_HANDLE handle) {
    // The handle is compared with the endpoint addresses and not followed, so an unknown value
    // gives nullptr. After an unconfigure no handle matches.
    for (auto &ep : p.impl()->endpoints) {
        if (handle == (USBD_PIPE_HANDLE)&ep)
            return &ep;
    }
    return nullptr;
}

static int pipeOfHandle(UsbPrinter &p, USBD_PIPE_HANDLE handle) {
    const Endpoint *ep = endpointOfHandle(p, handle);
    // -1 stands for a handle that is not known; check it before using it as an index.
    return ep == nullptr ? -1 : ep->index;
}

static void finishTransfer(UsbPrinter &p, PendingTransfer *t, NTSTATUS status, uint32_t moved);

// Ends the pending transfers `which` selects as cancelled (an IN transfer with the bytes that had arrived),
// or with `status`. Completions may run other answers, so each one is looked up again before it is used.
template <typename Which> static void endPending(UsbPrinter &p, Which which, NTSTATUS status) {
    // The ids are gathered before anything ends, because finishing a transfer changes the list
    // that is being walked. Transfers submitted by a completion meanwhile are not among them.
    std::vector<uint64_t> ids;
    for (PendingTransfer *t : p.impl()->pending) {
        if (which(t))
            ids.push_back(t->id);
    }
    for (uint64_t id : ids) {
        auto &pending = p.impl()->pending;
        auto it =
            std::find_if(pending.begin(), pending.end(), [&](PendingTransfer *t) { return t->id == id; });
        if (it == pending.end())
            continue;
        PendingTransfer *t = *it;
        // Taking the cancel routine off decides who ends the transfer. A null result means that
        // cancellation already has it, and finishing it here as well would complete the request
        // twice.
        if (IoSetCancelRoutine(t->irp, nullptr) != nullptr)
            finishTransfer(p, t, status, status == STATUS_CANCELLED && t->in ? t->arrived : 0);
    }
}

static NTSTATUS selectConfiguration(UsbPrinter &p, struct _URB_SELECT_CONFIGURATION *u) {
    // Any pending transfer belongs to the old configuration.
    endPending(
        p, [](PendingTransfer *) { return true; }, STATUS_CANCELLED);
    // No descriptor means that the device is to be unconfigured. The endpoints, and the handles
    // with them, go away only if the scripted status lets the request succeed.
    if (u->ConfigurationDescriptor == nullptr) {
        UsbLogEntry e = entry(UsbLogEntry::Unconfigure);
        e.status = p.unconfigureStatus;
        p.log.push_back(e);
        if (NT_SUCCESS(p.unconfigureStatus))
            p.impl()->endpoints.clear();
        return p.unconfigureStatus;
    }
    UsbLogEntry e = entry(UsbLogEntry::SelectConfiguration);
    e.length = u->Hdr.Length;
    NTSTATUS status = p.selectConfigurationStatus;
    // Endpoints that follow the first interface descriptor, in order.
    std::vector<Endpoint> endpoints;
    const auto *base = reinterpret_cast<const uint8_t *>(u->ConfigurationDescriptor);
    const uint8_t *end = base + u->ConfigurationDescriptor->wTotalLength;
    const uint8_t *q = base;
    bool inInterface = false;
    // A descriptor must lie wholly within the total length and be at least 2 bytes long; a length
    // of 0 would otherwise keep the walk on the same spot for ever.
    while (q + 2 <= end && q[0] >= 2 && q + q[0] <= end) {
        if (q[1] == USB_INTERFACE_DESCRIPTOR_TYPE) {
            // Only the endpoints of the first interface descriptor are taken; a second one, such
            // as an alternate setting, ends the walk.
            if (inInterface)
                break;
            inInterface = true;
        } else if (q[1] == USB_ENDPOINT_DESCRIPTOR_TYPE && inInterface && q[0] >= 7) {
            // A full-speed printer: packets of 8, 16, 32 or 64 bytes (any other size is taken as 64).
            uint16_t packet = (uint16_t)(q[4] | q[5] << 8);
            if (packet != 8 && packet != 16 && packet != 32)
                packet = 64;
            // The size before the insertion is the new pipe's number. The low two bits of the
            // attributes are the transfer type, where 2 means bulk.
            endpoints.push_back(Endpoint{(int)endpoints.size(), q[2], (USBD_PIPE_TYPE)(q[3] & 3), packet});
        }
        q += q[0];
    }
    USBD_INTERFACE_INFORMATION &info = u->Interface;
    // Counts the pipe entries that fit in the request: the fixed part up to Pipes is taken off and
    // the rest divided by the size of one entry.
    size_t room = (u->Hdr.Length - offsetof(struct _URB_SELECT_CONFIGURATION, Interface.Pipes)) /
                  sizeof(USBD_PIPE_INFORMATION);
    if (info.NumberOfPipes > room)
        violation("SELECT_CONFIGURATION request too short for its pipes");
    if (NT_SUCCESS(status) && endpoints.size() < info.NumberOfPipes)
        status = STATUS_UNSUCCESSFUL; // the descriptor promises endpoints it does not have
    if (NT_SUCCESS(status)) {
        // Drops endpoints beyond those the driver asked for. The test above has made sure that
        // this never adds empty ones.
        endpoints.resize(info.NumberOfPipes);
        // Stored before the loop takes addresses, since the handles must point at the lasting
        // copies and not at the local vector.
        p.impl()->endpoints = endpoints;
        for (ULONG i = 0; i < info.NumberOfPipes; i++) {
            Endpoint &ep = p.impl()->endpoints[i];
            info.Pipes[i].EndpointAddress = ep.address;
            info.Pipes[i].PipeType = ep.type;
            info.Pipes[i].MaximumPacketSize = ep.packetSize;
            info.Pipes[i].PipeHandle = (USBD_PIPE_HANDLE)&ep;
        }
        info.InterfaceHandle = (USBD_INTERFACE_HANDLE)&p;
        u->ConfigurationHandle = (USBD_CONFIGURATION_HANDLE)&p.impl()->endpoints;
    }
    e.status = status;
    p.log.push_back(e);
    return status;
}

static NTSTATUS pipeRequest(UsbPrinter &p, struct _URB_PIPE_REQUEST *u) {
    bool reset = u->Hdr.Function == URB_FUNCTION_RESET_PIPE;
    UsbLogEntry e = entry(reset ? UsbLogEntry::ResetPipe : UsbLogEntry::AbortPipe);
    int pipe = pipeOfHandle(p, u->PipeHandle);
    e.pipe = pipe;
    // A scripted result is used up even when the handle turns out to be unknown.
    NTSTATUS status = takeFailure(reset ? p.resetPipeFailures : p.abortPipeFailures);
    if (pipe < 0 && NT_SUCCESS(status))
        status = STATUS_INVALID_PARAMETER;
    if (NT_SUCCESS(status)) {
        // A reset clears the stall and leaves pending transfers alone; an abort cancels the pipe's
        // transfers and leaves the stall alone.
        if (reset)
            p.stalled[pipe] = false;
        else
            endPending(
                p, [pipe](PendingTransfer *t) { return t->pipe == pipe; }, STATUS_CANCELLED);
    }
    e.status = status;
    p.log.push_back(e);
    return status;
}

// ---- bulk transfers ----

static void finishTransfer(UsbPrinter &p, PendingTransfer *t, NTSTATUS status, uint32_t moved) {
    auto &pending = p.impl()->pending;
    // Removed before the completion below, because the driver may submit its next transfer from
    // there and must find this one gone.
    pending.erase(std::remove(pending.begin(), pending.end(), t), pending.end());
    UsbLogEntry e = entry(status == STATUS_CANCELLED ? UsbLogEntry::CancelledBulk : UsbLogEntry::Bulk);
    e.pipe = t->pipe;
    // The requested length, read before the field is set to the bytes moved.
    e.length = t->urb->TransferBufferLength;
    e.actual = moved;
    e.status = status;
    e.transferFlags = t->urb->TransferFlags;
    p.log.push_back(e);
    if (status == STATUS_CANCELLED && t->hasStep && t->step.hang && !t->in) {
        // A hung OUT transfer may have delivered part of its chunk before it was cancelled: the printer
        // counted those bytes although the host never learns of them.
        uint32_t taken = std::min(t->step.acceptBytes, t->urb->TransferBufferLength);
        if (taken != 0xFFFFFFFF && taken > 0) {
            uint8_t *src = transferAddress(t->urb->TransferBuffer, t->urb->TransferBufferMDL,
                                           t->urb->TransferBufferLength);
            p.received[t->pipe].insert(p.received[t->pipe].end(), src, src + taken);
            if (t->pipe == 0 || t->pipe == 2)
                p.pairCounter[t->pipe / 2] = (uint16_t)(p.pairCounter[t->pipe / 2] + taken);
        }
    }
    // The URB is filled in before the request completes, as the driver reads length and status
    // from it in its completion routine.
    t->urb->TransferBufferLength = moved;
    t->urb->Hdr.Status = status == STATUS_CANCELLED ? USBD_STATUS_CANCELED
                         : NT_SUCCESS(status)       ? USBD_STATUS_SUCCESS
                                                    : USBD_STATUS_STALL_PID;
    PIRP irp = t->irp;
    // Freed before the completion, with the IRP pointer saved: afterwards the driver may have
    // released both the IRP and the URB.
    delete t;
    // The byte count is reported in the URB and not in the IRP.
    irp->IoStatus.Information = 0;
    completeAtDispatch(irp, status);
}

// Runs when an answer is due and its caller has taken off the cancel routine, so the transfer
// cannot be cancelled underneath it. A missing device is checked first, then a stall, then the
// script.
static void performTransfer(UsbPrinter &p, PendingTransfer *t) {
    auto *u = t->urb;
    bool in = t->in;
    uint8_t *buffer = transferAddress(u->TransferBuffer, u->TransferBufferMDL, u->TransferBufferLength, in);
    if (p.unplugged) {
        finishTransfer(p, t, STATUS_DEVICE_NOT_CONNECTED, 0);
        return;
    }
    if (p.stalled[t->pipe]) {
        finishTransfer(p, t, STATUS_UNSUCCESSFUL, 0);
        return;
    }
    auto &steps = p.steps[t->pipe];
    if (in) {
        uint32_t moved = 0;
        NTSTATUS status = STATUS_SUCCESS;
        if (!steps.empty()) {
            BulkStep &step = steps.front();
            // What does not fit stays for the next read: a step of 100 bytes answers two 64-byte
            // reads with 64 and then 36.
            moved = std::min<uint32_t>(u->TransferBufferLength, (uint32_t)step.data.size());
            copyBytes(buffer, step.data.data(), moved);
            step.data.erase(step.data.begin(), step.data.begin() + moved);
            status = step.status;
            // A step ends when its data is used up, or at once if it carries an error; data left
            // in a failing step is dropped.
            if (step.data.empty() || !NT_SUCCESS(status))
                steps.pop_front();
        }
        finishTransfer(p, t, status, moved);
        return;
    }
    uint32_t take = u->TransferBufferLength;
    NTSTATUS status = STATUS_SUCCESS;
    if (t->hasStep) {
        // The printer may take less than was offered: of 64 bytes with acceptBytes 10 it receives
        // 10, and the transfer ends with the step's status.
        take = std::min(take, t->step.acceptBytes);
        status = t->step.status;
    }
    p.received[t->pipe].insert(p.received[t->pipe].end(), buffer, buffer + take);
    // Pipes 0 and 2 feed counters 0 and 1. The counters are 16 bits wide and wrap: 65530 plus 10
    // becomes 4.
    if (t->pipe == 0 || t->pipe == 2)
        p.pairCounter[t->pipe / 2] = (uint16_t)(p.pairCounter[t->pipe / 2] + take);
    finishTransfer(p, t, status, take);
}

static VOID NTAPI cancelTransfer(PDEVICE_OBJECT device, PIRP irp) {
    // The cancel routine is entered with this lock held. It is released first, because completing
    // the request runs driver code that may need it.
    IoReleaseCancelSpinLock(irp->CancelIrql);
    UsbPrinter &p = printerOf(device);
    // The routine is given only the IRP, so the transfer is found by it; each pending transfer has
    // its own.
    for (PendingTransfer *t : p.impl()->pending) {
        if (t->irp == irp) {
            finishTransfer(p, t, STATUS_CANCELLED, t->in ? t->arrived : 0);
            return;
        }
    }
    violation("cancel routine for a transfer the USB stack does not hold");
}

static NTSTATUS bulkTransfer(UsbPrinter &p, PIRP irp, struct _URB_BULK_OR_INTERRUPT_TRANSFER *u) {
    const Endpoint *ep = endpointOfHandle(p, u->PipeHandle);
    if (ep == nullptr) {
        violation("bulk transfer on a pipe handle the USB stack does not know");
        // No transfer exists yet at this point, so the IRP is completed directly and without being
        // marked pending.
        completeAtDispatch(irp, STATUS_INVALID_PARAMETER);
        return STATUS_INVALID_PARAMETER;
    }
    int pipe = ep->index;
    // The endpoint decides the direction; a transfer that says otherwise is the driver's mistake.
    bool in = ep->in();
    if (in != ((u->TransferFlags & USBD_TRANSFER_DIRECTION_IN) != 0))
        violation("bulk transfer against the direction of pipe " + std::to_string(pipe) + " (an " +
                  (in ? "IN" : "OUT") + " endpoint)");
    // With 64-byte packets a read of 128 bytes passes and one of 100 is reported, because the
    // printer may send a whole packet into the last part.
    if (in && u->TransferBufferLength % ep->packetSize != 0)
        violation("IN transfer not a multiple of the packet size");
    auto *t = new PendingTransfer{irp, u, pipe, in, BulkStep{}, false, p.impl()->nextId++};
    uint64_t delay = 0;
    bool hang = false;
    auto &steps = p.steps[pipe];
    // An OUT transfer takes its step on arrival, so that several waiting at once each have their
    // own. An IN transfer only looks at the front step here and uses up its data when it is
    // performed.
    if (!in && !steps.empty()) {
        t->step = steps.front();
        t->hasStep = true;
        steps.pop_front();
        delay = t->step.delay;
        hang = t->step.hang;
    } else if (in) {
        // With no data scripted, a read either waits for cancellation or ends successfully with 0
        // bytes, as emptyReadHangs says.
        if (steps.empty())
            hang = p.emptyReadHangs;
        else {
            delay = steps.front().delay;
            hang = steps.front().hang;
            if (hang) {
                // Whole packets that do not fill the transfer arrive, and it waits for more.
                BulkStep step = steps.front();
                steps.pop_front();
                uint32_t n = std::min<uint32_t>(u->TransferBufferLength, (uint32_t)step.data.size());
                // With 64-byte packets and a 192-byte read, 100 bytes end the transfer by a short
                // packet and 192 by filling it, while 128 leave it waiting with 128 arrived. A
                // step without data just waits.
                if (n % ep->packetSize != 0 || n == u->TransferBufferLength) {
                    // Returned to the front without its hang, so that performTransfer delivers it
                    // in the normal way when the delay is over.
                    step.hang = false;
                    steps.push_front(step); // a short packet or a full buffer ends the transfer
                    hang = false;
                } else if (n > 0) {
                    copyBytes(transferAddress(u->TransferBuffer, u->TransferBufferMDL,
                                              u->TransferBufferLength, true),
                              step.data.data(), n);
                    t->arrived = n;
                }
            }
        }
    }
    // A missing device or a stalled pipe answers with an error and does not wait, so the transfer
    // is scheduled and performTransfer reports it.
    if (p.unplugged || p.stalled[pipe])
        hang = false;
    // Listed before the cancel routine is set, since that routine looks the transfer up in this
    // list.
    p.impl()->pending.push_back(t);
    IoMarkIrpPending(irp);
    IoSetCancelRoutine(irp, cancelTransfer);
    // The request may have been cancelled before it had a cancel routine, and then no one would
    // call it. Getting the routine back here means that this code must end the transfer; a null
    // result means that the routine already runs.
    if (irp->Cancel && IoSetCancelRoutine(irp, nullptr) != nullptr) {
        finishTransfer(p, t, STATUS_CANCELLED, 0);
        return STATUS_PENDING;
    }
    if (!hang) {
        UsbPrinter *printer = &p;
        uint64_t id = t->id;
        schedule(
            K().now + delay,
            [printer, id] {
                auto &pending = printer->impl()->pending;
                auto it = std::find_if(pending.begin(), pending.end(),
                                       [&](PendingTransfer *x) { return x->id == id; });
                if (it == pending.end())
                    return; // cancelled meanwhile
                PendingTransfer *found = *it;
                // Claims the transfer against a cancellation that has begun but not yet finished
                // it.
                if (IoSetCancelRoutine(found->irp, nullptr) == nullptr)
                    return; // being cancelled
                performTransfer(*printer, found);
            },
            pipeChannel(pipe));
    }
    // The request is marked pending, so this is returned even if it has already been completed.
    return STATUS_PENDING;
}

// ---- dispatch of the physical device object ----

static NTSTATUS controlUrb(UsbPrinter &p, PURB urb) {
    // Performs the request and returns its status; completing the IRP and setting the URB status
    // is left to internalControl, which calls this at once or after a delay.
    switch (urb->UrbHeader.Function) {
    case URB_FUNCTION_GET_DESCRIPTOR_FROM_DEVICE:
        return descriptorRequest(p, &urb->UrbControlDescriptorRequest);
    case URB_FUNCTION_VENDOR_INTERFACE:
        return vendorRequest(p, &urb->UrbControlVendorClassRequest);
    case URB_FUNCTION_GET_STATUS_FROM_DEVICE:
        return getStatusRequest(p, &urb->UrbControlGetStatusRequest);
    case URB_FUNCTION_SELECT_CONFIGURATION:
        return selectConfiguration(p, &urb->UrbSelectConfiguration);
    case URB_FUNCTION_RESET_PIPE:
    case URB_FUNCTION_ABORT_PIPE:
        return pipeRequest(p, &urb->UrbPipeRequest);
    default:
        violation("URB function the USB stack does not know");
        return STATUS_INVALID_PARAMETER;
    }
}

static NTSTATUS NTAPI internalControl(PDEVICE_OBJECT device, PIRP irp) {
    UsbPrinter &p = printerOf(device);
    PIO_STACK_LOCATION sl = IoGetCurrentIrpStackLocation(irp);
    if (sl->Parameters.DeviceIoControl.IoControlCode != IOCTL_INTERNAL_USB_SUBMIT_URB) {
        completeAtDispatch(irp, STATUS_NOT_SUPPORTED);
        return STATUS_NOT_SUPPORTED;
    }
    auto *urb = static_cast<PURB>(sl->Parameters.Others.Argument1);
    // Bulk transfers leave the common path here, because they set their own URB status and
    // complete their own IRP.
    if (urb->UrbHeader.Function == URB_FUNCTION_BULK_OR_INTERRUPT_TRANSFER) {
        if (urb->UrbHeader.Length != sizeof(struct _URB_BULK_OR_INTERRUPT_TRANSFER))
            violation("bulk URB with a wrong header length");
        return bulkTransfer(p, irp, &urb->UrbBulkOrInterruptTransfer);
    }
    // An abort still works without the device, so that a driver can clean up its pipes after the
    // removal.
    if (p.unplugged && urb->UrbHeader.Function != URB_FUNCTION_ABORT_PIPE) {
        urb->UrbHeader.Status = USBD_STATUS_DEVICE_GONE;
        completeAtDispatch(irp, STATUS_DEVICE_NOT_CONNECTED);
        return STATUS_DEVICE_NOT_CONNECTED;
    }
    // With a delay the request is carried out when the event is due, so its log entry and its
    // effects carry that later time. The URB must stay valid until then.
    if (p.controlDelay != 0) {
        IoMarkIrpPending(irp);
        UsbPrinter *printer = &p;
        schedule(
            K().now + p.controlDelay,
            [printer, irp, urb] {
                NTSTATUS s = controlUrb(*printer, urb);
                urb->UrbHeader.Status = NT_SUCCESS(s) ? USBD_STATUS_SUCCESS : USBD_STATUS_STALL_PID;
                irp->IoStatus.Status = s;
                // Completed directly, since device events already run at DISPATCH_LEVEL.
                IofCompleteRequest(irp, IO_NO_INCREMENT);
            },
            kControlChannel);
        return STATUS_PENDING;
    }
    NTSTATUS status = controlUrb(p, urb);
    urb->UrbHeader.Status = NT_SUCCESS(status) ? USBD_STATUS_SUCCESS : USBD_STATUS_STALL_PID;
    completeAtDispatch(irp, status);
    return status;
}

static NTSTATUS NTAPI pnpDispatch(PDEVICE_OBJECT device, PIRP irp) {
    UsbPrinter &p = printerOf(device);
    PIO_STACK_LOCATION sl = IoGetCurrentIrpStackLocation(irp);
    UsbLogEntry e = entry(UsbLogEntry::Pnp);
    e.request = sl->MinorFunction;
    p.log.push_back(e);
    // A request that this device does not handle goes back with the status it arrived with, which
    // may have been set by a driver above.
    NTSTATUS status = irp->IoStatus.Status;
    if (sl->MinorFunction == IRP_MN_START_DEVICE || sl->MinorFunction == IRP_MN_QUERY_CAPABILITIES)
        status = STATUS_SUCCESS;
    // The transfers end before the removal itself completes, so none is left once the driver
    // learns that the device is gone.
    if (sl->MinorFunction == IRP_MN_REMOVE_DEVICE)
        endPending(
            p, [](PendingTransfer *) { return true; }, STATUS_CANCELLED);
    if (p.pnpPending) {
        IoMarkIrpPending(irp);
        // The status is worked out now and only the completion waits 10 ms, so drivers above must
        // cope with STATUS_PENDING and a completion at DISPATCH_LEVEL.
        schedule(
            K().now + 10 * kMs,
            [irp, status] {
                irp->IoStatus.Status = status;
                IofCompleteRequest(irp, IO_NO_INCREMENT);
            },
            kPnpChannel);
        return STATUS_PENDING;
    }
    irp->IoStatus.Status = status;
    IofCompleteRequest(irp, IO_NO_INCREMENT);
    return status;
}

static NTSTATUS NTAPI powerDispatch(PDEVICE_OBJECT device, PIRP irp) {
    UsbPrinter &p = printerOf(device);
    PIO_STACK_LOCATION sl = IoGetCurrentIrpStackLocation(irp);
    UsbLogEntry e = entry(UsbLogEntry::Power);
    e.request = sl->MinorFunction;
    e.value = (uint16_t)sl->Parameters.Power.State.DeviceState;
    e.index = (uint16_t)sl->Parameters.Power.Type;
    // The configured status is both logged and returned; no power state is kept here.
    e.status = p.powerStatus;
    p.log.push_back(e);
    // Power requests below a pageable device complete at DISPATCH_LEVEL, as a bus driver may do.
    completeAtDispatch(irp, p.powerStatus);
    return p.powerStatus;
}

static NTSTATUS NTAPI systemControlDispatch(PDEVICE_OBJECT device, PIRP irp) {
    UsbPrinter &p = printerOf(device);
    UsbLogEntry e = entry(UsbLogEntry::SystemControl);
    // Status and information are logged as they arrive and passed back unchanged, which shows
    // whether the driver above forwarded the request untouched.
    e.arrivingStatus = irp->IoStatus.Status;
    e.actual = (uint32_t)irp->IoStatus.Information;
    p.log.push_back(e);
    NTSTATUS status = irp->IoStatus.Status;
    IofCompleteRequest(irp, IO_NO_INCREMENT);
    return status;
}

// ---- the printer object ----

UsbPrinter::UsbPrinter() : impl_(new Impl(*this)) {
    // Manufacturer and product refer to strings 1 and 2 below; the serial index 0 means that there
    // is no serial number string.
    deviceDescriptor = defaultDeviceDescriptor(1, 2, 0);
    configDescriptor = makeConfigDescriptor(5);
    // String 0 lists the supported languages, here 0x0409. In the strings after it the first byte
    // is the whole length: four characters of two bytes and the 2-byte header make 10.
    strings[0] = {4, 3, 0x09, 0x04};
    strings[1] = {10, 3, 'V', 0, 'O', 0, 'R', 0, 'T', 0};
    strings[2] = {8, 3, 'J', 0, 'X', 0, '1', 0};
    Impl &i = *impl_;
    // Only these four major functions have a handler; the other table entries stay null from the
    // initialization of the driver object.
    i.driver.MajorFunction[IRP_MJ_INTERNAL_DEVICE_CONTROL] = internalControl;
    i.driver.MajorFunction[IRP_MJ_PNP] = pnpDispatch;
    i.driver.MajorFunction[IRP_MJ_POWER] = powerDispatch;
    i.driver.MajorFunction[IRP_MJ_SYSTEM_CONTROL] = systemControlDispatch;
    i.driver.Flags = kStandInDriver;
    openAccess = {{Account::System, kFileAllAccess},
                  {Account::Administrator, kFileAllAccess},
                  {Account::User, kFileGenericRead | kFileGenericWrite}};
    // One allocation holds the device object and, right behind it, an extension of a single
    // pointer, so the destructor frees both together.
    auto *dev = static_cast<PDEVICE_OBJECT>(std::calloc(1, sizeof(DEVICE_OBJECT) + sizeof(UsbPrinter *)));
    dev->DriverObject = &i.driver;
    // This is the lowest device of the stack, so it needs one stack location.
    dev->StackSize = 1;
    dev->DeviceExtension = dev + 1;
    *static_cast<UsbPrinter **>(dev->DeviceExtension) = this;
    pdo_ = dev;
}

UsbPrinter::~UsbPrinter() {
    // The transfers are deleted without completing their IRPs, so a driver that still waits for
    // one is not called back.
    for (PendingTransfer *t : impl_->pending)
        delete t;
    std::free(pdo_);
}

void UsbPrinter::surpriseRemove() {
    StandInCode standIn;
    // Set before the transfers end, so that one submitted again from a completion routine already
    // finds the device missing.
    unplugged = true;
    endPending(
        *this, [](PendingTransfer *) { return true; }, STATUS_DEVICE_NOT_CONNECTED);
}

PDEVICE_OBJECT UsbPrinter::top() const {
    return topOf(pdo_);
}

// Returns copies in log order, which stay as they are when the log grows.
std::vector<UsbLogEntry> UsbPrinter::entries(UsbLogEntry::Kind kind) const {
    std::vector<UsbLogEntry> out;
    for (auto &e : log) {
        if (e.kind == kind)
            out.push_back(e);
    }
    return out;
}

std::vector<uint32_t> UsbPrinter::bulkLengths(int pipe) const {
    std::vector<uint32_t> out;
    for (auto &e : log) {
        // Transfers are logged when they end, so the lengths come in that order; they are the
        // requested lengths, with cancelled transfers included.
        if ((e.kind == UsbLogEntry::Bulk || e.kind == UsbLogEntry::CancelledBulk) && e.pipe == pipe)
            out.push_back(e.length);
    }
    return out;
}

size_t UsbPrinter::pendingTransfers() const {
    return impl_->pending.size();
}

std::vector<uint8_t> UsbPrinter::defaultDeviceDescriptor(uint8_t manufacturer, uint8_t product,
                                                         uint8_t serial) {
    return {18,   1,    0x10, 0x01,         0,       0,      0, 64, 0xD4, 0x0D, 0x95,
            0x01, 0x00, 0x01, manufacturer, product, serial, 1};
}

std::vector<uint8_t> UsbPrinter::makeConfigDescriptor(int pipes, std::vector<uint8_t> types,
                                                      uint16_t packetSize) {
    std::vector<uint8_t> d = {9, 2, 0, 0, 1, 1, 0, 0x80, 50};
    std::vector<uint8_t> iface = {9, 4, 0, 0, (uint8_t)pipes, 7, 1, 2, 0};
    d.insert(d.end(), iface.begin(), iface.end());
    for (int i = 0; i < pipes; i++) {
        // The first four pipes alternate OUT and IN, and any further ones are IN. The address is
        // the pipe number plus one with the direction bit: pipe 0 is 0x01, pipe 1 is 0x82 and pipe
        // 4 is 0x85.
        bool in = i % 2 == 1 || i >= 4;
        // Pipes beyond the given list are bulk pipes.
        uint8_t type = i < (int)types.size() ? types[i] : 2;
        std::vector<uint8_t> ep = {7,
                                   5,
                                   (uint8_t)((in ? 0x80 : 0x00) | (i + 1)),
                                   type,
                                   (uint8_t)packetSize,
                                   (uint8_t)(packetSize >> 8),
                                   0};
        d.insert(d.end(), ep.begin(), ep.end());
    }
    // Filled in last, when the size is known: five pipes give 9 + 9 + 5 * 7 = 53, stored as 53 and
    // 0. selectConfiguration walks the descriptor up to this length.
    d[2] = (uint8_t)d.size();
    d[3] = (uint8_t)(d.size() >> 8);
    return d;
}

} // namespace ntsim

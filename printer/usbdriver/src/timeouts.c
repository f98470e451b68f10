/* The per-pair time-out settings. */
#include "jxusb9x.h"

/* Reads and writes the time-out values of a pipe pair, which live in the pipe records. A caller
   may pass either pipe of the pair: the even record holds the write values and the odd one the
   read values. */
#define JX_MODE_READ_CONSTANT_MS 60000
#define JX_MAX_US 999

NTSTATUS GetPipeTimeouts(PDEVICE_OBJECT DeviceObject, PPIPE_CONTEXT Pipe, PPIPE_TIMEOUTS Timeouts) {
    PDEVICE_EXTENSION ext = (PDEVICE_EXTENSION)DeviceObject->DeviceExtension;
    LONG pair = PairIndex(ext, Pipe);
    PPIPE_CONTEXT out, in;
    if (pair < 0)
        return STATUS_INVALID_HANDLE;
    out = &ext->Pipes[pair * 2];
    in = &ext->Pipes[pair * 2 + 1];
    Timeouts->ReadPerByteMs = in->PerByteMs;
    Timeouts->ReadConstantMs = in->ConstantMs;
    Timeouts->WritePerByteMs = out->PerByteMs;
    Timeouts->WriteConstantMs = out->ConstantMs;
    Timeouts->ReadPerByteUs = in->PerByteUs;
    Timeouts->ReadConstantUs = in->ConstantUs;
    Timeouts->WritePerByteUs = out->PerByteUs;
    Timeouts->WriteConstantUs = out->ConstantUs;
    return STATUS_SUCCESS;
}

/* Keeps the microsecond part below one millisecond: 998 stays 998, while 999 and 5000 both give
   999. */
static ULONG ClampUs(ULONG Value) {
    return Value > JX_MAX_US - 1 ? JX_MAX_US : Value;
}

NTSTATUS SetPipeTimeouts(PDEVICE_OBJECT DeviceObject, PPIPE_CONTEXT Pipe, const PIPE_TIMEOUTS *Timeouts) {
    PDEVICE_EXTENSION ext = (PDEVICE_EXTENSION)DeviceObject->DeviceExtension;
    LONG pair = PairIndex(ext, Pipe);
    /* Changes are made to a local copy, so the caller's structure keeps the values it asked for. */
    PIPE_TIMEOUTS t = *Timeouts;
    PPIPE_CONTEXT out, in;
    if (pair < 0)
        return STATUS_INVALID_HANDLE;
    /* In the printer's modes 1 and 2 a read waits for the printer to have something to say. */
    if ((ext->TransferMode == 1 || ext->TransferMode == 2) && t.ReadConstantMs <= JX_MODE_READ_CONSTANT_MS) {
        t.ReadConstantMs = JX_MODE_READ_CONSTANT_MS;
        t.ReadPerByteMs = 0;
    }
    out = &ext->Pipes[pair * 2];
    in = &ext->Pipes[pair * 2 + 1];
    in->PerByteMs = t.ReadPerByteMs;
    in->ConstantMs = t.ReadConstantMs;
    out->PerByteMs = t.WritePerByteMs;
    out->ConstantMs = t.WriteConstantMs;
    in->PerByteUs = ClampUs(t.ReadPerByteUs);
    in->ConstantUs = ClampUs(t.ReadConstantUs);
    out->PerByteUs = ClampUs(t.WritePerByteUs);
    out->ConstantUs = ClampUs(t.WriteConstantUs);
    return STATUS_SUCCESS;
}

/* Arithmetic of the data path: chunk sizes, the request time-out and the byte count a printer confirmed
 * after a write went wrong. Kept apart so it can be checked on its own. */
#include "jxusb9x.h"

/* The longest time-out a relative due time in 100-ns units can express. */
#define JX_MAX_TIMEOUT_US (0x7FFFFFFFFFFFFFFFULL / 10)

ULONGLONG TransferTimeoutUs(const PIPE_CONTEXT *Pipe, ULONG TotalLength) {
    ULONGLONG constant = (ULONGLONG)Pipe->ConstantMs * 1000 + Pipe->ConstantUs;
    ULONGLONG perByte = (ULONGLONG)Pipe->PerByteMs * 1000 + Pipe->PerByteUs;
    /* Large settings saturate; they must never wrap round to 0, which would mean "no time-out". */
    if (TotalLength != 0 && perByte > (JX_MAX_TIMEOUT_US - constant) / TotalLength)
        return JX_MAX_TIMEOUT_US;
    return constant + perByte * TotalLength;
}

LONGLONG TimeoutDueTime(ULONGLONG Microseconds) {
    if (Microseconds > JX_MAX_TIMEOUT_US)
        Microseconds = JX_MAX_TIMEOUT_US;
    return -(LONGLONG)(Microseconds * 10);
}

/* Read chunks are whole 64-byte packets, at most one page; 0 means the bounce buffer takes the rest. */
ULONG ReadChunkLength(ULONG Remaining) {
    ULONG chunk;
    if (Remaining < JX_BOUNCE_BYTES)
        return 0;
    chunk = Remaining & ~(ULONG)(JX_BOUNCE_BYTES - 1);
    return chunk > JX_MAX_CHUNK ? JX_MAX_CHUNK : chunk;
}

/* A write that fits one page-sized chunk goes whole; a longer one follows the buffer's page boundaries. */
ULONG WriteChunkLength(ULONG_PTR Address, ULONG Remaining) {
    if (Remaining <= JX_MAX_CHUNK)
        return Remaining;
    return JX_MAX_CHUNK - (ULONG)(Address & (JX_MAX_CHUNK - 1));
}

/* The printer counts received bytes in 16 bits. The true count lies between what was confirmed before the
 * chunk in flight and the end of that chunk; the one value there congruent to the counter is it. */
ULONG ConfirmedWriteCount(ULONG ChunkBase, ULONG ChunkInFlight, ULONG DoneCount, ULONG TotalLength,
                          USHORT PrinterCounter) {
    ULONG diff = (USHORT)(PrinterCounter - (USHORT)ChunkBase);
    if (ChunkBase <= TotalLength && diff <= ChunkInFlight && diff <= TotalLength - ChunkBase)
        return ChunkBase + diff;
    return DoneCount <= TotalLength ? DoneCount : TotalLength;
}

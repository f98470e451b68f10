/* Counted pool and MDL allocation. Blocks come back zero-filled so that no stale kernel memory can
 * reach a client through a buffer the printer filled only in part. */
#include "jxusb9x.h"

ULONG JxPoolAllocations, JxPoolFrees, JxMdlAllocations, JxMdlFrees;

PVOID AllocPool(POOL_TYPE PoolType, SIZE_T Size) {
    PVOID p = NULL;
    int tries;

    JxPoolAllocations++;
    if (Size == 0 || KeGetCurrentIrql() > DISPATCH_LEVEL)
        return NULL;
    for (tries = 0; tries < 4 && p == NULL; tries++)
        p = ExAllocatePoolWithTag(PoolType, Size, JX_POOL_TAG);
    if (p != NULL)
        RtlZeroMemory(p, Size);
    return p;
}

VOID FreePool(PVOID P) {
    JxPoolFrees++;
    if (P != NULL && KeGetCurrentIrql() <= DISPATCH_LEVEL)
        ExFreePool(P);
}

PMDL AllocMdl(PVOID VirtualAddress, ULONG Length, BOOLEAN SecondaryBuffer, BOOLEAN ChargeQuota, PIRP Irp) {
    JxMdlAllocations++;
    return IoAllocateMdl(VirtualAddress, Length, SecondaryBuffer, ChargeQuota, Irp);
}

VOID FreeMdl(PMDL Mdl) {
    JxMdlFrees++;
    if (Mdl != NULL)
        IoFreeMdl(Mdl);
}

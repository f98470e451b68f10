// Non-paged pool and MDLs with counting, misuse checks and fault injection, and the Rtl helpers.
#include "kernel.h"

#include <cstdlib>
#include <cstring>

namespace ntsim {

PoolStats pool() {
    PoolStats s;
    s.liveBlocks = K().blocks.size();
    s.liveMdls = K().mdls.size();
    s.liveIrps = K().irps.size();
    s.allocations = K().allocations;
    s.failedAllocations = K().failedAllocations;
    s.failedMdls = K().failedMdls;
    return s;
}

void setPoolFailure(std::function<bool(size_t)> fail) {
    K().poolFailure = std::move(fail);
}
void setMdlFailure(std::function<bool()> fail) {
    K().mdlFailure = std::move(fail);
}
void setMappingFailure(std::function<bool()> fail) {
    K().mappingFailure = std::move(fail);
}
void setIrpBuildFailure(std::function<bool()> fail) {
    K().irpBuildFailure = std::move(fail);
}

// A freed block must not hold anything the kernel still points at.
static void checkFreedRange(void *p, size_t size) {
    auto inside = [&](const void *q) {
        return (const char *)q >= (const char *)p && (const char *)q < (const char *)p + size;
    };
    for (PKTIMER t : K().timers) {
        if (inside(t))
            violation("pool block freed while a timer in it is still set");
    }
    for (PKDPC d : K().dpcs) {
        if (inside(d))
            violation("pool block freed while a DPC in it is still queued");
    }
    for (PWORK_QUEUE_ITEM w : K().workItems) {
        if (inside(w) || inside(w->Parameter))
            violation("pool block freed while a queued work item refers to it");
    }
}

static ULONG spanPages(PVOID va, ULONG length) {
    return (ULONG)((BYTE_OFFSET(va) + (ULONG_PTR)length + PAGE_SIZE - 1) / PAGE_SIZE);
}

} // namespace ntsim

using namespace ntsim;

extern "C" {

PVOID NTAPI ExAllocatePoolWithTag(POOL_TYPE PoolType, SIZE_T NumberOfBytes, ULONG Tag) {
    (void)PoolType;
    (void)Tag;
    Kernel &k = K();
    if (k.irql > DISPATCH_LEVEL)
        violation("pool allocation above DISPATCH_LEVEL");
    k.allocations++;
    if (NumberOfBytes == 0 || (k.poolFailure && k.poolFailure(NumberOfBytes))) {
        k.failedAllocations++;
        return nullptr;
    }
    void *p = std::malloc(NumberOfBytes);
    std::memset(p, 0xCD, NumberOfBytes); // pool memory is not cleared
    k.blocks[p] = Kernel::Block{NumberOfBytes};
    return p;
}

VOID NTAPI ExFreePool(PVOID P) {
    Kernel &k = K();
    if (k.irql > DISPATCH_LEVEL)
        violation("pool freed above DISPATCH_LEVEL");
    auto it = k.blocks.find(P);
    if (it == k.blocks.end()) {
        violation("ExFreePool of a block that is not allocated (double free?)");
        return;
    }
    checkFreedRange(P, it->second.size);
    std::memset(P, 0xDD, it->second.size);
    k.blocks.erase(it);
    std::free(P);
}

SIZE_T NTAPI RtlCompareMemory(const VOID *Source1, const VOID *Source2, SIZE_T Length) {
    const auto *a = static_cast<const uint8_t *>(Source1);
    const auto *b = static_cast<const uint8_t *>(Source2);
    SIZE_T i = 0;
    while (i < Length && a[i] == b[i])
        i++;
    return i;
}

VOID NTAPI RtlFreeUnicodeString(PUNICODE_STRING UnicodeString) {
    if (UnicodeString->Buffer != nullptr)
        ExFreePool(UnicodeString->Buffer);
    UnicodeString->Buffer = nullptr;
    UnicodeString->Length = UnicodeString->MaximumLength = 0;
}

PMDL NTAPI IoAllocateMdl(PVOID VirtualAddress, ULONG Length, BOOLEAN SecondaryBuffer, BOOLEAN ChargeQuota,
                         PIRP Irp) {
    (void)ChargeQuota;
    Kernel &k = K();
    if (k.mdlFailure && k.mdlFailure()) {
        k.failedMdls++;
        return nullptr;
    }
    ULONG pages = spanPages(VirtualAddress, Length);
    auto *mdl = static_cast<PMDL>(std::calloc(1, sizeof(MDL)));
    mdl->Size = (CSHORT)(sizeof(MDL) + pages * sizeof(ULONG_PTR));
    mdl->StartVa = PAGE_ALIGN(VirtualAddress);
    mdl->ByteOffset = BYTE_OFFSET(VirtualAddress);
    mdl->ByteCount = Length;
    k.mdls.insert(mdl);
    if (Irp != nullptr && !SecondaryBuffer)
        Irp->MdlAddress = mdl;
    return mdl;
}

VOID NTAPI IoFreeMdl(PMDL Mdl) {
    Kernel &k = K();
    if (k.mdls.erase(Mdl) == 0) {
        violation("IoFreeMdl of an MDL that is not allocated (double free?)");
        return;
    }
    std::free(Mdl);
}

VOID NTAPI IoBuildPartialMdl(PMDL SourceMdl, PMDL TargetMdl, PVOID VirtualAddress, ULONG Length) {
    auto *srcStart = static_cast<char *>(MmGetMdlVirtualAddress(SourceMdl));
    char *srcEnd = srcStart + SourceMdl->ByteCount;
    auto *va = static_cast<char *>(VirtualAddress);
    if (va < srcStart || va > srcEnd)
        violation("IoBuildPartialMdl outside the source MDL");
    if (Length == 0)
        Length = (ULONG)(srcEnd - va);
    if (va + Length > srcEnd)
        violation("IoBuildPartialMdl runs past the source MDL");
    ULONG capacity = (ULONG)((TargetMdl->Size - (CSHORT)sizeof(MDL)) / (CSHORT)sizeof(ULONG_PTR));
    if (spanPages(VirtualAddress, Length) > capacity)
        violation("IoBuildPartialMdl: target MDL too small");
    if (TargetMdl->MdlFlags & MDL_PARTIAL_HAS_BEEN_MAPPED)
        violation("partial MDL rebuilt while still mapped");
    TargetMdl->StartVa = PAGE_ALIGN(VirtualAddress);
    TargetMdl->ByteOffset = BYTE_OFFSET(VirtualAddress);
    TargetMdl->ByteCount = Length;
    TargetMdl->MdlFlags =
        (CSHORT)(MDL_PARTIAL | (SourceMdl->MdlFlags & (MDL_PAGES_LOCKED | MDL_SOURCE_IS_NONPAGED_POOL)));
    TargetMdl->MappedSystemVa = nullptr;
}

PVOID NTAPI MmMapLockedPagesSpecifyCache(PMDL MemoryDescriptorList, KPROCESSOR_MODE AccessMode,
                                         MEMORY_CACHING_TYPE CacheType, PVOID BaseAddress,
                                         ULONG BugCheckOnFailure, ULONG Priority) {
    (void)AccessMode;
    (void)CacheType;
    (void)BaseAddress;
    (void)BugCheckOnFailure;
    (void)Priority;
    if (K().mappingFailure && K().mappingFailure())
        return nullptr;
    PMDL mdl = MemoryDescriptorList;
    mdl->MappedSystemVa = MmGetMdlVirtualAddress(mdl);
    mdl->MdlFlags |= MDL_MAPPED_TO_SYSTEM_VA;
    if (mdl->MdlFlags & MDL_PARTIAL)
        mdl->MdlFlags |= MDL_PARTIAL_HAS_BEEN_MAPPED;
    return mdl->MappedSystemVa;
}

VOID NTAPI MmUnmapLockedPages(PVOID BaseAddress, PMDL MemoryDescriptorList) {
    (void)BaseAddress;
    MemoryDescriptorList->MdlFlags &= (CSHORT) ~(MDL_MAPPED_TO_SYSTEM_VA | MDL_PARTIAL_HAS_BEEN_MAPPED);
    MemoryDescriptorList->MappedSystemVa = nullptr;
}

} // extern "C"

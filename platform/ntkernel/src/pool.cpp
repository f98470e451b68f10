// Non-paged pool and MDLs with counting, misuse checks and fault injection, and the Rtl helpers.
#include "kernel.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace ntsim {

// Provides pool memory and MDLs from the host's allocators and records each in the Kernel, so that
// frees of unknown pointers, leaks and calls at too high an IRQL can be noticed. Non-paged blocks
// come from malloc. Paged blocks get their own mapping, whose protection follows the IRQL, and a
// SIGSEGV handler explains a forbidden access. MDLs are bare headers whose flags and recorded lock
// access carry the state that the build, map and unmap routines pass on. Callbacks set from
// outside can make allocations and mappings fail.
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

// The callback gets the requested size and returns true to make that allocation fail. An empty
// function turns the injection off.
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
    // Half-open range: a block at 0x1000 of size 0x20 contains 0x101F but not 0x1020.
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
        PIO_WORKITEM io = ioWorkItemOf(w);
        // Three pointers count as references: the queue entry itself, its parameter and, for an
        // I/O manager item, the context meant for its routine.
        if (inside(w) || inside(w->Parameter) || (io != nullptr && inside(io->context)))
            violation("pool block freed while a queued work item refers to it");
    }
}

// Paged pool lives on pages of its own that are made unreachable while the IRQL is DISPATCH_LEVEL or
// above, as pages that may be out on disk are then; touching one stops the test with a report.
static size_t pageRound(size_t n) {
    size_t page = (size_t)sysconf(_SC_PAGESIZE);
    // With 4096-byte pages, 1 and 4096 both give 4096, and 4097 gives 8192.
    return (n + page - 1) / page * page;
}

constexpr size_t kMaxPagedBlocks = 64;
static struct {
    void *start;
    size_t size;
} pagedRanges[kMaxPagedBlocks]; // read by the fault handler, which must not touch the kernel's maps
static struct sigaction previousSegv;

// Returning from the handler repeats the faulting access, which then reaches the restored previous
// handler. Faults outside the recorded ranges take the same way, without the message.
static void pagedFault(int signal, siginfo_t *info, void *context) {
    for (auto &r : pagedRanges) {
        if (r.start != nullptr && (char *)info->si_addr >= (char *)r.start &&
            (char *)info->si_addr < (char *)r.start + r.size) {
            // Written with write, since stdio is not allowed in a signal handler.
            static const char message[] = "ntkernel: paged pool touched at DISPATCH_LEVEL or above\n";
            (void)!write(2, message, sizeof(message) - 1);
            break;
        }
    }
    // The previous handler (the sanitizer's) reports where it happened when the access repeats.
    sigaction(SIGSEGV, &previousSegv, nullptr);
    (void)signal;
    (void)context;
}

// Installs the handler once. A second installation would save pagedFault itself as the previous
// handler, and a fault would then repeat forever.
static void watchPagedFaults() {
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    struct sigaction action {};
    action.sa_sigaction = pagedFault;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    sigaction(SIGSEGV, &action, &previousSegv);
}

// mprotect works on whole pages, so p must come from allocatePaged; a malloc block would share its
// pages with other data.
static void protectPaged(void *p, size_t size, bool reachable) {
    mprotect(p, pageRound(size), reachable ? PROT_READ | PROT_WRITE : PROT_NONE);
}

// Call it after K().irql has changed. Only crossing DISPATCH_LEVEL costs anything: going from
// PASSIVE_LEVEL to APC_LEVEL returns early, while going on to DISPATCH_LEVEL protects every paged
// block.
void updatePagedProtection() {
    Kernel &k = K();
    bool protect = k.irql >= DISPATCH_LEVEL;
    if (protect == k.pagedProtected)
        return;
    k.pagedProtected = protect;
    for (auto &[p, b] : k.blocks) {
        if (b.paged)
            protectPaged(p, b.size, !protect);
    }
}

static void *allocatePaged(size_t size) {
    void *p = mmap(nullptr, pageRound(size), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return nullptr;
    watchPagedFaults();
    // When all slots are taken, the block is still handed out and protected; only the handler's
    // message is missing for it.
    for (auto &r : pagedRanges) {
        if (r.start == nullptr) {
            r.start = p;
            r.size = size;
            break;
        }
    }
    return p;
}

// The slot is cleared so that the handler does not blame this block for a later fault at a reused
// address. The size must be the one given at allocation, so that the same pages are unmapped.
static void releasePaged(void *p, size_t size) {
    for (auto &r : pagedRanges) {
        if (r.start == p)
            r.start = nullptr;
    }
    munmap(p, pageRound(size));
}

// Frees the memory only; the entry in K().blocks stays, and removing it is up to the caller.
void releaseBlock(void *p, const Kernel::Block &b) {
    if (b.paged)
        releasePaged(p, b.size);
    else
        std::free(p);
}

void lockPages(PMDL mdl, int access) {
    mdl->MdlFlags |= MDL_PAGES_LOCKED;
    K().mdlAccess[mdl] = access;
}

// The missing case is -1 because 0 is a real value, IoReadAccess.
int lockedAccess(PMDL mdl) {
    auto it = K().mdlAccess.find(mdl);
    return it == K().mdlAccess.end() ? -1 : it->second;
}

static ULONG spanPages(PVOID va, ULONG length) {
    // The offset counts as well as the length: 0x20 bytes at offset 0xFF0 touch two 4096-byte
    // pages. The cast widens the sum on 64-bit hosts, so a large length does not wrap.
    return (ULONG)((BYTE_OFFSET(va) + (ULONG_PTR)length + PAGE_SIZE - 1) / PAGE_SIZE);
}

} // namespace ntsim

using namespace ntsim;

extern "C" {

PVOID NTAPI ExAllocatePoolWithTag(POOL_TYPE PoolType, SIZE_T NumberOfBytes, ULONG Tag) {
    KernelCall call("ExAllocatePoolWithTag");
    (void)Tag;
    Kernel &k = K();
    bool paged = PoolType == PagedPool;
    if (k.irql > DISPATCH_LEVEL)
        violation("pool allocation above DISPATCH_LEVEL");
    if (paged && k.irql > APC_LEVEL)
        violation("paged pool allocated at DISPATCH_LEVEL or above");
    // Counts attempts, so the failed ones are included here too.
    k.allocations++;
    // A zero size fails before the callback is asked.
    if (NumberOfBytes == 0 || (k.poolFailure && k.poolFailure(NumberOfBytes))) {
        k.failedAllocations++;
        return nullptr;
    }
    void *p = paged ? allocatePaged(NumberOfBytes) : std::malloc(NumberOfBytes);
    if (p == nullptr) {
        k.failedAllocations++;
        return nullptr;
    }
    std::memset(p, 0xCD, NumberOfBytes); // pool memory is not cleared
    k.blocks[p] = Kernel::Block{NumberOfBytes, paged};
    // updatePagedProtection acts only when the level crosses the limit, so a block allocated above
    // it has to be protected here. This must follow the fill, which would otherwise fault.
    if (paged && k.pagedProtected)
        protectPaged(p, NumberOfBytes, false);
    return p;
}

VOID NTAPI ExFreePool(PVOID P) {
    KernelCall call("ExFreePool");
    Kernel &k = K();
    if (k.irql > DISPATCH_LEVEL)
        violation("pool freed above DISPATCH_LEVEL");
    auto it = k.blocks.find(P);
    // Null is never recorded, so freeing it ends here as well.
    if (it == k.blocks.end()) {
        violation("ExFreePool of a block that is not allocated (double free?)");
        return;
    }
    if (it->second.paged && k.irql > APC_LEVEL)
        violation("paged pool freed at DISPATCH_LEVEL or above");
    checkFreedRange(P, it->second.size);
    // The block may be unreachable at the current IRQL, and the fill below has to write to it.
    if (it->second.paged)
        protectPaged(P, it->second.size, true);
    std::memset(P, 0xDD, it->second.size);
    // Copied because erasing the entry invalidates the iterator, and releaseBlock still needs the
    // size and kind.
    Kernel::Block block = it->second;
    k.blocks.erase(it);
    releaseBlock(P, block);
}

// Returns the number of equal leading bytes, not an ordering as memcmp does: ABCD against ABXD
// gives 2, and equal buffers give Length.
SIZE_T NTAPI RtlCompareMemory(const VOID *Source1, const VOID *Source2, SIZE_T Length) {
    const auto *a = static_cast<const uint8_t *>(Source1);
    const auto *b = static_cast<const uint8_t *>(Source2);
    SIZE_T i = 0;
    while (i < Length && a[i] == b[i])
        i++;
    return i;
}

VOID NTAPI RtlFreeUnicodeString(PUNICODE_STRING UnicodeString) {
    KernelCall call("RtlFreeUnicodeString");
    if (UnicodeString->Buffer != nullptr)
        ExFreePool(UnicodeString->Buffer);
    // Cleared so that a second call on the same string frees nothing.
    UnicodeString->Buffer = nullptr;
    UnicodeString->Length = UnicodeString->MaximumLength = 0;
}

PMDL NTAPI IoAllocateMdl(PVOID VirtualAddress, ULONG Length, BOOLEAN SecondaryBuffer, BOOLEAN ChargeQuota,
                         PIRP Irp) {
    KernelCall call("IoAllocateMdl");
    (void)ChargeQuota;
    Kernel &k = K();
    if (k.irql > DISPATCH_LEVEL)
        violation("IoAllocateMdl above DISPATCH_LEVEL");
    if (k.mdlFailure && k.mdlFailure()) {
        k.failedMdls++;
        return nullptr;
    }
    ULONG pages = spanPages(VirtualAddress, Length);
    auto *mdl = static_cast<PMDL>(std::calloc(1, sizeof(MDL)));
    // Size records how many page entries the MDL stands for, which IoBuildPartialMdl reads back as
    // its capacity. The entries themselves are not stored.
    mdl->Size = (CSHORT)(sizeof(MDL) + pages * sizeof(ULONG_PTR));
    // The address is split in two: with 4096-byte pages, 0x12345 becomes StartVa 0x12000 and
    // ByteOffset 0x345.
    mdl->StartVa = PAGE_ALIGN(VirtualAddress);
    mdl->ByteOffset = BYTE_OFFSET(VirtualAddress);
    mdl->ByteCount = Length;
    k.mdls.insert(mdl);
    // A secondary buffer is not linked to the request, so the caller has to keep track of that
    // MDL.
    if (Irp != nullptr && !SecondaryBuffer)
        Irp->MdlAddress = mdl;
    return mdl;
}

VOID NTAPI IoFreeMdl(PMDL Mdl) {
    KernelCall call("IoFreeMdl");
    Kernel &k = K();
    if (k.mdls.erase(Mdl) == 0) {
        violation("IoFreeMdl of an MDL that is not allocated (double free?)");
        return;
    }
    // A later MDL at the same address would otherwise appear locked.
    k.mdlAccess.erase(Mdl);
    std::free(Mdl);
}

VOID NTAPI IoBuildPartialMdl(PMDL SourceMdl, PMDL TargetMdl, PVOID VirtualAddress, ULONG Length) {
    KernelCall call("IoBuildPartialMdl");
    auto *srcStart = static_cast<char *>(MmGetMdlVirtualAddress(SourceMdl));
    char *srcEnd = srcStart + SourceMdl->ByteCount;
    auto *va = static_cast<char *>(VirtualAddress);
    if (va < srcStart || va > srcEnd)
        violation("IoBuildPartialMdl outside the source MDL");
    // Zero means the rest of the source: starting 0x1000 into a 0x3000-byte buffer gives 0x2000.
    if (Length == 0)
        Length = (ULONG)(srcEnd - va);
    if (va + Length > srcEnd)
        violation("IoBuildPartialMdl runs past the source MDL");
    // Reverses the Size calculation in IoAllocateMdl. A target allocated for one page is too small
    // for even a short range that crosses a page boundary.
    ULONG capacity = (ULONG)((TargetMdl->Size - (CSHORT)sizeof(MDL)) / (CSHORT)sizeof(ULONG_PTR));
    if (spanPages(VirtualAddress, Length) > capacity)
        violation("IoBuildPartialMdl: target MDL too small");
    if (TargetMdl->MdlFlags & MDL_PARTIAL_HAS_BEEN_MAPPED)
        violation("partial MDL rebuilt while still mapped");
    TargetMdl->StartVa = PAGE_ALIGN(VirtualAddress);
    TargetMdl->ByteOffset = BYTE_OFFSET(VirtualAddress);
    TargetMdl->ByteCount = Length;
    // Assigned rather than added, so flags from an earlier use of the target disappear.
    TargetMdl->MdlFlags =
        (CSHORT)(MDL_PARTIAL | (SourceMdl->MdlFlags & (MDL_PAGES_LOCKED | MDL_SOURCE_IS_NONPAGED_POOL)));
    TargetMdl->MappedSystemVa = nullptr;
    // The partial MDL describes pages of the source, locked as the source's were.
    auto access = K().mdlAccess.find(SourceMdl);
    if (access != K().mdlAccess.end())
        K().mdlAccess[TargetMdl] = access->second;
    else
        K().mdlAccess.erase(TargetMdl);
}

PVOID NTAPI MmMapLockedPagesSpecifyCache(PMDL MemoryDescriptorList, KPROCESSOR_MODE AccessMode,
                                         MEMORY_CACHING_TYPE CacheType, PVOID BaseAddress,
                                         ULONG BugCheckOnFailure, ULONG Priority) {
    KernelCall call("MmMapLockedPagesSpecifyCache");
    (void)AccessMode;
    (void)CacheType;
    (void)BaseAddress;
    (void)BugCheckOnFailure;
    (void)Priority;
    // An injected failure returns before the MDL is changed, so there is nothing to unmap.
    if (K().mappingFailure && K().mappingFailure())
        return nullptr;
    PMDL mdl = MemoryDescriptorList;
    // No second mapping is made; the buffer's own address serves as the system address.
    mdl->MappedSystemVa = MmGetMdlVirtualAddress(mdl);
    mdl->MdlFlags |= MDL_MAPPED_TO_SYSTEM_VA;
    // IoBuildPartialMdl checks this flag to catch a rebuild without an unmap in between.
    if (mdl->MdlFlags & MDL_PARTIAL)
        mdl->MdlFlags |= MDL_PARTIAL_HAS_BEEN_MAPPED;
    return mdl->MappedSystemVa;
}

VOID NTAPI MmUnmapLockedPages(PVOID BaseAddress, PMDL MemoryDescriptorList) {
    KernelCall call("MmUnmapLockedPages");
    (void)BaseAddress;
    // Clearing both flags lets a partial MDL be built again; the lock flag stays, since unmapping
    // does not unlock the pages.
    MemoryDescriptorList->MdlFlags &= (CSHORT) ~(MDL_MAPPED_TO_SYSTEM_VA | MDL_PARTIAL_HAS_BEEN_MAPPED);
    MemoryDescriptorList->MappedSystemVa = nullptr;
}

} // extern "C"

// Enumerating the registry, the counts and faults tests inject, and the read-only HARDWARE tree
// with its builders.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <windows.h>
#include <winapi_sim.h>
#include <winapi_sim_faults.h>
#include <winapi_sim_hardware.h>

namespace {

using winapi_sim::RegistryCall;

// Creates the key with any missing parents, or opens it if it is there. The caller closes the
// handle. A failure is recorded without ending the test, and the result is then null.
HKEY Create(const char16_t *path) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, (LPCWSTR)path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    return key;
}

void SetDword(HKEY key, const char16_t *name, DWORD v) {
    EXPECT_EQ(RegSetValueExW(key, (LPCWSTR)name, 0, REG_DWORD, (const BYTE *)&v, 4), ERROR_SUCCESS);
}

// Asks for index 0, 1, 2 and so on until a call fails. Any failure ends the loop, but only
// ERROR_NO_MORE_ITEMS counts as the proper end.
std::vector<std::u16string> SubKeyNames(HKEY key) {
    std::vector<std::u16string> names;
    for (DWORD i = 0;; i++) {
        WCHAR name[64];
        // Holds the buffer's size going in and the name's length coming out, so it must be set
        // again for each call.
        DWORD chars = 64;
        LSTATUS r = RegEnumKeyExW(key, i, name, &chars, nullptr, nullptr, nullptr, nullptr);
        if (r != ERROR_SUCCESS) {
            EXPECT_EQ(r, ERROR_NO_MORE_ITEMS);
            break;
        }
        EXPECT_EQ(chars, (DWORD)std::u16string((const char16_t *)name).size());
        names.push_back((const char16_t *)name);
    }
    return names;
}

TEST(RegistryEnumeration, SubkeysSortWithoutCaseAndKeepTheCaseTheyWereCreatedWith) {
    winapi_sim::ScopedRoot root;
    // Creating "GAMMA\\x" makes GAMMA on the way, and only GAMMA is a direct subkey of T.
    for (const char16_t *path : {u"SOFTWARE\\T\\beta", u"SOFTWARE\\T\\Alpha", u"SOFTWARE\\T\\GAMMA\\x",
                                 u"SOFTWARE\\T\\_under", u"SOFTWARE\\T\\10"})
        RegCloseKey(Create(path));
    // Opening in another case does not rename the key.
    RegCloseKey(Create(u"software\\t\\ALPHA"));
    HKEY key;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, WSTR("Software\\t"), 0, KEY_ENUMERATE_SUB_KEYS, &key),
              ERROR_SUCCESS);
    // Sorted by upper-case names, as Windows keeps them: "_" after the letters.
    EXPECT_EQ(SubKeyNames(key), (std::vector<std::u16string>{u"10", u"Alpha", u"beta", u"GAMMA", u"_under"}));
    RegCloseKey(key);
}

TEST(RegistryEnumeration, ValuesComeInTheOrderTheyWereCreatedAndKeepItWhenRewritten) {
    winapi_sim::ScopedRoot root;
    HKEY key = Create(u"SOFTWARE\\Values");
    SetDword(key, u"Zeta", 1);
    SetDword(key, u"alpha", 2);
    // An array and not a pointer, so that sizeof counts the terminator too: 9 characters of 2
    // bytes are 18.
    const char16_t text[] = u"Mid text";
    ASSERT_EQ(RegSetValueExW(key, WSTR("Mid"), 0, REG_SZ, (const BYTE *)text, sizeof(text)), ERROR_SUCCESS);
    SetDword(key, u"ZETA", 3); // rewritten under another case: keeps its place and first name

    std::vector<std::u16string> names;
    std::vector<DWORD> types, sizes;
    for (DWORD i = 0;; i++) {
        WCHAR name[32];
        // Both sizes are overwritten by each call with what was used, so every pass starts from
        // the full buffer sizes.
        DWORD chars = 32, type = 0, size = 64;
        BYTE data[64];
        LSTATUS r = RegEnumValueW(key, i, name, &chars, nullptr, &type, data, &size);
        if (r == ERROR_NO_MORE_ITEMS)
            break;
        ASSERT_EQ(r, ERROR_SUCCESS);
        names.push_back((const char16_t *)name);
        types.push_back(type);
        sizes.push_back(size);
        // The first value still goes by Zeta but must hold the 3 written under ZETA.
        if (i == 0) {
            DWORD v;
            std::memcpy(&v, data, 4);
            EXPECT_EQ(v, 3u);
        }
    }
    EXPECT_EQ(names, (std::vector<std::u16string>{u"Zeta", u"alpha", u"Mid"}));
    EXPECT_EQ(types, (std::vector<DWORD>{REG_DWORD, REG_DWORD, REG_SZ}));
    EXPECT_EQ(sizes, (std::vector<DWORD>{4, 4, (DWORD)sizeof(text)}));
    RegCloseKey(key);
}

TEST(RegistryFaults, CallsAreCountedAndTheNthOfAKindFails) {
    winapi_sim::ScopedRoot root;
    HKEY key = Create(u"SOFTWARE\\Faults");
    // Creating a key is counted as an open.
    EXPECT_EQ(winapi_sim::RegistryCalls(RegistryCall::Open), 1);
    // The 2 counts writes from this request on: One passes, Two fails and Three passes again.
    winapi_sim::FailRegistryCall(RegistryCall::Write, 2, ERROR_ACCESS_DENIED);
    SetDword(key, u"One", 1);
    DWORD v = 2;
    EXPECT_EQ(RegSetValueExW(key, WSTR("Two"), 0, REG_DWORD, (const BYTE *)&v, 4), ERROR_ACCESS_DENIED);
    SetDword(key, u"Three", 3);
    // The failed write is counted like the others.
    EXPECT_EQ(winapi_sim::RegistryCalls(RegistryCall::Write), 3);
    DWORD size = 4;
    // The write that failed must have stored nothing.
    EXPECT_EQ(RegQueryValueExW(key, WSTR("Two"), nullptr, nullptr, (LPBYTE)&v, &size), ERROR_FILE_NOT_FOUND);

    // Arms one fault for each kind. They do not affect each other, and each waits for the next
    // call of its kind, however many were made before.
    for (RegistryCall kind : {RegistryCall::Read, RegistryCall::Delete, RegistryCall::EnumKey,
                              RegistryCall::QueryInfo, RegistryCall::Flush, RegistryCall::Open})
        winapi_sim::FailRegistryCall(kind, 1, ERROR_INVALID_FUNCTION);
    size = 4;
    EXPECT_EQ(RegQueryValueExW(key, WSTR("One"), nullptr, nullptr, (LPBYTE)&v, &size),
              ERROR_INVALID_FUNCTION);
    // The refused delete leaves the value in place, which the successful read further down depends
    // on.
    EXPECT_EQ(RegDeleteValueW(key, WSTR("One")), ERROR_INVALID_FUNCTION);
    WCHAR name[8];
    DWORD chars = 8;
    EXPECT_EQ(RegEnumKeyExW(key, 0, name, &chars, nullptr, nullptr, nullptr, nullptr),
              ERROR_INVALID_FUNCTION);
    // The other outputs are optional, so null is enough to make the call.
    EXPECT_EQ(RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr),
              ERROR_INVALID_FUNCTION);
    EXPECT_EQ(RegFlushKey(key), ERROR_INVALID_FUNCTION);
    HKEY other;
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, WSTR("SOFTWARE"), 0, KEY_READ, &other),
              ERROR_INVALID_FUNCTION);
    // Each fault fires once.
    size = 4;
    EXPECT_EQ(RegQueryValueExW(key, WSTR("One"), nullptr, nullptr, (LPBYTE)&v, &size), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueW(key, WSTR("One")), ERROR_SUCCESS);
    RegCloseKey(key);

    // Clears the counters while the machine folder stays.
    winapi_sim::ResetRegistryCalls();
    EXPECT_EQ(winapi_sim::RegistryCalls(RegistryCall::Write), 0);
}

TEST(RegistryFaults, WinIniReadsAndWritesFailOnRequest) {
    winapi_sim::ScopedRoot root;
    using winapi_sim::ProfileCall;
    // Stores 90 before any fault is set; the last read shows that the refused write of 30 did not
    // change it.
    ASSERT_TRUE(WriteProfileStringW(WSTR("windows"), WSTR("TransmissionRetryTimeout"), WSTR("90")));
    winapi_sim::FailProfileCall(ProfileCall::Write, 1, ERROR_ACCESS_DENIED);
    EXPECT_FALSE(WriteProfileStringW(WSTR("windows"), WSTR("TransmissionRetryTimeout"), WSTR("30")));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
    winapi_sim::FailProfileCall(ProfileCall::Read, 1, ERROR_ACCESS_DENIED);
    // GetProfileIntW cannot report an error, so a failed read looks like a missing entry and gives
    // the default 45.
    EXPECT_EQ(GetProfileIntW(WSTR("windows"), WSTR("TransmissionRetryTimeout"), 45), 45u);
    EXPECT_EQ(GetProfileIntW(WSTR("windows"), WSTR("TransmissionRetryTimeout"), 45), 90u);
    // Failed calls are counted too: one failed and one good read, one good and one failed write.
    EXPECT_EQ(winapi_sim::ProfileCalls(ProfileCall::Read), 2);
    EXPECT_EQ(winapi_sim::ProfileCalls(ProfileCall::Write), 2);
}

TEST(GlobalMemory, MoveableBlocksLockAndFailOnRequest) {
    winapi_sim::ScopedRoot root;
    // GHND asks for a moveable, zeroed block, so the handle is not its address and the last byte
    // must read 0.
    HGLOBAL h = GlobalAlloc(GHND, 16);
    ASSERT_NE(h, nullptr);
    BYTE *p = (BYTE *)GlobalLock(h);
    ASSERT_NE(p, nullptr);
    EXPECT_NE((void *)p, (void *)h);
    EXPECT_EQ(p[15], 0);
    EXPECT_EQ(GlobalSize(h), 16u);
    // FALSE with NO_ERROR means the last lock is gone, which is success. Only the second unlock is
    // an error, so the last error code has to be checked to tell the two apart.
    EXPECT_FALSE(GlobalUnlock(h));
    EXPECT_EQ(GetLastError(), (DWORD)NO_ERROR);
    EXPECT_FALSE(GlobalUnlock(h));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_LOCKED);
    // GlobalFree returns null on success and the handle itself on failure, as the second call
    // shows.
    EXPECT_EQ(GlobalFree(h), nullptr);
    EXPECT_EQ(GlobalFree(h), h);

    HGLOBAL fixed = GlobalAlloc(GPTR, 8);
    // For a fixed block the handle is the address, so locking gives the same value back.
    EXPECT_EQ(GlobalLock(fixed), fixed);
    HGLOBAL empty = GlobalAlloc(GMEM_MOVEABLE, 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(GlobalLock(empty), nullptr); // a discarded block cannot be locked
    // The fixed and the empty block; the first one was freed above.
    EXPECT_EQ(winapi_sim::GlobalBlocksInUse(), 2);

    // Counts allocations from here: the next one succeeds and the one after it fails.
    winapi_sim::FailGlobalAlloc(2);
    HGLOBAL first = GlobalAlloc(GHND, 4);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(GlobalAlloc(GHND, 4), nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_ENOUGH_MEMORY);
    // Only one lock fails, so the same call succeeds when repeated.
    winapi_sim::FailGlobalLock(1);
    EXPECT_EQ(GlobalLock(first), nullptr);
    EXPECT_NE(GlobalLock(first), nullptr);
    for (HGLOBAL b : {fixed, empty, first})
        GlobalFree(b);
    // The allocation that failed must not have been counted as a block.
    EXPECT_EQ(winapi_sim::GlobalBlocksInUse(), 0);
}

TEST(HardwareTree, ProgramsReadItButCannotChangeIt) {
    winapi_sim::ScopedRoot root;
    // The three arguments return in the test: adapter 0 and controller "1" in the key's path, and
    // port 0x278 in its data.
    winapi_sim::PutParallelController(0, u"1", 0x278);
    HKEY key;
    std::u16string path =
        std::u16string(winapi_sim::kMultifunctionAdapterKey) + u"\\0\\ParallelController\\1";
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, (LPCWSTR)path.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
    BYTE data[64];
    DWORD type = 0, size = sizeof(data);
    ASSERT_EQ(RegQueryValueExW(key, WSTR("Configuration Data"), nullptr, &type, data, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, (DWORD)REG_FULL_RESOURCE_DESCRIPTOR);
    // A header of 16 bytes and one partial descriptor of 16.
    EXPECT_EQ(size, 32u);
    EXPECT_EQ(data[16], 1); // a port resource
    // The port starts 4 bytes into the partial at 16, low byte first: 0x78 and 0x02 make 0x278.
    EXPECT_EQ(data[20] | (data[21] << 8), 0x278);
    RegCloseKey(key);

    // The refusal comes when the key is opened with write access, before any write is tried.
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, (LPCWSTR)path.c_str(), 0, KEY_SET_VALUE, &key),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, WSTR("HARDWARE"), 0, KEY_ALL_ACCESS, &key),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, WSTR("HARDWARE\\New"), 0, nullptr, 0, KEY_READ, nullptr,
                              &key, nullptr),
              ERROR_ACCESS_DENIED);
    // Deleting takes no access mask, so the tree has to refuse this call by itself.
    EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, (LPCWSTR)path.c_str()), ERROR_ACCESS_DENIED);
    // Opening an existing key through RegCreateKeyExW for reading is allowed.
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, WSTR("HARDWARE"), 0, nullptr, 0, KEY_READ, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

TEST(HardwareTree, BuildersLayOutDescriptorsListsAndThePnpImage) {
    // Three letters of 5 bits each (P is 16, N is 14) give the bytes 41 D0, and the digits give 04
    // 00. Read as a little-endian number that is 0x0004D041.
    EXPECT_EQ(winapi_sim::EisaId("PNP0400"), 0x0004D041u);
    EXPECT_EQ(winapi_sim::EisaId("PNP0401"), 0x0104D041u);

    winapi_sim::FullResourceDescriptor first, second;
    first.partials = {winapi_sim::PortResource(0x378, 3), winapi_sim::InterruptResource(7),
                      winapi_sim::DmaResource(3)};
    second.partials = {winapi_sim::InterruptResource(5)};
    std::vector<BYTE> list = winapi_sim::ResourceListBytes({first, second});
    // A count of 4 bytes, then for each descriptor a header of 16 and 16 for each partial: 100
    // bytes in all.
    ASSERT_EQ(list.size(), 4u + 16 + 3 * 16 + 16 + 16);
    EXPECT_EQ(list[0], 2);
    // The first descriptor starts at 4, after the list's count, and keeps its number of partials
    // at offset 12.
    EXPECT_EQ(list[4 + 12], 3);      // partial count of the first
    EXPECT_EQ(list[4 + 16 + 16], 2); // its second partial: an interrupt
    EXPECT_EQ(list[4 + 16 + 16 + 4], 7);
    // The second descriptor starts at 68, right after the three partials of the first, so its only
    // partial is at 84 and the interrupt number at 88.
    EXPECT_EQ(list[4 + 16 + 48 + 16], 2); // the second descriptor's interrupt
    EXPECT_EQ(list[4 + 16 + 48 + 16 + 4], 5);

    winapi_sim::PnpNode node;
    node.productId = winapi_sim::EisaId("PNP0401");
    // The interrupt and DMA arguments are bit masks: 0x0080 is bit 7 for IRQ 7, and 0x08 is bit 3
    // for channel 3.
    node.resources = winapi_sim::PnpItems().Irq(0x0080).Dma(0x08).FixedIo(0x378, 8).End().End().End().bytes;
    std::vector<BYTE> image = winapi_sim::PnpBiosImage({node});
    // The image header takes 33 bytes and the node header 12. The IRQ, DMA and port items take 3,
    // 3 and 4, and the three end tags 2 each, so the image has 61 bytes.
    ASSERT_EQ(image.size(), 33u + 12 + 3 + 3 + 4 + 6);
    EXPECT_EQ(std::string(image.begin(), image.begin() + 4), "$PnP");
    // The node's size covers its own header and the 16 bytes of items.
    EXPECT_EQ(image[33], 12 + 16);
    EXPECT_EQ(image[33 + 12], 0x22); // IRQ format, length 2
    // The low byte of the interrupt mask comes first.
    EXPECT_EQ(image[33 + 13], 0x80);
    std::vector<BYTE> config = winapi_sim::DescriptorBytes(winapi_sim::PnpBiosConfiguration(image));
    // One byte is enough to compare, as 61 is below 256. The image itself follows at 32, after the
    // descriptor's header and its one partial.
    EXPECT_EQ(config[20], image.size()); // the device-specific data size
    EXPECT_EQ(std::string(config.begin() + 32, config.begin() + 36), "$PnP");
}

} // namespace

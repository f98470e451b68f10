/*
 * Builds the simulated registry, PnP BIOS data and language library that the sheet tests run
 * against, and reads back what the sheet wrote. An LptMachine has to be constructed first: it
 * creates the product key that PutTyped and Get open without creating, and loads the library that
 * State and Text rely on. A test then adds controllers, BIOS nodes, claims and product values,
 * asks State for a settings state, and afterwards compares Get or PendingValues. The states belong
 * to the machine and are freed with it, before the libraries.
 */
#include "lpt_machine.h"

#include <cstring>

#include <winapi_sim_user.h>

#include "product_key.h"

// The masks carry one bit per line: irqMask 0x0080 has bit 7 set and means IRQ 7, dmaMask 0x08 has
// bit 3 set and means DMA 3. A zero mask leaves its item out of the block.
winapi_sim::PnpNode ParallelNode(WORD base, WORD irqMask, BYTE dmaMask, bool ecp) {
    winapi_sim::PnpItems allocated;
    if (irqMask != 0)
        allocated.Irq(irqMask);
    if (dmaMask != 0)
        allocated.Dma(dmaMask);
    // The first End closes the allocated block; the other two are the empty possible and
    // compatible blocks.
    allocated.FixedIo(base, 8).End().End().End();
    winapi_sim::PnpNode node;
    node.productId = winapi_sim::EisaId(ecp ? "PNP0401" : "PNP0400");
    node.resources = allocated.bytes;
    return node;
}

void PutProductValue(const std::u16string &name, DWORD value) {
    HKEY key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, MONITOR_PRODUCT_KEY, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, (LPCWSTR)name.c_str(), 0, REG_DWORD, (const BYTE *)&value, 4),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

void PutPlainLpt2() {
    winapi_sim::PutParallelController(0, u"1", 0x278);
    winapi_sim::PutPnpBios(9, winapi_sim::PnpBiosImage({ParallelNode(0x378, 0x0080, 0x08)}));
    winapi_sim::PutHardwareKey(winapi_sim::kResourceMapKey);
    // Both prefixes get the same five values, so in use and pending agree at the start and a CHG2_
    // value that differs later was written by the sheet.
    for (const char16_t *prefix : {u"LPT2_", u"CHG2_"}) {
        std::u16string p(prefix);
        PutProductValue(p + u"IOADDR", 0x278);
        PutProductValue(p + u"IRQ", 7);
        PutProductValue(p + u"DMA", 3);
        PutProductValue(p + u"DMAON", 1);
        PutProductValue(p + u"FLAGS", 0);
    }
}

LptMachine::LptMachine() {
    HKEY key;
    // EXPECT, not ASSERT: a failed ASSERT returns from the function, which does not compile in a
    // constructor.
    EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, MONITOR_PRODUCT_KEY, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
    winapi_sim::PutHardwareKey(winapi_sim::kMultifunctionAdapterKey);
    winapi_sim::PutHardwareKey(winapi_sim::kResourceMapKey);
    winapi_sim::InstallModule(u"C:\\WINNT\\system32\\VKWPSE00.DLL", VKWPSE00_PATH);
    language = LoadLibraryW(WSTR("C:\\WINNT\\system32\\VKWPSE00.DLL"));
    EXPECT_NE(language, nullptr);
    winapi_sim::ResetUser();
}

LptMachine::~LptMachine() {
    // The states go first because they were given the library handles freed below. root_ is a
    // member, so it outlives this whole body.
    for (LptSettingsState *s : states_)
        FreeSettingsState(s);
    if (language != nullptr)
        FreeLibrary(language);
    if (dialogsOnly_ != nullptr)
        FreeLibrary(dialogsOnly_);
    winapi_sim::ResetUser();
}

void LptMachine::Controller(int adapter, const std::u16string &index, DWORD base) {
    winapi_sim::PutParallelController(adapter, index, base);
}

void LptMachine::PnpBios(const std::vector<winapi_sim::PnpNode> &nodes) {
    winapi_sim::PutPnpBios(9, winapi_sim::PnpBiosImage(nodes));
}

void LptMachine::Claim(const std::u16string &key, const std::u16string &value, int irq, int dma) {
    winapi_sim::FullResourceDescriptor d;
    // The port range is present in each claim, so Claim(key, value, 5, -1) yields two partials:
    // the ports at 0x3F8 and IRQ 5.
    d.partials.push_back(winapi_sim::PortResource(0x3F8, 8));
    if (irq >= 0)
        d.partials.push_back(winapi_sim::InterruptResource((DWORD)irq));
    if (dma >= 0)
        d.partials.push_back(winapi_sim::DmaResource((DWORD)dma));
    winapi_sim::PutResourceMap(key, value, {d});
}

void LptMachine::PutTyped(const std::u16string &name, DWORD type, const std::vector<BYTE> &data) {
    HKEY key;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, MONITOR_PRODUCT_KEY, 0, KEY_SET_VALUE, &key), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, (LPCWSTR)name.c_str(), 0, type, data.data(), (DWORD)data.size()),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

void LptMachine::Put(const std::u16string &name, DWORD value) {
    PutProductValue(name, value);
}

std::optional<DWORD> LptMachine::Get(const std::u16string &name) {
    HKEY key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, MONITOR_PRODUCT_KEY, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return std::nullopt;
    DWORD value = 0, size = 4, type = 0;
    // With room for four bytes, a longer value fails with ERROR_MORE_DATA and comes back as
    // nullopt, just like a missing one.
    LSTATUS r = RegQueryValueExW(key, (LPCWSTR)name.c_str(), nullptr, &type, (LPBYTE)&value, &size);
    RegCloseKey(key);
    if (r != ERROR_SUCCESS)
        return std::nullopt;
    return value;
}

void LptMachine::InUse(int port, int ioAddr, int irq, int dma, DWORD dmaOn, DWORD flags) {
    std::u16string p = u"LPT" + std::u16string(1, (char16_t)(u'0' + port)) + u"_";
    Put(p + u"IOADDR", (DWORD)ioAddr);
    Put(p + u"IRQ", (DWORD)irq);
    Put(p + u"DMA", (DWORD)dma);
    Put(p + u"DMAON", dmaOn);
    Put(p + u"FLAGS", flags);
}

std::vector<std::string> LptMachine::PendingValues() {
    std::vector<std::string> out;
    for (int port = 1; port <= 3; port++) {
        for (const char *field : {"IOADDR", "IRQ", "DMA", "DMAON", "FLAGS"}) {
            std::string name = "CHG" + std::to_string(port) + "_" + field;
            std::optional<DWORD> v = Get(std::u16string(name.begin(), name.end()));
            if (v) {
                char text[16];
                // Stored values print as signed decimals: 0x278 becomes 632, and 0xFFFFFFFF, which
                // stands for none, becomes -1.
                std::snprintf(text, sizeof(text), "%d", (int)*v);
                out.push_back(name + "=" + text);
            }
        }
    }
    return out;
}

LptSettingsState *LptMachine::State(const LptSheetVariant *variant, HMODULE library) {
    LptSettingsState *s = AllocSettingsState(variant, library ? library : language, WSTR("VKWPHE.HLP"));
    states_.push_back(s);
    return s;
}

HMODULE LptMachine::DialogsOnlyLibrary() {
    if (dialogsOnly_ == nullptr) {
        winapi_sim::InstallModule(u"C:\\WINNT\\system32\\LPTDLGS.DLL", LPTDLGS_PATH);
        dialogsOnly_ = LoadLibraryW(WSTR("C:\\WINNT\\system32\\LPTDLGS.DLL"));
        EXPECT_NE(dialogsOnly_, nullptr);
    }
    return dialogsOnly_;
}

std::u16string Text(UINT id) {
    // Finds the module by name without taking a reference, so an LptMachine must be alive. An id
    // without a string gives an empty result.
    HMODULE m = GetModuleHandleW(WSTR("VKWPSE00.DLL"));
    WCHAR text[260];
    int n = LoadStringW(m, id, text, 260);
    return std::u16string(text, text + (n > 0 ? n : 0));
}

// A simulated machine for the parallel-port sheet: the hardware description (parallel
// controllers, the PnP BIOS, the resource map), the product key with its LPT%u_* and CHG%u_*
// values, and the English language library in the system folder.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <winapi_sim.h>
#include <winapi_sim_hardware.h>

#include "lpt_sheet.h"

// A PnP BIOS node of a parallel port: the allocated block (IRQ, DMA and I/O items as given),
// then empty possible and compatible blocks.
winapi_sim::PnpNode ParallelNode(WORD base, WORD irqMask, BYTE dmaMask, bool ecp = true);

// A value of the product key (created when missing).
void PutProductValue(const std::u16string &name, DWORD value);
// LPT2 at 0x278, which the PnP BIOS does not describe (it names a port at 0x378 only), with
// IRQ 7, DMA 3 and DMA used both in use (LPT2_*) and pending (CHG2_*), and an empty resource map.
void PutPlainLpt2();

class LptMachine {
  public:
    LptMachine();
    ~LptMachine();

    void Controller(int adapter, const std::u16string &index, DWORD base);
    void PnpBios(const std::vector<winapi_sim::PnpNode> &nodes);
    // Another device's raw resource list under HARDWARE\RESOURCEMAP\<key>; irq or dma -1: none.
    void Claim(const std::u16string &key, const std::u16string &value, int irq, int dma);

    void Put(const std::u16string &name, DWORD value);
    void PutTyped(const std::u16string &name, DWORD type, const std::vector<BYTE> &data);
    std::optional<DWORD> Get(const std::u16string &name);
    // The in-use values of one port (LPT%u_*).
    void InUse(int port, int ioAddr, int irq, int dma, DWORD dmaOn, DWORD flags = 0);
    // Every CHG%u_* value of the product key, as "CHG2_IRQ=7" lines in port and field order.
    std::vector<std::string> PendingValues();

    // A sheet state with the language library (or another), as one of the two programs makes it.
    LptSettingsState *State(const LptSheetVariant *variant = &kMonitorSheet, HMODULE library = nullptr);
    // A language library with the sheet's dialogs but none of its texts.
    HMODULE DialogsOnlyLibrary();

    HMODULE language = nullptr;

  private:
    winapi_sim::ScopedRoot root_;
    std::vector<LptSettingsState *> states_;
    HMODULE dialogsOnly_ = nullptr;
};

// The English texts the pages show.
std::u16string Text(UINT id);

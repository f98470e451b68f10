// A small driver for testing the kernel stand-in itself: one device above a simulated USB printer,
// published under a device interface, whose request handlers a test sets. It does whatever the test
// says, mistakes included, so that the stand-in's checks can be seen to catch them.
#pragma once

#include "ntkernel_sim.h"

#include <usbdi.h>

#include <functional>
#include <string>
#include <vector>

class ProbeDriver {
  public:
    explicit ProbeDriver(ULONG characteristics = 0);
    ~ProbeDriver();
    ProbeDriver(const ProbeDriver &) = delete;
    ProbeDriver &operator=(const ProbeDriver &) = delete;

    ntsim::UsbPrinter printer;
    PDEVICE_OBJECT device = nullptr;
    std::u16string link;
    // Handler per major function; unset ones complete the request with STATUS_SUCCESS.
    std::function<NTSTATUS(PIRP)> handler[IRP_MJ_MAXIMUM_FUNCTION + 1];

    // Submits a URB to the USB stack below and waits for it (PASSIVE_LEVEL).
    NTSTATUS submit(PURB urb);
    // Selects the printer's configuration and returns the pipes it got.
    std::vector<USBD_PIPE_INFORMATION> configure();
    // Takes the device out of the stack and deletes it.
    void remove();

    static NTSTATUS complete(PIRP irp, NTSTATUS status, ULONG_PTR information = 0);

  private:
    PDRIVER_OBJECT driver_ = nullptr;
};

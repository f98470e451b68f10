#include "security_descriptor.h"

#include <atomic>
#include <cstring>
#include <regex>

#include <sddl.h>
#include <winapi_sim_devices.h>

#include "text.h"

namespace {

constexpr uint32_t kMagic = 0x53445351; // "QSDS"
std::atomic<bool> failDescriptors{false};

struct Descriptor {
    uint32_t magic;
    char text[1];
};

} // namespace

namespace winapi_internal {

std::string DescriptorText(PVOID descriptor) {
    const Descriptor *d = static_cast<const Descriptor *>(descriptor);
    if (d == nullptr || d->magic != kMagic)
        return "";
    return d->text;
}

} // namespace winapi_internal

namespace winapi_sim {
void FailSecurityDescriptors(bool fail) {
    failDescriptors = fail;
}
} // namespace winapi_sim

extern "C" BOOL WINAPI ConvertStringSecurityDescriptorToSecurityDescriptorW(LPCWSTR text, DWORD revision,
                                                                            PSECURITY_DESCRIPTOR *out,
                                                                            ULONG *size) {
    if (failDescriptors) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    if (text == nullptr || out == nullptr || revision != SDDL_REVISION_1) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string sddl = winapi_internal::Utf8FromWide(winapi_internal::View(text));
    static const std::regex form("D:(\\(A;;0x[0-9A-Fa-f]+;;;(SY|BA|WD|AU)\\))*");
    if (!std::regex_match(sddl, form)) {
        SetLastError(1336); // ERROR_INVALID_ACL
        return FALSE;
    }
    size_t bytes = sizeof(uint32_t) + sddl.size() + 1;
    Descriptor *d = static_cast<Descriptor *>(LocalAlloc(LPTR, bytes));
    if (d == nullptr)
        return FALSE;
    d->magic = kMagic;
    std::memcpy(d->text, sddl.c_str(), sddl.size() + 1);
    *out = d;
    if (size)
        *size = (ULONG)bytes;
    return TRUE;
}

// Reading and changing the security of a kernel object through a handle.
#include "object_security.h"

#include <cstring>

#include "accounts.h"

using namespace winapi_internal;

namespace {

// Both calls turn the handle into a SecuredObject, compare the rights it was opened with to those
// the request needs, and only then touch the security. Reading packs the requested parts into one
// self-relative block; writing changes a copy of the current security and stores it whole. An
// object of another kind gives ERROR_NOT_SUPPORTED, and the shared pointer keeps the object alive
// for the length of the call.
std::shared_ptr<SecuredObject> FindSecured(HANDLE handle) {
    std::shared_ptr<KernelObject> object = FindHandle(handle);
    if (!object)
        return nullptr;
    auto secured = std::dynamic_pointer_cast<SecuredObject>(object);
    if (!secured)
        SetLastError(ERROR_NOT_SUPPORTED);
    return secured;
}

} // namespace

extern "C" BOOL WINAPI GetKernelObjectSecurity(HANDLE handle, SECURITY_INFORMATION what,
                                               PSECURITY_DESCRIPTOR out, DWORD size, LPDWORD needed) {
    std::shared_ptr<SecuredObject> object = FindSecured(handle);
    if (!object)
        return FALSE;
    if (needed == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!(object->GrantedAccess() & READ_CONTROL)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // The size is reported before the buffer is checked, so a first call with a null buffer fails
    // with ERROR_INSUFFICIENT_BUFFER but tells the caller how much to allocate.
    std::vector<BYTE> descriptor = SelfRelativeDescriptor(object->ReadSecurity(), what);
    *needed = (DWORD)descriptor.size();
    if (out == nullptr || size < descriptor.size()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(out, descriptor.data(), descriptor.size());
    return TRUE;
}

extern "C" BOOL WINAPI SetKernelObjectSecurity(HANDLE handle, SECURITY_INFORMATION what,
                                               PSECURITY_DESCRIPTOR descriptor) {
    std::shared_ptr<SecuredObject> object = FindSecured(handle);
    if (!object)
        return FALSE;
    ACCESS_MASK needed = ((what & DACL_SECURITY_INFORMATION) ? WRITE_DAC : 0) |
                         ((what & OWNER_SECURITY_INFORMATION) ? WRITE_OWNER : 0);
    // Every needed bit must be granted: changing owner and DACL together through a handle with
    // WRITE_DAC alone is refused.
    if ((object->GrantedAccess() & needed) != needed) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    DescriptorParts parts;
    if (!ReadDescriptor(descriptor, &parts))
        return FALSE;
    // Parts not named in what keep their present values, and a refused owner returns before
    // anything is stored.
    Security security = object->ReadSecurity();
    if (what & OWNER_SECURITY_INFORMATION) {
        if (!parts.owner || !MayOwn(CallerIdentity(), *parts.owner)) {
            SetLastError(ERROR_INVALID_OWNER);
            return FALSE;
        }
        security.owner = *parts.owner;
    }
    if (what & DACL_SECURITY_INFORMATION) {
        // A descriptor without a DACL leaves the object open to everyone, as a null DACL does.
        security.nullDacl = !parts.daclPresent || parts.nullDacl;
        security.dacl.clear();
        for (Ace ace : parts.dacl) {
            // Generic bits are replaced by this object's own rights before the entry is stored.
            ace.mask = MapGenericBits(ace.mask, object->Mapping());
            security.dacl.push_back(ace);
        }
    }
    object->WriteSecurity(security);
    return TRUE;
}

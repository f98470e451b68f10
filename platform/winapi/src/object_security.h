// Kernel objects that carry a security descriptor (named semaphores; services later) implement
// SecuredObject, so that GetKernelObjectSecurity and SetKernelObjectSecurity serve them all.
#pragma once

#include "handle_table.h"
#include "security_model.h"

namespace winapi_internal {

class SecuredObject {
  public:
    virtual ~SecuredObject() = default;
    // The rights this handle was opened with, generic bits mapped.
    virtual ACCESS_MASK GrantedAccess() const = 0;
    virtual const GenericMapping &Mapping() const = 0;
    virtual Security ReadSecurity() = 0;
    virtual void WriteSecurity(const Security &security) = 0;
};

} // namespace winapi_internal

// The accounts of the simulated machine and who the calling thread acts as.
#pragma once

#include <optional>

#include <winapi_sim_security.h>

#include "handle_table.h"
#include "security_model.h"

namespace winapi_internal {

const Identity &IdentityOf(winapi_sim::Account account);
// Who the calling thread acts as: the account it impersonates, else its process's account.
winapi_sim::Account CallerAccount();
const Identity &CallerIdentity();

// The account the calling thread impersonates, if any.
std::optional<winapi_sim::Account> ThreadImpersonation();
void SetThreadImpersonation(std::optional<winapi_sim::Account> account);

// An access token: a process's primary token, or the one a thread impersonates with.
struct TokenObject : KernelObject {
    std::optional<winapi_sim::Account> account; // empty: a token that ends impersonation
};

} // namespace winapi_internal

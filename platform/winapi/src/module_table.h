// The modules this process has loaded through LoadLibrary. An HMODULE is the address of its
// record here.
//
// A module built by this project (cmake: qvx_add_module) carries two descriptors that stand in
// for the PE export and resource directories:
//   qvx_module_exports    triples of strings (ordinal, export name, symbol), ended by a null
//   qvx_module_resources  begin and end of the module's compiled .res image (both null if none)
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <windows.h>

#include "res_file.h"

namespace winapi_internal {

struct Module {
    void *dl = nullptr;
    std::string hostPath;
    int references = 0;
    bool mainProgram = false; // never unloaded
    const char *const *exports = nullptr;
    const uint8_t *resBegin = nullptr;
    const uint8_t *resEnd = nullptr;
    std::once_flag resourcesOnce;
    std::optional<std::vector<ResEntry>> resources;
};

// The record behind a handle (null: the program itself), or null (and ERROR_INVALID_HANDLE
// set) for an unknown handle. The record stays valid while the module is loaded.
Module *FindModule(HMODULE handle);

} // namespace winapi_internal

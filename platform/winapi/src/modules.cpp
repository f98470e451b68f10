// LoadLibrary over dlopen. A DLL name is looked for where Windows would find the package's
// files: given a path, at that path on the simulated drive; given a bare name, in the system
// folder, then the Windows folder, then among the modules this project built (they stand in
// for the files beside the program).
#include <windows.h>

#include <dlfcn.h>
#include <link.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <vector>

#include "module_table.h"
#include "sim_paths.h"
#include "text.h"

#ifndef QVX_BUILT_MODULE_DIR
#error "QVX_BUILT_MODULE_DIR names the folder of the modules built by this project"
#endif

namespace fs = std::filesystem;
using namespace winapi_internal;

namespace {

std::recursive_mutex modulesLock;
std::vector<std::unique_ptr<Module>> modules;

typedef BOOL(WINAPI *DllEntry)(HINSTANCE, DWORD, LPVOID);

std::optional<fs::path> FindEntryNoCase(const fs::path &folder, std::u16string_view name) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (EqualNoCase(WideFromUtf8(it->path().filename().string()), name) && it->is_regular_file(ec)) {
            return it->path();
        }
    }
    return std::nullopt;
}

std::optional<fs::path> LocateModule(std::u16string name) {
    bool hasPath = name.find_first_of(u"\\/:") != std::u16string::npos;
    size_t lastPart = name.find_last_of(u"\\/:");
    std::u16string file = hasPath ? name.substr(lastPart + 1) : name;
    if (file.empty()) {
        return std::nullopt;
    }
    // Windows adds ".DLL" to a name without an extension; a trailing dot means "no extension".
    if (file.back() == u'.') {
        name.pop_back();
        file.pop_back();
    } else if (file.find(u'.') == std::u16string::npos) {
        name += u".DLL";
        file += u".DLL";
    }
    std::error_code ec;
    if (hasPath) {
        auto mapped = MapWindowsPath(name);
        if (mapped && fs::is_regular_file(mapped->path, ec)) {
            return mapped->path;
        }
        return std::nullopt;
    }
    for (std::u16string_view folder : {kSystemDirectory, kWindowsDirectory}) {
        auto mapped = MapWindowsPath(std::u16string(folder));
        if (mapped) {
            if (auto found = FindEntryNoCase(mapped->path, file)) {
                return found;
            }
        }
    }
    return FindEntryNoCase(QVX_BUILT_MODULE_DIR, file);
}

// A symbol that the module itself defines (dlsym on a handle also searches the libraries the
// module depends on, whose descriptors must not be taken for the module's own).
void *OwnSymbol(void *dl, const char *name) {
    void *sym = dlsym(dl, name);
    if (!sym) {
        return nullptr;
    }
    struct link_map *map = nullptr;
    Dl_info info;
    if (dlinfo(dl, RTLD_DI_LINKMAP, &map) != 0 || !map || !dladdr(sym, &info) || !info.dli_fname ||
        std::strcmp(info.dli_fname, map->l_name) != 0) {
        return nullptr;
    }
    return sym;
}

bool LooksLikeElf(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    char magic[4] = {};
    in.read(magic, 4);
    return in && std::memcmp(magic,
                             "\x7f"
                             "ELF",
                             4) == 0;
}

struct AddressInProgram {
    uintptr_t address;
    bool inside = false;
};

// Whether an address lies in the program's own image (the first object the loader lists).
bool InMainProgram(const void *address) {
    AddressInProgram query{reinterpret_cast<uintptr_t>(address)};
    dl_iterate_phdr(
        [](struct dl_phdr_info *info, size_t, void *data) -> int {
            auto *q = static_cast<AddressInProgram *>(data);
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                const auto &ph = info->dlpi_phdr[i];
                uintptr_t start = info->dlpi_addr + ph.p_vaddr;
                if (ph.p_type == PT_LOAD && q->address >= start && q->address < start + ph.p_memsz) {
                    q->inside = true;
                }
            }
            return 1; // only the first object: the program
        },
        &query);
    return query.inside;
}

// The record of the program itself, made on first use. Its resources are those a program built
// with qvx_add_resources exports from its image.
Module *MainProgram() {
    for (auto &m : modules) {
        if (m->mainProgram) {
            return m.get();
        }
    }
    auto module = std::make_unique<Module>();
    module->dl = dlopen(nullptr, RTLD_NOW);
    std::error_code ec;
    module->hostPath = fs::read_symlink("/proc/self/exe", ec).string();
    module->references = 1;
    module->mainProgram = true;
    auto res = static_cast<const uint8_t *const *>(dlsym(module->dl, "qvx_module_resources"));
    if (res && InMainProgram(res)) {
        module->resBegin = res[0];
        module->resEnd = res[1];
    }
    modules.push_back(std::move(module));
    return modules.back().get();
}

void Unload(std::unique_ptr<Module> module) {
    if (auto entry = reinterpret_cast<DllEntry>(OwnSymbol(module->dl, "DllMain"))) {
        entry(reinterpret_cast<HMODULE>(module.get()), DLL_PROCESS_DETACH, nullptr);
    }
    dlclose(module->dl);
}

} // namespace

namespace winapi_internal {

Module *FindModule(HMODULE handle) {
    std::lock_guard<std::recursive_mutex> guard(modulesLock);
    if (!handle) {
        return MainProgram();
    }
    for (auto &m : modules) {
        if (reinterpret_cast<HMODULE>(m.get()) == handle) {
            return m.get();
        }
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
}

} // namespace winapi_internal

extern "C" HMODULE WINAPI LoadLibraryW(LPCWSTR lpLibFileName) {
    if (!lpLibFileName || !*lpLibFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto path = LocateModule(std::u16string(View(lpLibFileName)));
    if (!path) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    std::lock_guard<std::recursive_mutex> guard(modulesLock);
    void *dl = dlopen(path->c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!dl) {
        if (LooksLikeElf(*path)) {
            // A module of ours that does not load is a build fault worth seeing.
            std::fprintf(stderr, "LoadLibrary %s: %s\n", path->c_str(), dlerror());
        }
        SetLastError(ERROR_BAD_EXE_FORMAT);
        return nullptr;
    }
    for (auto &m : modules) {
        if (m->dl == dl) {
            dlclose(dl); // the record holds one reference of the loader
            ++m->references;
            return reinterpret_cast<HMODULE>(m.get());
        }
    }
    auto module = std::make_unique<Module>();
    module->dl = dl;
    module->hostPath = path->string();
    module->references = 1;
    module->exports = static_cast<const char *const *>(OwnSymbol(dl, "qvx_module_exports"));
    if (auto res = static_cast<const uint8_t *const *>(OwnSymbol(dl, "qvx_module_resources"))) {
        module->resBegin = res[0];
        module->resEnd = res[1];
    }
    HMODULE handle = reinterpret_cast<HMODULE>(module.get());
    modules.push_back(std::move(module));
    if (auto entry = reinterpret_cast<DllEntry>(OwnSymbol(dl, "DllMain"))) {
        if (!entry(handle, DLL_PROCESS_ATTACH, nullptr)) {
            auto failed = std::move(modules.back());
            modules.pop_back();
            Unload(std::move(failed));
            SetLastError(ERROR_DLL_INIT_FAILED);
            return nullptr;
        }
    }
    return handle;
}

extern "C" HMODULE WINAPI LoadLibraryA(LPCSTR lpLibFileName) {
    if (!lpLibFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::u16string wide = WideFromAnsi(lpLibFileName);
    return LoadLibraryW(wide.c_str());
}

extern "C" HMODULE WINAPI GetModuleHandleW(LPCWSTR lpModuleName) {
    std::lock_guard<std::recursive_mutex> guard(modulesLock);
    if (!lpModuleName) {
        return reinterpret_cast<HMODULE>(MainProgram());
    }
    // A loaded module by its file name; ".DLL" when the name has no extension.
    std::u16string name(View(lpModuleName));
    size_t cut = name.find_last_of(u"\\/:");
    if (cut != std::u16string::npos) {
        name = name.substr(cut + 1);
    }
    if (!name.empty() && name.back() == u'.') {
        name.pop_back();
    } else if (name.find(u'.') == std::u16string::npos) {
        name += u".DLL";
    }
    for (auto &m : modules) {
        if (!m->mainProgram && EqualNoCase(WideFromUtf8(fs::path(m->hostPath).filename().string()), name)) {
            return reinterpret_cast<HMODULE>(m.get());
        }
    }
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

extern "C" BOOL WINAPI FreeLibrary(HMODULE hLibModule) {
    std::lock_guard<std::recursive_mutex> guard(modulesLock);
    for (auto it = modules.begin(); it != modules.end(); ++it) {
        if (reinterpret_cast<HMODULE>(it->get()) == hLibModule) {
            if (!(*it)->mainProgram && --(*it)->references == 0) {
                auto module = std::move(*it);
                modules.erase(it);
                Unload(std::move(module));
            }
            return TRUE;
        }
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
}

extern "C" FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName) {
    std::lock_guard<std::recursive_mutex> guard(modulesLock);
    Module *module = FindModule(hModule);
    if (!module) {
        return nullptr;
    }
    if (!lpProcName) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    bool byOrdinal = (reinterpret_cast<ULONG_PTR>(lpProcName) >> 16) == 0;
    const char *symbol = nullptr;
    if (module->exports) {
        for (const char *const *e = module->exports; e[0]; e += 3) {
            bool hit = byOrdinal ? std::strtoul(e[0], nullptr, 10) == reinterpret_cast<ULONG_PTR>(lpProcName)
                                 : (*e[1] && std::strcmp(e[1], lpProcName) == 0);
            if (hit) {
                symbol = e[2];
                break;
            }
        }
    } else if (!byOrdinal) {
        // A module without an export list exports its visible symbols under their own names.
        symbol = lpProcName;
    }
    void *address = symbol ? OwnSymbol(module->dl, symbol) : nullptr;
    if (!address) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(address);
}

extern "C" BOOL WINAPI DisableThreadLibraryCalls(HMODULE hLibModule) {
    std::lock_guard<std::recursive_mutex> guard(modulesLock);
    Module *module = hLibModule ? FindModule(hLibModule) : nullptr;
    if (!module || module->mainProgram) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

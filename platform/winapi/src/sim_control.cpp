// The control API of the simulated machine (winapi_sim.h).
#include <winapi_sim.h>
#include <winapi_sim_faults.h>
#include <winapi_sim_security.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "machine_settings.h"
#include "sim_paths.h"
#include "text.h"

namespace fs = std::filesystem;

namespace winapi_sim {

// Sets up and tears down the folder tree behind a simulated machine, and places files, modules and
// language settings in it. The environment variable kRootVariable carries the current root:
// MakeFreshRoot points it at a new temporary folder, and ScopedRoot puts the earlier value back
// when it ends. PutFile and InstallModule turn Windows paths into host paths through HostPath, and
// throw when it returns an empty path.
fs::path Root() {
    return winapi_internal::RootFolder();
}

fs::path MakeFreshRoot() {
    std::error_code ec;
    fs::path base = fs::temp_directory_path(ec);
    if (ec) {
        base = "/tmp";
    }
    std::string pattern = (base / "qvx-winapi-XXXXXX").string();
    // mkdtemp overwrites the X characters in place, so it needs a writable, null-terminated
    // buffer.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back(0);
    if (!mkdtemp(buf.data())) {
        throw std::runtime_error("cannot create a simulated machine root under " + base.string());
    }
    fs::path root(buf.data());
    // Set before HostPath is called, which takes no root argument and has to map into the new
    // folder.
    setenv(kRootVariable, root.c_str(), 1);
    fs::create_directories(HostPath(std::u16string(winapi_internal::kSystemDirectory)));
    fs::create_directories(root / "registry");
    fs::create_directories(root / "machine");
    return root;
}

ScopedRoot::ScopedRoot() {
    // The old value is copied before MakeFreshRoot replaces the variable, as setenv may invalidate
    // the pointer from getenv.
    if (const char *old = std::getenv(kRootVariable)) {
        previous_ = old;
        hadPrevious_ = true;
    }
    path_ = MakeFreshRoot();
    ResetAccounts();
    // A fresh machine has no faults waiting and counts from zero.
    ResetRegistryCalls();
    ResetProfileCalls();
    ResetGlobalMemory();
}

ScopedRoot::~ScopedRoot() {
    ResetAccounts();
    std::error_code ec;
    // The error_code form keeps the destructor from throwing. Symbolic links are removed without
    // being followed, so the modules InstallModule linked survive.
    fs::remove_all(path_, ec);
    if (hadPrevious_) {
        setenv(kRootVariable, previous_.c_str(), 1);
    } else {
        unsetenv(kRootVariable);
    }
}

fs::path HostPath(const std::u16string &windowsPath) {
    auto mapped = winapi_internal::MapWindowsPath(windowsPath);
    return mapped ? mapped->path : fs::path();
}

fs::path PutFile(const std::u16string &windowsPath, const std::string &content) {
    fs::path host = HostPath(windowsPath);
    if (host.empty()) {
        throw std::invalid_argument("not a path on drive C:: " + winapi_internal::Utf8FromWide(windowsPath));
    }
    fs::create_directories(host.parent_path());
    std::ofstream out(host, std::ios::binary | std::ios::trunc);
    out << content;
    return host;
}

void InstallModule(const std::u16string &windowsPath, const fs::path &builtModule) {
    fs::path host = HostPath(windowsPath);
    if (host.empty()) {
        throw std::invalid_argument("not a path on drive C:: " + winapi_internal::Utf8FromWide(windowsPath));
    }
    fs::create_directories(host.parent_path());
    // create_symlink fails on an existing name, so an earlier module has to go first.
    fs::remove(host);
    // A relative target would be resolved from the link's own folder, hence the absolute path.
    fs::create_symlink(fs::absolute(builtModule), host);
}

namespace {
void SetLang(const char *name, LANGID id) {
    char text[8];
    // Four hex digits with leading zeros: 0x0409 is stored as "0409".
    std::snprintf(text, sizeof(text), "%04x", static_cast<unsigned>(id));
    if (!winapi_internal::WriteMachineSetting(name, text)) {
        throw std::runtime_error(std::string("cannot write the machine setting ") + name);
    }
}
} // namespace

void SetUserDefaultLangID(LANGID id) {
    SetLang("user_langid", id);
}

void SetSystemDefaultLangID(LANGID id) {
    SetLang("system_langid", id);
}

} // namespace winapi_sim

// The Windows folder belongs to the system: SYSTEM and administrators may change what is in it,
// everyone may read it. The rest of drive C: is open to everyone, as a fresh NT 4.0 drive is.
// Owners are kept beside the drive, in <root>/owners, one small file per owned file or folder.
#include "file_security.h"

#include <fstream>
#include <iterator>

#include <windows.h>
#include <winapi_sim_security.h>

#include "accounts.h"
#include "sim_paths.h"
#include "text.h"

namespace fs = std::filesystem;

namespace winapi_internal {

namespace {

bool InWindowsFolder(std::u16string_view windowsPath) {
    std::optional<std::vector<std::u16string>> parts = WindowsPathParts(windowsPath);
    std::optional<std::vector<std::u16string>> windows = WindowsPathParts(kWindowsDirectory);
    if (!parts || parts->size() < windows->size())
        return false;
    for (size_t i = 0; i < windows->size(); i++) {
        if (!EqualNoCase((*parts)[i], (*windows)[i]))
            return false;
    }
    return true;
}

// <root>/owners/<the host path below drive_c>#owner
fs::path OwnerRecord(const fs::path &host) {
    fs::path relative = host.lexically_relative(DriveCFolder());
    if (relative.empty() || *relative.begin() == "..")
        return {};
    fs::path record = RootFolder() / "owners" / relative;
    record += "#owner";
    return record;
}

} // namespace

bool MayChangeFile(std::u16string_view windowsPath) {
    if (InWindowsFolder(windowsPath) && !CallerIdentity().IsAdministrator()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    return true;
}

void RecordFileOwner(const fs::path &host) {
    fs::path record = OwnerRecord(host);
    if (record.empty())
        return;
    std::error_code ec;
    fs::create_directories(record.parent_path(), ec);
    std::ofstream out(record, std::ios::trunc);
    out << SidText(CallerIdentity().defaultOwner);
}

void ForgetFileOwner(const fs::path &host) {
    fs::path record = OwnerRecord(host);
    std::error_code ec;
    if (!record.empty())
        fs::remove(record, ec);
}

void MoveFileOwner(const fs::path &from, const fs::path &to) {
    fs::path source = OwnerRecord(from), target = OwnerRecord(to);
    if (target.empty())
        return;
    std::error_code ec;
    fs::remove(target, ec);
    if (source.empty() || !fs::exists(source, ec))
        return;
    fs::create_directories(target.parent_path(), ec);
    fs::rename(source, target, ec);
}

} // namespace winapi_internal

namespace winapi_sim {

std::string FileOwner(const std::u16string &windowsPath) {
    std::optional<winapi_internal::HostPathResult> host = winapi_internal::MapWindowsPath(windowsPath);
    if (!host)
        return "";
    std::ifstream in(winapi_internal::OwnerRecord(host->path));
    std::string owner((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return owner.empty() ? "BA" : owner;
}

} // namespace winapi_sim

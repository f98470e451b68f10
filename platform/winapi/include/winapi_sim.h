// Control of the simulated machine behind the Windows layer, for tests and tools.
//
// The whole machine lives under one folder named by the environment variable QVX_WINAPI_ROOT:
//   drive_c/    what the programs see as C:\ (the Windows folder is C:\WINNT, the system
//               folder C:\WINNT\system32)
//   registry/   the simulated registry
//   machine/    settings of the machine itself (default languages, ...)
// Programs started as separate processes with the same QVX_WINAPI_ROOT share one machine.
#pragma once

#include <filesystem>
#include <string>

#include <windows.h>

namespace winapi_sim {

inline constexpr const char *kRootVariable = "QVX_WINAPI_ROOT";

// The root folder in force (QVX_WINAPI_ROOT, or ~/.qvx-winapi when it is not set).
std::filesystem::path Root();

// Creates an empty machine in a new temporary folder and points QVX_WINAPI_ROOT at it.
std::filesystem::path MakeFreshRoot();

// A fresh machine for the lifetime of the object (one per test); the folder is removed and the
// previous QVX_WINAPI_ROOT restored afterwards. Accounts start afresh too (winapi_sim_security.h):
// the process runs as the administrator until the test says otherwise.
class ScopedRoot {
  public:
    ScopedRoot();
    ~ScopedRoot();
    ScopedRoot(const ScopedRoot &) = delete;
    ScopedRoot &operator=(const ScopedRoot &) = delete;
    const std::filesystem::path &path() const { return path_; }

  private:
    std::filesystem::path path_;
    std::string previous_;
    bool hadPrevious_ = false;
};

// The host path that a Windows path ("C:\WINNT\system32\X.DLL") stands for. Existing folders
// and files are matched without regard to case, as Windows does. Empty when the path is not on
// drive C:.
std::filesystem::path HostPath(const std::u16string &windowsPath);

// Creates an empty file (and its folders) at a Windows path; returns its host path.
std::filesystem::path PutFile(const std::u16string &windowsPath, const std::string &content = {});

// Places a module built by this project at a Windows path, e.g. the system folder.
void InstallModule(const std::u16string &windowsPath, const std::filesystem::path &builtModule);

// Sets the languages that GetUserDefaultLangID and GetSystemDefaultLangID report (0x0409
// until set).
void SetUserDefaultLangID(LANGID id);
void SetSystemDefaultLangID(LANGID id);

} // namespace winapi_sim

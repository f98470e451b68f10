// How the spooler of the simulated machine loads a port monitor (winapi_sim::LoadPortMonitor).
#include <windows.h>
#include <winapi_sim_security.h>
#include <winapi_sim_spooler.h>

namespace {

// Looks up a monitor's library in the registry, loads it from the system folder and asks its entry
// point for the table of monitor functions. LoadPortMonitor takes these steps in order and stops
// at the first that fails, leaving the reason in the error field of its result. A failed result
// may still hold a library, so it too has to go to UnloadPortMonitor.
const std::u16string kMonitorsKey = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\";

typedef LPMONITOREX(WINAPI *InitializePrintMonitorProc)(LPWSTR pRegistryRoot);

// The monitor's Driver value: the file name of its library.
bool DriverFile(const std::u16string &key, std::u16string *file, DWORD *error) {
    HKEY h = nullptr;
    LSTATUS rc = RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_QUERY_VALUE, &h);
    if (rc != ERROR_SUCCESS) {
        *error = (DWORD)rc;
        return false;
    }
    WCHAR value[MAX_PATH] = {};
    // One WCHAR of the zeroed buffer is held back, so the text ends in a null even if the stored
    // value has none: at most 259 of the 260 characters are filled.
    DWORD type = 0, bytes = sizeof(value) - sizeof(WCHAR);
    rc = RegQueryValueExW(h, WSTR("Driver"), nullptr, &type, reinterpret_cast<LPBYTE>(value), &bytes);
    RegCloseKey(h);
    if (rc != ERROR_SUCCESS || type != REG_SZ || value[0] == 0) {
        *error = rc != ERROR_SUCCESS ? (DWORD)rc : (DWORD)ERROR_INVALID_DATA;
        return false;
    }
    *file = value;
    return true;
}

} // namespace

namespace winapi_sim {

LoadedMonitor LoadPortMonitor(const std::u16string &monitor) {
    // The spooler loads its monitors at its start, in its own identity.
    ActAs spooler(Account::System);
    LoadedMonitor loaded;
    std::u16string key = kMonitorsKey + monitor;
    std::u16string file;
    if (!DriverFile(key, &file, &loaded.error))
        return loaded;
    WCHAR system[MAX_PATH];
    UINT n = GetSystemDirectoryW(system, MAX_PATH);
    std::u16string path = std::u16string(system, n) + u"\\" + file;
    loaded.module = LoadLibraryW(path.c_str());
    if (loaded.module == nullptr) {
        loaded.error = GetLastError();
        return loaded;
    }
    auto initialize = reinterpret_cast<InitializePrintMonitorProc>(
        reinterpret_cast<void *>(GetProcAddress(loaded.module, "InitializePrintMonitor")));
    // From here on a failure returns with loaded.module set, and the library stays loaded until
    // the caller unloads it.
    if (initialize == nullptr) {
        loaded.error = GetLastError();
        return loaded;
    }
    // Cleared so that the code read after the call is not left over from an earlier step.
    SetLastError(0);
    LPMONITOREX table = initialize(key.data());
    loaded.error = GetLastError();
    if (table != nullptr && table->dwMonitorSize != sizeof(MONITOR)) {
        loaded.error = ERROR_INVALID_PRINT_MONITOR;
        table = nullptr;
    }
    loaded.table = table;
    return loaded;
}

// The reset drops the module handle, so a second call on the same record frees nothing.
void UnloadPortMonitor(LoadedMonitor &loaded) {
    ActAs spooler(Account::System);
    if (loaded.module != nullptr)
        FreeLibrary(loaded.module);
    loaded = LoadedMonitor{};
}

} // namespace winapi_sim

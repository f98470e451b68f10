/*
 * Sets up a simulated machine and the package's install folder, runs the package's programs there
 * as separate processes, and reads back what they did to registry and files. The usual order is
 * PrepareMachine, PutInstallFolder, then a runner, since a runner starts a program that must
 * already be in the folder. Windows paths go through winapi_sim to become host paths, so the
 * host's file functions can work on the simulated drive. A snapshot taken before a run and one
 * taken after it go to Differences, which turns them into readable lines. Installer reports reach
 * the caller through a pointer shared with the window procedure.
 */
#include "setup_machine.h"

#include <winapi_sim.h>
#include <winapi_sim_hardware.h>
#include <winapi_sim_user.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <sys/wait.h>

#include "lz_compress.h"
#include "printer_table_writer.h"
#include "setup_result.h"

namespace fs = std::filesystem;

namespace setup_testing {

namespace {

// The pointer belongs to the string passed in, so it must not be kept: with a temporary, as in
// W(path) on a plain literal, it lasts only until the end of the full call.
LPCWSTR W(const std::u16string &s) {
    return reinterpret_cast<LPCWSTR>(s.c_str());
}

std::vector<uint8_t> FileBytes(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    // Throwing here stops the preparation when a built module is missing, instead of putting an
    // empty file into the folder.
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void PutBytes(const std::u16string &windowsPath, const std::vector<uint8_t> &bytes) {
    winapi_sim::PutFile(windowsPath, std::string(bytes.begin(), bytes.end()));
}

std::u16string InFolder(const std::u16string &name) {
    return std::u16string(kInstallFolder) + u"\\" + name;
}

// Widens byte by byte, which is right only for ASCII; the program and file names used here keep to
// that.
std::u16string Wide(const std::string &ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

// The comparison is exact, including case, and is made with the name as it would be stored. A
// compressed monitor is therefore left out by "VKWPMX00.DL_", not by "VKWPMX00.DLL".
bool LeftOut(const PackageOptions &options, const std::u16string &name) {
    for (const std::u16string &n : options.leaveOut) {
        if (n == name)
            return true;
    }
    return false;
}

// A file of the package: plain, or compressed under its name with '_' last.
void PutPackageFile(const PackageOptions &options, std::u16string name, const std::vector<uint8_t> &bytes,
                    bool compress) {
    // The replaced letter is kept for the compressor before the name changes: "VKWPHE.HLP" gives
    // 'P' and is stored as "VKWPHE.HL_".
    if (compress) {
        char last = static_cast<char>(name.back());
        name.back() = u'_';
        if (!LeftOut(options, name))
            PutBytes(InFolder(name), lz_testing::CompressLz(bytes, last));
        return;
    }
    if (!LeftOut(options, name))
        PutBytes(InFolder(name), bytes);
}

// The programs do not pass through leaveOut, so they are in the folder whatever the options say.
// The copy may replace a file already at that path, and the owner's execute right is added because
// the shell has to start it.
void PutProgram(const char *name, const char *built) {
    fs::path host = winapi_sim::PutFile(InFolder(Wide(name)));
    fs::copy_file(built, host, fs::copy_options::overwrite_existing);
    fs::permissions(host, fs::perms::owner_all, fs::perm_options::add);
}

// Registry names ignore case, so snapshots are keyed by upper case; otherwise a key written again
// in another spelling would show as one removed and one added. Only a to z are folded.
std::u16string Folded(std::u16string text) {
    for (char16_t &c : text) {
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - u'a' + u'A');
    }
    return text;
}

void Walk(HKEY key, const std::u16string &path, RegistrySnapshot &out) {
    // Indexing creates the entry even when the key has no values, so an empty key still counts as
    // present in the snapshot.
    auto &values = out[Folded(path)];
    for (DWORD i = 0;; ++i) {
        WCHAR name[512];
        DWORD nameLength = 512, type = 0, size = 0;
        // The first call passes no data buffer and learns only the size; the second fetches the
        // data. The name length has to be set back to 512 in between, because the call overwrites
        // it with the length it found.
        if (RegEnumValueW(key, i, name, &nameLength, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
            break;
        std::vector<BYTE> data(size);
        nameLength = 512;
        RegEnumValueW(key, i, name, &nameLength, nullptr, &type, data.data(), &size);
        values[Folded(std::u16string(reinterpret_cast<const char16_t *>(name), nameLength))] = {type, data};
    }
    for (DWORD i = 0;; ++i) {
        WCHAR name[512];
        DWORD nameLength = 512;
        if (RegEnumKeyExW(key, i, name, &nameLength, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        std::u16string child(reinterpret_cast<const char16_t *>(name), nameLength);
        std::u16string childPath = path.empty() ? child : path + u"\\" + child;
        // The whole path is compared, so only the top-level HARDWARE key is skipped; a key of that
        // name deeper down is still walked.
        if (Folded(childPath) == u"HARDWARE")
            continue;
        HKEY sub;
        if (RegOpenKeyExW(key, name, 0, KEY_READ, &sub) == ERROR_SUCCESS) {
            Walk(sub, childPath, out);
            RegCloseKey(sub);
        }
    }
}

} // namespace

// Despite the name, a unit outside ASCII becomes '?', and a surrogate pair becomes two. That is
// enough for messages and difference lines.
std::string Utf8(const std::u16string &text) {
    std::string out;
    for (char16_t c : text)
        out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

void PrepareMachine(bool describeHardware) {
    if (describeHardware)
        winapi_sim::PutHardwareString(u"HARDWARE\\DESCRIPTION\\System", u"Identifier", u"AT/AT COMPATIBLE");
    PutString(u"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\Local Port", u"Driver", u"localmon.dll");
    // Creating a key also makes its missing parents and merely opens one that exists, so this does
    // no harm to what was set up before.
    for (const char16_t *path : {u"SOFTWARE", u"SYSTEM\\CurrentControlSet\\Services\\EventLog\\System"}) {
        HKEY key;
        if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, W(path), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr) == ERROR_SUCCESS)
            RegCloseKey(key);
    }
    // Making Drivers makes the system folder above it as well.
    fs::create_directories(winapi_sim::HostPath(std::u16string(kSystemFolder) + u"\\Drivers"));
}

FILETIME PackageTime() {
    return FILETIME{0x2F5C0000u, 0x01DA6BA4u}; // 1 March 2024
}

// Opens only an existing file and throws otherwise. The two null times leave creation and access
// time as they are.
void SetWriteTime(const std::u16string &path, FILETIME time) {
    HANDLE file = CreateFileW(W(path), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throw std::runtime_error("cannot open " + Utf8(path));
    SetFileTime(file, nullptr, nullptr, &time);
    CloseHandle(file);
}

// A file that cannot be opened gives a zero time rather than an exception, so compare with a known
// time such as PackageTime.
FILETIME WriteTime(const std::u16string &path) {
    FILETIME time = {0, 0};
    HANDLE file = CreateFileW(W(path), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        GetFileTime(file, nullptr, nullptr, &time);
        CloseHandle(file);
    }
    return time;
}

std::vector<uint8_t> GeneralTableFile() {
    return ScramblePrinterTable({{"EPSON", "TM-T88", 1}, {"Star", "TSP", 0}});
}

std::vector<uint8_t> ProductLineTableFile() {
    return ScramblePrinterTable({{"VORTA", "YV-80", 0}});
}

void PutInstallFolder(const PackageOptions &options) {
    std::error_code ec;
    // An earlier folder goes first, or a file now left out, or the plain twin of a file now
    // compressed, would remain from the previous call.
    fs::remove_all(winapi_sim::HostPath(kInstallFolder), ec);
    PutProgram("VKWPIX00.EXE", VKWPIX00_PATH);
    PutProgram("VKWPUX00.EXE", VKWPUX00_PATH);
    PutPackageFile(options, u"VKWPMX00.DLL", FileBytes(VKWPMX00_PATH), options.compressMonitor);
    PutPackageFile(options, u"VKWPLX00.DLL", FileBytes(VKWPLX00_PATH), false);
    PutPackageFile(options, u"VKWPEX00.EXE", FileBytes(VKWPEX00_PATH), false);
    PutPackageFile(options, u"VKWPSE00.DLL", FileBytes(VKWPSE00_PATH), false);
    std::string help = "VORTA YV Printer Port help";
    PutPackageFile(options, u"VKWPHE.HLP", std::vector<uint8_t>(help.begin(), help.end()),
                   options.compressHelp);
    PutPackageFile(options, u"VKWPDX00.SYS", FileBytes(VKWPDX00_FIXTURE_PATH), options.compressDriver);
    PutPackageFile(options, u"HALCOR01.SYS", GeneralTableFile(), false);
    PutPackageFile(options, u"VKWPTX00.SYS", ProductLineTableFile(), false);
    PutPackageFile(options, u"VKWPIX00.INI", std::vector<uint8_t>(options.ini.begin(), options.ini.end()),
                   false);
    // The times are set last because writing a file renews its time. Going through the folder
    // itself covers whatever the options put there.
    for (const auto &entry : fs::directory_iterator(winapi_sim::HostPath(kInstallFolder))) {
        std::u16string name = Wide(entry.path().filename().string());
        SetWriteTime(InFolder(name), PackageTime());
    }
}

// Blocks until the program ends. An exit status holds 0 to 255, so -1 cannot be mistaken for a
// program's own code.
int RunFromInstallFolder(const char *program, const std::string &arguments) {
    fs::path host = winapi_sim::HostPath(InFolder(Wide(program)));
    int status = std::system(("'" + host.string() + "' " + arguments).c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

namespace {

// The window procedure has no access to the caller's locals, so the running call leaves the
// address of its report list here. Null means that reports are ignored.
std::vector<std::pair<WPARAM, LPARAM>> *collected = nullptr;

LRESULT CALLBACK SetupProgramWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SETUP_RESULT && collected != nullptr)
        collected->push_back({wParam, lParam});
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

InstallerRun RunInstallerForWindow() {
    static bool registered = false;
    // A window class can be registered only once per process, hence the static flag; after a
    // failure it stays false and the next call tries again.
    if (!registered) {
        WNDCLASSW c = {};
        c.lpfnWndProc = SetupProgramWindow;
        c.lpszClassName = WSTR("QvxSetupProgram");
        registered = RegisterClassW(&c) != 0;
    }
    HWND window = CreateWindowExW(0, WSTR("QvxSetupProgram"), WSTR("Setup"), WS_OVERLAPPED, CW_USEDEFAULT, 0,
                                  400, 300, nullptr, nullptr, nullptr, nullptr);
    if (window == nullptr)
        throw std::runtime_error("the setup program's window cannot be made");
    InstallerRun run;
    collected = &run.reports;
    // The installer gets the window handle as a decimal number on its command line.
    run.exitCode = RunFromInstallFolder(
        "VKWPIX00.EXE", "/LANG:E /W32:" + std::to_string(reinterpret_cast<ULONG_PTR>(window)));
    MSG m;
    // This thread was blocked while the installer ran, so waiting messages are dispatched only
    // now. The list must still be set and the window still exist at this point; the pointer is
    // cleared afterwards because it refers to a local.
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&m);
    collected = nullptr;
    DestroyWindow(window);
    return run;
}

int RunUninstaller(const std::vector<int> &answers) {
    std::vector<winapi_sim::UserStep> steps;
    for (int answer : answers)
        steps.push_back(winapi_sim::AnswerMessageBox(answer));
    // The answers have to be laid down before the program starts, since it runs in another process
    // and nothing here can answer its boxes meanwhile.
    winapi_sim::ScriptProgramUser(steps);
    return RunFromInstallFolder("VKWPUX00.EXE");
}

RegistrySnapshot TakeRegistrySnapshot() {
    RegistrySnapshot out;
    // The empty path makes first-level keys start without a backslash, as in "SOFTWARE".
    Walk(HKEY_LOCAL_MACHINE, u"", out);
    return out;
}

// A key that is new or gone gives one line for itself and none for its values; its subkeys have
// entries, and so lines, of their own. A value counts as changed when its type or its data
// differs. Equal snapshots give an empty list.
std::vector<std::string> Differences(const RegistrySnapshot &before, const RegistrySnapshot &after) {
    std::vector<std::string> lines;
    for (const auto &key : after) {
        auto was = before.find(key.first);
        if (was == before.end()) {
            lines.push_back("+ " + Utf8(key.first));
            continue;
        }
        for (const auto &value : key.second) {
            auto old = was->second.find(value.first);
            if (old == was->second.end())
                lines.push_back("+ " + Utf8(key.first) + "\\" + Utf8(value.first));
            else if (old->second != value.second)
                lines.push_back("~ " + Utf8(key.first) + "\\" + Utf8(value.first));
        }
        for (const auto &value : was->second) {
            if (!key.second.count(value.first))
                lines.push_back("- " + Utf8(key.first) + "\\" + Utf8(value.first));
        }
    }
    for (const auto &key : before) {
        if (!after.count(key.first))
            lines.push_back("- " + Utf8(key.first));
    }
    return lines;
}

std::map<std::string, std::pair<uintmax_t, fs::file_time_type>> FileSnapshot() {
    std::map<std::string, std::pair<uintmax_t, fs::file_time_type>> files;
    fs::path drive = winapi_sim::Root() / "drive_c";
    for (const auto &entry : fs::recursive_directory_iterator(drive)) {
        if (entry.is_regular_file())
            files[entry.path().lexically_relative(drive).string()] = {entry.file_size(),
                                                                      entry.last_write_time()};
    }
    return files;
}

std::u16string ReadString(const std::u16string &key, const std::u16string &value) {
    WCHAR text[512];
    DWORD size = sizeof(text), type = 0;
    HKEY k;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, W(key), 0, KEY_QUERY_VALUE, &k) != ERROR_SUCCESS)
        return u"<no key>";
    LSTATUS status = RegQueryValueExW(k, W(value), nullptr, &type, reinterpret_cast<BYTE *>(text), &size);
    RegCloseKey(k);
    if (status != ERROR_SUCCESS)
        return u"<none>";
    std::u16string out(reinterpret_cast<const char16_t *>(text), size / 2);
    // The stored size counts the terminator: "localmon.dll" takes 26 bytes, thus 13 units, and
    // loses the last one here.
    while (!out.empty() && out.back() == 0)
        out.pop_back();
    return out;
}

bool ValueExists(const std::u16string &key, const std::u16string &value) {
    HKEY k;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, W(key), 0, KEY_QUERY_VALUE, &k) != ERROR_SUCCESS)
        return false;
    // With no buffer and no size the query only tells whether the value is there.
    bool found = RegQueryValueExW(k, W(value), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    RegCloseKey(k);
    return found;
}

bool KeyExists(const std::u16string &key) {
    HKEY k;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, W(key), 0, KEY_QUERY_VALUE, &k) != ERROR_SUCCESS)
        return false;
    RegCloseKey(k);
    return true;
}

void PutString(const std::u16string &key, const std::u16string &value, const std::u16string &text) {
    HKEY k;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, W(key), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr) !=
        ERROR_SUCCESS)
        throw std::runtime_error("cannot make " + Utf8(key));
    // The size is in bytes and includes the terminator: 12 characters give (12 + 1) * 2 = 26.
    RegSetValueExW(k, W(value), 0, REG_SZ, reinterpret_cast<const BYTE *>(text.c_str()),
                   static_cast<DWORD>((text.size() + 1) * 2));
    RegCloseKey(k);
}

// Asks for the size first, then for the data. A missing key, a missing value and a value without
// data all give an empty vector; ValueExists tells them apart.
std::vector<BYTE> ReadBinary(const std::u16string &key, const std::u16string &value) {
    HKEY k;
    std::vector<BYTE> data;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, W(key), 0, KEY_QUERY_VALUE, &k) != ERROR_SUCCESS)
        return data;
    DWORD size = 0;
    if (RegQueryValueExW(k, W(value), nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS) {
        data.resize(size);
        RegQueryValueExW(k, W(value), nullptr, nullptr, data.data(), &size);
    }
    RegCloseKey(k);
    return data;
}

DWORD ReadDword(const std::u16string &key, const std::u16string &value, DWORD missing) {
    std::vector<BYTE> data = ReadBinary(key, value);
    // Anything but exactly four bytes counts as missing. The lowest byte comes first: 01 02 00 00
    // gives 0x0201, or 513. The top byte is widened to DWORD before the shift so that it cannot
    // run into the sign bit.
    if (data.size() != 4)
        return missing;
    return static_cast<DWORD>(data[0] | (data[1] << 8) | (data[2] << 16) |
                              (static_cast<DWORD>(data[3]) << 24));
}

// A missing file reads as an empty string, so use Exists where the difference matters.
std::string Read(const std::u16string &path) {
    std::ifstream in(winapi_sim::HostPath(path), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool Exists(const std::u16string &path) {
    std::error_code ec;
    return fs::exists(winapi_sim::HostPath(path), ec);
}

} // namespace setup_testing

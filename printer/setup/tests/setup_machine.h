// A simulated NT 4.0 machine ready for the package, an install folder as a setup program leaves
// it (C:\VKSETUP), and the installer and uninstaller run as programs of their own against it.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <windows.h>

namespace setup_testing {

inline constexpr char16_t kInstallFolder[] = u"C:\\VKSETUP";
inline constexpr char16_t kSystemFolder[] = u"C:\\WINNT\\system32";

// The machine before any package: an AT machine's hardware description, the spooler's
// "Local Port" monitor with its own driver (localmon.dll), the event log's System key, the
// system folder with its Drivers folder. Without describeHardware the machine has no hardware
// description at all.
void PrepareMachine(bool describeHardware = true);

// What the install folder holds (every file of the package by default).
struct PackageOptions {
    bool compressMonitor = false;         // VKWPMX00.DL_ in place of VKWPMX00.DLL
    bool compressHelp = false;            // VKWPHE.HL_ in place of VKWPHE.HLP
    bool compressDriver = false;          // VKWPDX00.SY_ in place of VKWPDX00.SYS
    std::vector<std::u16string> leaveOut; // names not to put there
    std::string ini = "[IX00]\r\nPortAllocTOut=-1\r\nGetPrtIDTime=1\r\n";
};
// Writes the install folder: the programs, the package's modules as this build made them, the
// help file, the printer tables HALCOR01.SYS and VKWPTX00.SYS, VKWPIX00.INI, the driver's
// stand-in. Every file gets one fixed last-write time (FILETIME of 1 March 2024).
void PutInstallFolder(const PackageOptions &options = {});
// The last-write time the install folder's files get.
FILETIME PackageTime();
// Sets a file's last-write time.
void SetWriteTime(const std::u16string &path, FILETIME time);
FILETIME WriteTime(const std::u16string &path);

// The printer tables the install folder carries, as the monitor reads them.
std::vector<uint8_t> GeneralTableFile();
std::vector<uint8_t> ProductLineTableFile();

// Runs a program of the install folder (VKWPIX00.EXE, VKWPUX00.EXE) as a process of its own with
// these arguments; its exit code (-1 when it did not end normally).
int RunFromInstallFolder(const char *program, const std::string &arguments = "");

// The installer run by a setup program: a window of this process is named on the command line
// and the installer's reports to it are collected.
struct InstallerRun {
    int exitCode = -1;
    std::vector<std::pair<WPARAM, LPARAM>> reports; // WM_SETUP_RESULT: status, step
};
InstallerRun RunInstallerForWindow();

// The uninstaller run with the user's answers (message boxes, in order); its exit code.
int RunUninstaller(const std::vector<int> &answers);

// Everything under HKEY_LOCAL_MACHINE but HARDWARE: key path (upper case) -> value name (upper
// case) -> type and data.
using RegistrySnapshot =
    std::map<std::u16string, std::map<std::u16string, std::pair<DWORD, std::vector<BYTE>>>>;
RegistrySnapshot TakeRegistrySnapshot();
// The differences between two snapshots, one line each ("+ key", "- key\value", "~ key\value").
std::vector<std::string> Differences(const RegistrySnapshot &before, const RegistrySnapshot &after);

// Every file of the drive with its size and last-write time, to tell that nothing was written.
std::map<std::string, std::pair<uintmax_t, std::filesystem::file_time_type>> FileSnapshot();

// Registry helpers.
std::u16string ReadString(const std::u16string &key, const std::u16string &value);
bool ValueExists(const std::u16string &key, const std::u16string &value);
bool KeyExists(const std::u16string &key);
void PutString(const std::u16string &key, const std::u16string &value, const std::u16string &text);
std::vector<BYTE> ReadBinary(const std::u16string &key, const std::u16string &value);
DWORD ReadDword(const std::u16string &key, const std::u16string &value, DWORD missing = 0xDEADBEEF);

std::string Read(const std::u16string &path);
bool Exists(const std::u16string &path);
std::string Utf8(const std::u16string &text);

} // namespace setup_testing

// The runner of one conformance area: prepares the clean slate, runs every registered test (or
// those whose "Group.Name" contains the first argument) and exits non-zero when one failed.
#include "conformance.h"

#include <cstdio>
#include <cstring>

#if defined(_WIN32)
#include <winreg.h>
#else
#include <filesystem>

#include <winapi_sim.h>

#include "text.h"
#endif

#ifndef CONFORMANCE_AREA
#error "CONFORMANCE_AREA names the area (qvx_add_conformance sets it)"
#endif

namespace conformance {

namespace {

// Keeps the pointers without copying the text. CONFORMANCE_TEST passes string literals, which last
// as long as the program.
struct Test {
    const char *group;
    const char *name;
    TestFunction run;
};

// The vector is built on the first call, so a test registering from another source's static
// initialiser finds it ready, whatever order the sources are initialised in. A plain global could
// still be unbuilt then.
std::vector<Test> &Tests() {
    static std::vector<Test> tests;
    return tests;
}
// A stack: each living Context has one entry, and Fail prints them from the outermost to the
// innermost.
std::vector<std::string> &Contexts() {
    static std::vector<std::string> contexts;
    return contexts;
}
// Raised by Fail and set to zero by main before each test; a test has failed when it is not zero
// afterwards.
int failuresInTest = 0;

// One byte becomes one WCHAR, which is right for ASCII only. The step through unsigned char keeps
// a byte such as 0xE9 from being sign-extended to 0xFFE9. FromUtf8 is the one for other text.
WText Widen(const char *ascii) {
    WText out;
    for (const char *p = ascii; *p; ++p) {
        out += static_cast<WCHAR>(static_cast<unsigned char>(*p));
    }
    return out;
}

#if defined(_WIN32)
// Empties a folder of an earlier run of this area, folders included.
void RemoveTree(const WText &folder) {
    WIN32_FIND_DATAW data;
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &data);
    // A missing folder ends here with nothing to do. Failures inside the tree are not reported
    // either: what is left over makes CreateDirectoryW fail in PrepareMachine.
    if (search != INVALID_HANDLE_VALUE) {
        do {
            WText name = data.cFileName;
            // Without this the recursion would enter the same folder again or climb to its parent.
            // The continue still runs FindNextFileW, as it jumps to the loop's condition.
            if (name == L"." || name == L"..") {
                continue;
            }
            WText path = folder + L"\\" + name;
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(path);
            } else {
                // DeleteFileW refuses a read-only file, so the attributes are reset first.
                SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(path.c_str());
            }
        } while (FindNextFileW(search, &data));
        // Closed before the folder is removed, because an open search keeps the folder in use.
        FindClose(search);
    }
    RemoveDirectoryW(folder.c_str());
}

// Deletes a registry key of an earlier run of this area with its subkeys. NT 4.0 deletes only
// keys without subkeys, so the tree is taken down from its leaves.
LSTATUS RemoveKeyTree(HKEY parent, const WText &path) {
    HKEY key;
    LSTATUS status = RegOpenKeyExW(parent, path.c_str(), 0, KEY_READ | KEY_WRITE, &key);
    if (status != ERROR_SUCCESS) {
        return status;
    }
    // Room for the longest key name, 255 characters, and its terminator.
    WCHAR name[256];
    DWORD length = 256;
    // Always the first subkey: the one before it is gone by then.
    while (RegEnumKeyExW(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS) {
        status = RemoveKeyTree(key, name);
        // Must leave the loop: index 0 would name the same undeleted subkey for ever.
        if (status != ERROR_SUCCESS) {
            RegCloseKey(key);
            return status;
        }
        // RegEnumKeyExW has replaced the size with the length of the name it found. Left so, a
        // longer name in the next round would not fit.
        length = 256;
    }
    // A deleted key goes away only when its last handle is closed, so ours is closed first.
    RegCloseKey(key);
    return RegDeleteKeyW(parent, path.c_str());
}

bool PrepareMachine() {
    RemoveTree(ScratchFolder());
    // The parent is shared by the areas and may exist already, so the result does not matter. The
    // area's own folder must be new: if RemoveTree left it behind, the next call fails and the run
    // stops.
    CreateDirectoryW(L"C:\\qvxconf", nullptr);
    if (!CreateDirectoryW(ScratchFolder().c_str(), nullptr)) {
        std::fprintf(stderr, "cannot create the scratch folder %s (error %lu)\n",
                     Utf8(ScratchFolder()).c_str(), GetLastError());
        return false;
    }
    LSTATUS status = RemoveKeyTree(HKEY_CURRENT_USER, ScratchKey());
    // An absent key is already the clean state.
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) {
        std::fprintf(stderr, "cannot clear the scratch key (error %ld)\n", static_cast<long>(status));
        return false;
    }
    return true;
}
#else
// A fresh simulated machine for this process, removed when the area ends.
winapi_sim::ScopedRoot *machine = nullptr;

bool PrepareMachine() {
    // Held by pointer so that main decides when the machine ends: after the last test.
    machine = new winapi_sim::ScopedRoot();
    std::error_code ec;
    std::filesystem::create_directories(winapi_sim::HostPath(ScratchFolder()), ec);
    return !ec;
}
#endif

} // namespace

const char *Area() {
    return CONFORMANCE_AREA;
}

WText ScratchFolder() {
    return Concat(Widen("C:\\qvxconf\\"), Widen(CONFORMANCE_AREA));
}

WText MakeFolder(const char *name) {
    WText path = Concat(ScratchFolder(), Concat(Widen("\\"), Widen(name)));
#if defined(_WIN32)
    CreateDirectoryW(path.c_str(), nullptr);
#else
    std::error_code ec;
    std::filesystem::create_directories(winapi_sim::HostPath(path), ec);
#endif
    return path;
}

#if defined(_WIN32)
bool PlaceModule(const char *fileName, const WText &path) {
    // The modules are built beside the conformance programs.
    WCHAR self[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
    // A result of 0 is a failure, and one that fills the buffer means the path was cut.
    if (n == 0 || n >= MAX_PATH) {
        return false;
    }
    WText folder(self, n);
    // Keeps the last backslash: C:\bin\area.exe becomes C:\bin\, ready for the file name.
    folder.erase(folder.find_last_of(L'\\') + 1);
    return CopyFileW((folder + Widen(fileName)).c_str(), path.c_str(), FALSE) != FALSE;
}
#else
bool PlaceModule(const char *fileName, const WText &path) {
    // Turns exceptions into the FALSE that callers expect.
    try {
        winapi_sim::InstallModule(path, std::filesystem::path(CONFORMANCE_MODULE_DIR) / fileName);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}
#endif

// Reads the name as UTF-8, while MakeFolder widens it byte by byte; the two agree on ASCII names
// only.
WText In(const WText &folder, const char *name) {
    return Concat(folder, Concat(Widen("\\"), FromUtf8(name)));
}

WText ScratchKey() {
    return Concat(Widen("Software\\QvxConformance\\"), Widen(CONFORMANCE_AREA));
}

WText Text(LPCWSTR text, size_t count) {
    return WText(text, count);
}

WText Concat(const WText &a, const WText &b) {
    return a + b;
}

#if defined(_WIN32)
// The first call only measures, the second fills. The length is passed explicitly, so terminators
// inside the text are converted and none is added at the end. Empty text gives an empty string.
std::string Utf8(const WText &text) {
    int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                nullptr);
    std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr,
                        nullptr);
    return out;
}

WText FromUtf8(const std::string &text) {
    int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    WText out(static_cast<size_t>(n > 0 ? n : 0), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}
#else
std::string Utf8(const WText &text) {
    return winapi_internal::Utf8FromWide(text);
}

WText FromUtf8(const std::string &text) {
    return winapi_internal::WideFromUtf8(text);
}
#endif

// Reports and counts but does not end the test: after a failed CHECK the body goes on, and REQUIRE
// returns by itself.
void Fail(const char *file, int line, const std::string &message) {
    ++failuresInTest;
    const char *base = std::strrchr(file, '/');
    std::printf("  %s:%d: %s\n", base ? base + 1 : file, line, message.c_str());
    for (const std::string &context : Contexts()) {
        std::printf("    (%s)\n", context.c_str());
    }
}

Context::Context(std::string text) {
    Contexts().push_back(std::move(text));
}
// Removes the newest entry, so contexts must end in the reverse order of their creation, as nested
// scopes do.
Context::~Context() {
    Contexts().pop_back();
}

std::string Show(const WText &value) {
    // Shown with its terminators: lists of strings keep them inside.
    std::string out = "\"";
    for (const char c : Utf8(value)) {
        if (c == 0) {
            out += "\\0";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else {
            out += c;
        }
    }
    return out + "\"";
}
std::string Show(const std::string &value) {
    return "\"" + value + "\"";
}
std::string Show(const char *value) {
    return value ? Show(std::string(value)) : std::string("null");
}
// Numbers of two digits or more are shown in hexadecimal too, for error codes and flags: 122 gives
// "122 (0x7A)", while -1 stays "-1".
std::string ShowNumber(long long value) {
    char text[64];
    if (value > 9 || value < -9) {
        std::snprintf(text, sizeof(text), "%lld (0x%llX)", value, static_cast<unsigned long long>(value));
    } else {
        std::snprintf(text, sizeof(text), "%lld", value);
    }
    return text;
}
std::string ShowPointer(const void *value) {
    char text[32];
    std::snprintf(text, sizeof(text), "%p", value);
    return text;
}

// The count is returned only to give the macro's static constant an initialiser, which makes the
// registration run before main.
int Register(const char *group, const char *name, TestFunction run) {
    Tests().push_back({group, name, run});
    return static_cast<int>(Tests().size());
}

} // namespace conformance

int main(int argc, char **argv) {
    using namespace conformance;
    // Unbuffered, so the lines printed so far are not lost when a test crashes.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    if (!PrepareMachine()) {
        return 2;
    }
    const char *filter = argc > 1 ? argv[1] : nullptr;
    int run = 0, failed = 0;
    for (const Test &test : Tests()) {
        std::string full = std::string(test.group) + "." + test.name;
        if (filter && full.find(filter) == std::string::npos) {
            continue;
        }
        std::printf("[ RUN  ] %s\n", full.c_str());
        failuresInTest = 0;
        test.run();
        ++run;
        if (failuresInTest) {
            ++failed;
            std::printf("[ FAIL ] %s\n", full.c_str());
        } else {
            std::printf("[   OK ] %s\n", full.c_str());
        }
    }
#if !defined(_WIN32)
    delete machine;
#endif
    std::printf("%s conformance: %d tests, %d failing\n", CONFORMANCE_AREA, run, failed);
    // A filter that matches no test also exits with 1, so a mistyped name cannot pass for success.
    // 2 means the machine could not be prepared.
    return failed == 0 && run > 0 ? 0 : 1;
}

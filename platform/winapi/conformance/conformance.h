// Conformance tests of the Windows layer. One source per area (registry, profiles, files, ...)
// is built twice: on Linux against platform/winapi, in the Windows build against the real API,
// where CTest runs it under wine. A disagreement is a fault of our layer unless README.md in
// this folder lists why wine differs from Windows there.
//
// A test body uses only Windows API calls the layer declares, and the helpers below:
//
//   CONFORMANCE_TEST(Registry, KeysIgnoreCase) {
//       HKEY key;
//       REQUIRE(RegCreateKeyExW(HKEY_CURRENT_USER, conformance::ScratchKey().c_str(), ...) == ERROR_SUCCESS);
//       CHECK_EQ(RegQueryValueExW(...), ERROR_FILE_NOT_FOUND);
//       CHECK_TEXT(buffer, "9600,n,8,1");
//   }
//
// Each area starts on a clean slate: a fresh simulated machine on Linux; on wine, an emptied
// scratch folder and scratch registry key of its own (areas run side by side in one prefix,
// so each keeps to its own names there).
#pragma once

#include <windows.h>

#include <string>
#include <type_traits>
#include <vector>

#include <wstr.h>

namespace conformance {

// A wide string of the build's WCHAR (wchar_t on Windows, char16_t on Linux).
using WText = std::basic_string<WCHAR>;

inline WText Text(LPCWSTR text) {
    return text ? WText(text) : WText();
}
// The first count characters, terminators included (lists of strings).
WText Text(LPCWSTR text, size_t count);
WText Concat(const WText &a, const WText &b);
std::string Utf8(const WText &text);
WText FromUtf8(const std::string &text);

// C:\qvxconf\<area>, empty when the area starts; no trailing backslash.
WText ScratchFolder();
// Creates a folder (and those above it) for a test's files: C:\qvxconf\<area>\name.
WText MakeFolder(const char *name);
// folder\name.
WText In(const WText &folder, const char *name);
// Software\QvxConformance\<area>: a key under HKEY_CURRENT_USER, absent when the area starts.
WText ScratchKey();
// The area's name, as the build gave it.
const char *Area();
// Puts a module the build made (a conformance module, "CONFTEST.DLL") at a path of the machine,
// for the calls that read files; FALSE when it cannot.
bool PlaceModule(const char *fileName, const WText &path);

// ---- Reporting ----
void Fail(const char *file, int line, const std::string &message);

// Adds a line to every failure reported while it lives (the case of a table, say).
class Context {
  public:
    explicit Context(std::string text);
    ~Context();
    Context(const Context &) = delete;
    Context &operator=(const Context &) = delete;
};

std::string Show(const WText &value);
std::string Show(const std::string &value);
std::string Show(const char *value);
std::string ShowNumber(long long value);
std::string ShowPointer(const void *value);

template <typename T> std::string Show(const T &value) {
    if constexpr (std::is_same_v<T, bool>) {
        return value ? "true" : "false";
    } else if constexpr (std::is_enum_v<T>) {
        return ShowNumber(static_cast<long long>(value));
    } else if constexpr (std::is_integral_v<T>) {
        return ShowNumber(static_cast<long long>(value));
    } else if constexpr (std::is_pointer_v<T>) {
        return ShowPointer(reinterpret_cast<const void *>(value));
    } else {
        static_assert(std::is_integral_v<T>, "CHECK_EQ compares numbers, pointers, handles and WText");
        return {};
    }
}

// Numbers compare by value whatever their types (a DWORD result against an int constant), so
// that 0xFFFFFFFF never equals -1.
template <typename A, typename B> bool Same(const A &a, const B &b) {
    if constexpr (std::is_integral_v<A> && std::is_integral_v<B>) {
        return static_cast<long long>(a) == static_cast<long long>(b);
    } else {
        return a == b;
    }
}

template <typename A, typename B>
bool CheckEq(const char *file, int line, const char *actualText, const A &actual, const char *expectedText,
             const B &expected) {
    if (Same(actual, expected)) {
        return true;
    }
    Fail(file, line,
         std::string(actualText) + " is " + Show(actual) + ", expected " + expectedText + " = " +
             Show(expected));
    return false;
}

// ---- Registration ----
using TestFunction = void (*)();
int Register(const char *group, const char *name, TestFunction run);

} // namespace conformance

#define CONFORMANCE_TEST(group, name)                                                                        \
    static void conformance_##group##_##name();                                                              \
    static const int conformance_##group##_##name##_registered =                                             \
        ::conformance::Register(#group, #name, conformance_##group##_##name);                                \
    static void conformance_##group##_##name()

#define CHECK(cond) ((cond) ? (void)0 : ::conformance::Fail(__FILE__, __LINE__, "CHECK(" #cond ") failed"))
#define CHECK_EQ(actual, expected)                                                                           \
    (void)::conformance::CheckEq(__FILE__, __LINE__, #actual, (actual), #expected, (expected))
// A wide-string result against a literal: CHECK_TEXT(buffer, "LPT1:").
#define CHECK_TEXT(actual, literal)                                                                          \
    (void)::conformance::CheckEq(__FILE__, __LINE__, #actual, ::conformance::Text(actual), #literal,         \
                                 ::conformance::Text(WSTR(literal)))
// Ends the test when a step that the rest depends on fails.
#define REQUIRE(cond)                                                                                        \
    do {                                                                                                     \
        if (!(cond)) {                                                                                       \
            ::conformance::Fail(__FILE__, __LINE__, "REQUIRE(" #cond ") failed");                            \
            return;                                                                                          \
        }                                                                                                    \
    } while (0)

// The service control manager as the installer and uninstaller use it, for an administrator: a
// kernel driver service created for automatic start, its configuration in the registry and a
// change of it, the answers to a second creation, to a stop of a service that does not run, and
// deletion (after which the service takes no change and its name cannot be made again). (What
// a normal user may not do is checked on Linux only: wine runs everything as an administrator.)
#include "conformance.h"

using conformance::WText;

namespace {

WText Name() {
    return conformance::FromUtf8(std::string("QvxConf") + conformance::Area());
}

WText ServiceKey() {
    return conformance::FromUtf8("SYSTEM\\CurrentControlSet\\Services\\") + Name();
}

// A service of an earlier run goes first.
void RemoveLeftover(SC_HANDLE manager) {
    SC_HANDLE old = OpenServiceW(manager, Name().c_str(), SERVICE_ALL_ACCESS);
    if (old != nullptr) {
        DeleteService(old);
        CloseServiceHandle(old);
    }
}

DWORD ReadDword(HKEY key, LPCWSTR name) {
    DWORD value = 0xFFFFFFFF, size = sizeof(value), type = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE *>(&value), &size) !=
            ERROR_SUCCESS ||
        type != REG_DWORD) {
        return 0xFFFFFFFF;
    }
    return value;
}

} // namespace

CONFORMANCE_TEST(Services, ADriverServiceFromCreationToDeletion) {
    SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    REQUIRE(manager != nullptr);
    RemoveLeftover(manager);
    std::string name = conformance::Utf8(Name());
    SC_HANDLE service =
        CreateServiceA(manager, name.c_str(), name.c_str(), SERVICE_ALL_ACCESS, SERVICE_KERNEL_DRIVER,
                       SERVICE_AUTO_START, SERVICE_ERROR_NORMAL, "C:\\qvxconf\\services\\QVXCONF.SYS",
                       nullptr, nullptr, nullptr, nullptr, nullptr);
    REQUIRE(service != nullptr);

    // Its configuration, as the registry keeps it.
    HKEY key;
    REQUIRE(RegOpenKeyExW(HKEY_LOCAL_MACHINE, ServiceKey().c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS);
    CHECK_EQ(ReadDword(key, WSTR("Type")), SERVICE_KERNEL_DRIVER);
    CHECK_EQ(ReadDword(key, WSTR("Start")), SERVICE_AUTO_START);
    CHECK_EQ(ReadDword(key, WSTR("ErrorControl")), SERVICE_ERROR_NORMAL);

    // A change of one setting leaves the others as they were.
    CHECK(ChangeServiceConfigA(service, SERVICE_NO_CHANGE, SERVICE_DEMAND_START, SERVICE_NO_CHANGE, nullptr,
                               nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
    CHECK_EQ(ReadDword(key, WSTR("Start")), SERVICE_DEMAND_START);
    CHECK_EQ(ReadDword(key, WSTR("Type")), SERVICE_KERNEL_DRIVER);
    RegCloseKey(key);

    // A second creation of the name, in any case.
    std::string upper = name;
    for (char &c : upper) {
        c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    }
    CHECK(CreateServiceA(manager, upper.c_str(), "other", SERVICE_ALL_ACCESS, SERVICE_KERNEL_DRIVER,
                         SERVICE_AUTO_START, SERVICE_ERROR_NORMAL, "C:\\x.sys", nullptr, nullptr, nullptr,
                         nullptr, nullptr) == nullptr);
    CHECK_EQ(GetLastError(), ERROR_SERVICE_EXISTS);

    // Created, it does not run; a stop is refused.
    SERVICE_STATUS status;
    CHECK(QueryServiceStatus(service, &status));
    CHECK_EQ(status.dwServiceType, SERVICE_KERNEL_DRIVER);
    CHECK_EQ(status.dwCurrentState, SERVICE_STOPPED);
    CHECK(!ControlService(service, SERVICE_CONTROL_STOP, &status));
    CHECK_EQ(GetLastError(), ERROR_SERVICE_NOT_ACTIVE);

    // Deleted once; the second time it is already marked.
    SC_HANDLE again = OpenServiceA(manager, upper.c_str(), SERVICE_QUERY_STATUS | DELETE);
    REQUIRE(again != nullptr);
    CHECK(DeleteService(service));
    CHECK(!DeleteService(again));
    CHECK_EQ(GetLastError(), ERROR_SERVICE_MARKED_FOR_DELETE);
    // Marked, it takes no change, not even one that changes nothing, and its name cannot be made
    // again.
    CHECK(!ChangeServiceConfigA(service, SERVICE_NO_CHANGE, SERVICE_NO_CHANGE, SERVICE_NO_CHANGE, nullptr,
                                nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
    CHECK_EQ(GetLastError(), ERROR_SERVICE_MARKED_FOR_DELETE);
    CHECK(CreateServiceA(manager, name.c_str(), name.c_str(), SERVICE_ALL_ACCESS, SERVICE_KERNEL_DRIVER,
                         SERVICE_AUTO_START, SERVICE_ERROR_NORMAL, "C:\\x.sys", nullptr, nullptr, nullptr,
                         nullptr, nullptr) == nullptr);
    CHECK_EQ(GetLastError(), ERROR_SERVICE_MARKED_FOR_DELETE);
    CHECK(CloseServiceHandle(again));
    // While a handle is open it is still there to be opened.
    SC_HANDLE third = OpenServiceW(manager, Name().c_str(), SERVICE_QUERY_STATUS);
    CHECK(third != nullptr);
    if (third != nullptr) {
        CHECK(CloseServiceHandle(third));
    }
    CHECK(CloseServiceHandle(service));

    // Stopped and without handles, it is gone.
    CHECK(OpenServiceW(manager, Name().c_str(), SERVICE_QUERY_STATUS) == nullptr);
    CHECK_EQ(GetLastError(), ERROR_SERVICE_DOES_NOT_EXIST);
    CHECK(CloseServiceHandle(manager));
}

CONFORMANCE_TEST(Services, WhatTheManagerRefuses) {
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT | SC_MANAGER_CREATE_SERVICE);
    REQUIRE(manager != nullptr);
    CHECK(OpenServiceW(manager, WSTR("QvxNoSuchService"), SERVICE_QUERY_STATUS) == nullptr);
    CHECK_EQ(GetLastError(), ERROR_SERVICE_DOES_NOT_EXIST);
    // A program's service cannot start with the machine's boot.
    CHECK(CreateServiceW(manager, Name().c_str(), nullptr, SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                         SERVICE_BOOT_START, SERVICE_ERROR_NORMAL, WSTR("C:\\x.exe"), nullptr, nullptr,
                         nullptr, nullptr, nullptr) == nullptr);
    CHECK_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    CHECK(!CloseServiceHandle(nullptr));
    CHECK_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    CHECK(CloseServiceHandle(manager));
}

// The registry as the installer, the monitor and the settings program use it: keys and value
// names without regard to case, typed values, sizes, access of a handle, deletion rules.
#include "conformance.h"

#include <cstring>

using conformance::ScratchKey;
using conformance::Text;
using conformance::WText;

namespace {

// The result is relative to HKEY_CURRENT_USER, the root that Create and Open use. A name may span
// several levels: "Tree\\Leaf" gives the scratch key's path followed by \Tree\Leaf.
WText Sub(const char *name) {
    return ScratchKey() + conformance::FromUtf8(std::string("\\") + name);
}

// RegCreateKeyExW opens the key if it exists and otherwise creates it with the missing levels
// above it; disposition tells which. A failure is recorded here and comes back as null, so a test
// that goes on to use the handle requires it to be non-null first. The caller closes the handle.
HKEY Create(const WText &path, REGSAM access = KEY_ALL_ACCESS, DWORD *disposition = nullptr) {
    HKEY key = nullptr;
    LSTATUS status =
        RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, access, nullptr, &key, disposition);
    CHECK_EQ(status, ERROR_SUCCESS);
    return status == ERROR_SUCCESS ? key : nullptr;
}

// Unlike Create this never makes a key, and it hands the status back unchecked because several
// tests expect the open to fail. The caller closes the key after a success.
LSTATUS Open(const WText &path, REGSAM access, HKEY *key) {
    return RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, access, key);
}

// The status is left to the caller, since the tests also expect refusals here: a read-only handle,
// a deleted key, an invalid handle.
LSTATUS SetDword(HKEY key, LPCWSTR name, DWORD value) {
    return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE *>(&value), sizeof(value));
}

} // namespace

// One path is spelled three ways. The disposition shows that the second spelling finds the first
// key instead of making another, and the value written through the first is read through the
// third.
CONFORMANCE_TEST(Registry, KeysAndValueNamesIgnoreCase) {
    DWORD disposition = 0;
    HKEY key = Create(Sub("Vorta\\Settings"), KEY_ALL_ACCESS, &disposition);
    REQUIRE(key != nullptr);
    CHECK_EQ(disposition, REG_CREATED_NEW_KEY);
    CHECK_EQ(SetDword(key, WSTR("PortAllocTOut"), 7), ERROR_SUCCESS);
    CHECK_EQ(RegCloseKey(key), ERROR_SUCCESS);

    key = Create(Sub("VORTA\\settings"), KEY_ALL_ACCESS, &disposition);
    REQUIRE(key != nullptr);
    CHECK_EQ(disposition, REG_OPENED_EXISTING_KEY);
    RegCloseKey(key);

    REQUIRE(Open(Sub("vorta\\SETTINGS"), KEY_READ, &key) == ERROR_SUCCESS);
    // The size goes in as the capacity of the buffer and comes back as the bytes of data, so it
    // has to be set again before each query that passes a buffer.
    DWORD type = 0, value = 0, size = sizeof(value);
    CHECK_EQ(
        RegQueryValueExW(key, WSTR("portalloctout"), nullptr, &type, reinterpret_cast<BYTE *>(&value), &size),
        ERROR_SUCCESS);
    CHECK_EQ(type, REG_DWORD);
    CHECK_EQ(value, 7u);
    CHECK_EQ(size, 4u);
    RegCloseKey(key);

    // The parent exists and only the last level is absent; opening must report that and not create
    // it.
    CHECK_EQ(Open(Sub("Vorta\\Missing"), KEY_READ, &key), ERROR_FILE_NOT_FOUND);
}

CONFORMANCE_TEST(Registry, ValuesKeepTypeAndBytes) {
    HKEY key = Create(Sub("Types"));
    REQUIRE(key != nullptr);
    // Zero bytes at the start and in the middle show that binary data is kept by its length and
    // does not end at a zero.
    const BYTE blob[] = {0x00, 0xFF, 0x10, 0x00, 0x7F};
    const WCHAR text[] = WSTR("9600,n,8,1");
    // The compiler adds a terminator to the two written out, which gives the empty string that
    // ends a REG_MULTI_SZ list: 6 + 6 + 1 = 13 characters, 26 bytes.
    const WCHAR multi[] = WSTR("LPT1:\0LPT2:\0");
    CHECK_EQ(RegSetValueExW(key, WSTR("Blob"), 0, REG_BINARY, blob, sizeof(blob)), ERROR_SUCCESS);
    CHECK_EQ(RegSetValueExW(key, WSTR("Text"), 0, REG_SZ, reinterpret_cast<const BYTE *>(text), sizeof(text)),
             ERROR_SUCCESS);
    CHECK_EQ(RegSetValueExW(key, WSTR("Multi"), 0, REG_MULTI_SZ, reinterpret_cast<const BYTE *>(multi),
                            sizeof(multi)),
             ERROR_SUCCESS);
    // A length of 0 stores a value that exists without data. The query below therefore succeeds
    // with size 0, where an absent value would give ERROR_FILE_NOT_FOUND.
    CHECK_EQ(RegSetValueExW(key, WSTR("Empty"), 0, REG_BINARY, blob, 0), ERROR_SUCCESS);

    BYTE data[64];
    DWORD type = 0, size = sizeof(data);
    CHECK_EQ(RegQueryValueExW(key, WSTR("Blob"), nullptr, &type, data, &size), ERROR_SUCCESS);
    CHECK_EQ(type, REG_BINARY);
    CHECK_EQ(size, sizeof(blob));
    // The size is part of the condition so that memcmp runs only when the whole blob came back.
    CHECK(size == sizeof(blob) && std::memcmp(data, blob, sizeof(blob)) == 0);

    size = sizeof(data);
    CHECK_EQ(RegQueryValueExW(key, WSTR("Text"), nullptr, &type, data, &size), ERROR_SUCCESS);
    CHECK_EQ(type, REG_SZ);
    CHECK_EQ(size, sizeof(text)); // with its terminator, as written
    CHECK_TEXT(reinterpret_cast<const WCHAR *>(data), "9600,n,8,1");

    size = sizeof(data);
    CHECK_EQ(RegQueryValueExW(key, WSTR("Multi"), nullptr, &type, data, &size), ERROR_SUCCESS);
    CHECK_EQ(type, REG_MULTI_SZ);
    CHECK_EQ(size, sizeof(multi));

    size = sizeof(data);
    CHECK_EQ(RegQueryValueExW(key, WSTR("Empty"), nullptr, &type, data, &size), ERROR_SUCCESS);
    CHECK_EQ(size, 0u);
    RegCloseKey(key);
}

CONFORMANCE_TEST(Registry, SizesAndMissingValues) {
    HKEY key = Create(Sub("Sizes"));
    REQUIRE(key != nullptr);
    CHECK_EQ(SetDword(key, WSTR("Count"), 42), ERROR_SUCCESS);

    // No buffer: the size alone.
    DWORD type = 0, size = 0;
    CHECK_EQ(RegQueryValueExW(key, WSTR("Count"), nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    CHECK_EQ(size, 4u);
    CHECK_EQ(type, REG_DWORD);

    // Too small a buffer: ERROR_MORE_DATA and the size needed.
    BYTE small[2];
    size = sizeof(small);
    CHECK_EQ(RegQueryValueExW(key, WSTR("Count"), nullptr, &type, small, &size), ERROR_MORE_DATA);
    CHECK_EQ(size, 4u);

    size = 4;
    // Asking for the size alone does not hide an absent value: the result is an error, not a size
    // of 0.
    CHECK_EQ(RegQueryValueExW(key, WSTR("Missing"), nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);

    // The default value: no name and the empty name are the same value.
    const WCHAR text[] = WSTR("default");
    CHECK_EQ(RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE *>(text), sizeof(text)),
             ERROR_SUCCESS);
    WCHAR read[16] = {};
    // Data sizes count bytes, so the capacity is 32 here and not 16. The name lengths in the
    // enumeration calls further down count characters.
    size = sizeof(read);
    CHECK_EQ(RegQueryValueExW(key, WSTR(""), nullptr, &type, reinterpret_cast<BYTE *>(read), &size),
             ERROR_SUCCESS);
    CHECK_TEXT(read, "default");
    RegCloseKey(key);
}

// The rights are fixed when a handle is opened. The same user opens the same key twice, and each
// handle is refused what it did not ask for.
CONFORMANCE_TEST(Registry, AHandleCanDoWhatItWasOpenedFor) {
    HKEY key = Create(Sub("Access"));
    REQUIRE(key != nullptr);
    // The value has to exist before the handles are tried, so that a refusal below is about access
    // and not about an absent value.
    CHECK_EQ(SetDword(key, WSTR("Value"), 1), ERROR_SUCCESS);
    RegCloseKey(key);

    HKEY reader;
    REQUIRE(Open(Sub("Access"), KEY_QUERY_VALUE, &reader) == ERROR_SUCCESS);
    CHECK_EQ(SetDword(reader, WSTR("Value"), 2), ERROR_ACCESS_DENIED);
    // Deleting a value needs KEY_SET_VALUE, the same right as writing one.
    CHECK_EQ(RegDeleteValueW(reader, WSTR("Value")), ERROR_ACCESS_DENIED);
    RegCloseKey(reader);

    HKEY writer;
    REQUIRE(Open(Sub("Access"), KEY_SET_VALUE, &writer) == ERROR_SUCCESS);
    DWORD value = 0, size = sizeof(value);
    CHECK_EQ(
        RegQueryValueExW(writer, WSTR("Value"), nullptr, nullptr, reinterpret_cast<BYTE *>(&value), &size),
        ERROR_ACCESS_DENIED);
    CHECK_EQ(SetDword(writer, WSTR("Value"), 3), ERROR_SUCCESS);
    CHECK_EQ(RegDeleteValueW(writer, WSTR("Value")), ERROR_SUCCESS);
    // The second deletion passes the access check and finds nothing, which proves that the first
    // one took effect.
    CHECK_EQ(RegDeleteValueW(writer, WSTR("Value")), ERROR_FILE_NOT_FOUND);
    RegCloseKey(writer);
}

CONFORMANCE_TEST(Registry, OnlyKeysWithoutSubkeysAreDeleted) {
    HKEY key = Create(Sub("Tree\\Leaf"));
    REQUIRE(key != nullptr);
    RegCloseKey(key);
    HKEY parent = Create(ScratchKey());
    REQUIRE(parent != nullptr);
    // The parent handle has every right; the refusal comes from the subkey Leaf, although the code
    // is the one used for missing rights.
    CHECK_EQ(RegDeleteKeyW(parent, WSTR("Tree")), ERROR_ACCESS_DENIED);
    // The name may be a path below the handle. Only its last key goes: Tree stays, now without
    // subkeys, and can be deleted two calls later.
    CHECK_EQ(RegDeleteKeyW(parent, WSTR("tree\\LEAF")), ERROR_SUCCESS);
    CHECK_EQ(RegDeleteKeyW(parent, WSTR("Tree\\Leaf")), ERROR_FILE_NOT_FOUND);
    CHECK_EQ(RegDeleteKeyW(parent, WSTR("Tree")), ERROR_SUCCESS);
    HKEY gone;
    CHECK_EQ(Open(Sub("Tree"), KEY_READ, &gone), ERROR_FILE_NOT_FOUND);
    RegCloseKey(parent);
}

CONFORMANCE_TEST(Registry, AHandleOfADeletedKeyReportsIt) {
    // This handle must be opened before the deletion. Deleting succeeds while it is open, and
    // afterwards it still exists but refers to a key that is gone.
    HKEY key = Create(Sub("Doomed"));
    REQUIRE(key != nullptr);
    HKEY parent = Create(ScratchKey());
    REQUIRE(parent != nullptr);
    CHECK_EQ(RegDeleteKeyW(parent, WSTR("Doomed")), ERROR_SUCCESS);
    const DWORD keyDeleted = 1018; // ERROR_KEY_DELETED
    CHECK_EQ(SetDword(key, WSTR("Value"), 1), keyDeleted);
    DWORD size = 4;
    // The value was never stored, as the write above failed, yet the answer is the deleted key and
    // not ERROR_FILE_NOT_FOUND: the state of the key is tested before the name.
    CHECK_EQ(RegQueryValueExW(key, WSTR("Value"), nullptr, nullptr, nullptr, &size), keyDeleted);
    HKEY child;
    CHECK_EQ(RegCreateKeyExW(key, WSTR("Child"), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &child, nullptr),
             keyDeleted);
    // The handle outlives its key and still has to be closed, which succeeds.
    CHECK_EQ(RegCloseKey(key), ERROR_SUCCESS);
    RegCloseKey(parent);
}

CONFORMANCE_TEST(Registry, InvalidHandles) {
    // A plain number cast to a handle, not one that an open call returned. Each call must answer
    // with an error code.
    HKEY bogus = reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x1234));
    HKEY key;
    CHECK_EQ(RegOpenKeyExW(bogus, WSTR("x"), 0, KEY_READ, &key), ERROR_INVALID_HANDLE);
    CHECK_EQ(RegCloseKey(bogus), ERROR_INVALID_HANDLE);
    CHECK_EQ(SetDword(bogus, WSTR("x"), 1), ERROR_INVALID_HANDLE);
}

namespace {

// chars is the capacity told to the call, in characters with the terminator; it may be less than
// the real buffer to force an error, but must not exceed 64. On failure the text is empty and only
// the status tells why.
WText EnumKey(HKEY key, DWORD index, LSTATUS *status, DWORD chars = 64) {
    WCHAR name[64];
    DWORD n = chars;
    *status = RegEnumKeyExW(key, index, name, &n, nullptr, nullptr, nullptr, nullptr);
    if (*status != ERROR_SUCCESS)
        return WText();
    // On return n is the length without the terminator, although it went in counting it.
    CHECK_EQ(n, (DWORD)Text(name).size());
    return Text(name);
}

} // namespace

CONFORMANCE_TEST(Registry, SubkeysAreListedByNameWithoutCaseKeepingTheirOwnCase) {
    // The names are created out of order, so the sorted list below is the registry's work.
    // "GAMMA\\x" also makes a subkey of GAMMA, which must not appear, since only direct subkeys
    // are listed.
    for (const char *name : {"beta", "Alpha", "GAMMA\\x", "zeta", "10", "alpha2"})
        RegCloseKey(Create(Sub((std::string("List\\") + name).c_str())));
    RegCloseKey(Create(Sub("list\\ALPHA"))); // opened again in another case
    HKEY key;
    REQUIRE(Open(Sub("List"), KEY_ENUMERATE_SUB_KEYS, &key) == ERROR_SUCCESS);
    std::vector<WText> names;
    LSTATUS status = ERROR_SUCCESS;
    // The index rises until a call fails. The status is tested again before the name is stored, so
    // the empty text of the last call does not count as a seventh name.
    for (DWORD i = 0; status == ERROR_SUCCESS; i++) {
        WText name = EnumKey(key, i, &status);
        if (status == ERROR_SUCCESS)
            names.push_back(name);
    }
    CHECK_EQ(status, ERROR_NO_MORE_ITEMS);
    REQUIRE(names.size() == 6);
    // Comparing with case would put GAMMA before alpha2 and beta. Without case it falls between
    // beta and zeta, and Alpha precedes alpha2 as the shorter of two names that begin alike.
    CHECK_EQ(names[0], Text(WSTR("10")));
    CHECK_EQ(names[1], Text(WSTR("Alpha")));
    CHECK_EQ(names[2], Text(WSTR("alpha2")));
    CHECK_EQ(names[3], Text(WSTR("beta")));
    CHECK_EQ(names[4], Text(WSTR("GAMMA")));
    CHECK_EQ(names[5], Text(WSTR("zeta")));
    // The buffer must hold the name and its terminator.
    EnumKey(key, 1, &status, 5);
    // Alpha has five characters: a capacity of 5 leaves no room for the terminator, and 6 is just
    // enough.
    CHECK_EQ(status, ERROR_MORE_DATA);
    CHECK_EQ(EnumKey(key, 1, &status, 6), Text(WSTR("Alpha")));
    CHECK_EQ(status, ERROR_SUCCESS);
    RegCloseKey(key);

    REQUIRE(Open(Sub("List"), KEY_QUERY_VALUE, &key) == ERROR_SUCCESS);
    // KEY_QUERY_VALUE covers values only; listing subkeys needs KEY_ENUMERATE_SUB_KEYS.
    EnumKey(key, 0, &status);
    CHECK_EQ(status, ERROR_ACCESS_DENIED);
    RegCloseKey(key);
}

CONFORMANCE_TEST(Registry, ValuesAreListedWithTypesDataAndSizes) {
    HKEY key = Create(Sub("Values"));
    REQUIRE(key != nullptr);
    CHECK_EQ(SetDword(key, WSTR("Alpha"), 1), ERROR_SUCCESS);
    const WCHAR text[] = WSTR("Mid text");
    CHECK_EQ(RegSetValueExW(key, WSTR("Beta"), 0, REG_SZ, reinterpret_cast<const BYTE *>(text), sizeof(text)),
             ERROR_SUCCESS);
    CHECK_EQ(SetDword(key, WSTR("ALPHA"), 3), ERROR_SUCCESS); // the same value, its name kept
    DWORD count = 0;
    for (DWORD i = 0;; i++) {
        WCHAR name[32];
        // Set anew in each round, because the call replaces both capacities with the lengths of
        // the value it returned.
        DWORD chars = 32, type = 0, size = 64;
        BYTE data[64];
        LSTATUS status = RegEnumValueW(key, i, name, &chars, nullptr, &type, data, &size);
        if (status == ERROR_NO_MORE_ITEMS)
            break;
        REQUIRE(status == ERROR_SUCCESS);
        count++;
        CHECK_EQ(chars, (DWORD)Text(name).size());
        // The name has to come back in its first spelling, with the 3 of the second write. The
        // loop accepts the two values in either order.
        if (Text(name) == Text(WSTR("Alpha"))) {
            DWORD v;
            std::memcpy(&v, data, 4);
            CHECK_EQ(type, REG_DWORD);
            CHECK_EQ(size, 4u);
            CHECK_EQ(v, 3u);
        } else {
            CHECK_EQ(Text(name), Text(WSTR("Beta")));
            CHECK_EQ(type, REG_SZ);
            CHECK_EQ(size, (DWORD)sizeof(text));
        }
    }
    CHECK_EQ(count, 2u);

    // A data buffer too small: the size needed comes back.
    WCHAR name[32];
    DWORD chars = 32, type, size = 2;
    BYTE data[4];
    // This relies on Alpha being at index 0: its DWORD needs 4 bytes, while Beta's text would need
    // 18.
    CHECK_EQ(RegEnumValueW(key, 0, name, &chars, nullptr, &type, data, &size), ERROR_MORE_DATA);
    CHECK_EQ(size, 4u);
    // A name buffer too small.
    chars = 3;
    size = 4;
    // The data fits this time, so the error can come only from the name: 3 characters for Alpha
    // and its terminator.
    CHECK_EQ(RegEnumValueW(key, 0, name, &chars, nullptr, &type, data, &size), ERROR_MORE_DATA);
    chars = 32;
    CHECK_EQ(RegEnumValueW(key, 2, name, &chars, nullptr, &type, data, &size), ERROR_NO_MORE_ITEMS);

    RegCloseKey(Create(Sub("Values\\LongerKeyName")));
    // Each start value differs from the expected result, so an output the call left alone would
    // fail its check.
    DWORD subKeys = 9, longestKey = 9, values = 0, longestName = 0, longestData = 0;
    CHECK_EQ(RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subKeys, &longestKey, nullptr, &values,
                              &longestName, &longestData, nullptr, nullptr),
             ERROR_SUCCESS);
    CHECK_EQ(subKeys, 1u);
    // Name lengths are in characters without the terminator, 13 for LongerKeyName and 5 for Alpha.
    // The longest data is in bytes with the terminator: 9 characters of "Mid text" make 18.
    CHECK_EQ(longestKey, 13u);
    CHECK_EQ(values, 2u);
    CHECK_EQ(longestName, 5u);
    CHECK_EQ(longestData, (DWORD)sizeof(text));
    CHECK_EQ(RegFlushKey(key), ERROR_SUCCESS);
    RegCloseKey(key);

    HKEY empty = Create(Sub("Empty"));
    REQUIRE(empty != nullptr);
    // Both start above zero so that the zeros checked below must come from the call.
    values = 9;
    longestData = 9;
    CHECK_EQ(RegQueryInfoKeyW(empty, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr,
                              &longestData, nullptr, nullptr),
             ERROR_SUCCESS);
    CHECK_EQ(values, 0u);
    CHECK_EQ(longestData, 0u);
    chars = 32;
    CHECK_EQ(RegEnumValueW(empty, 0, name, &chars, nullptr, &type, data, &size), ERROR_NO_MORE_ITEMS);
    RegCloseKey(empty);
}

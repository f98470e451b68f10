// Version blocks of files. A module of this layer's build is an ELF file whose resources are the
// compiled .res image in its section "qvx_resources"; its version block is its RT_VERSION
// resource, read from the file without loading it (as Windows reads a PE file's).
//
// The block handed to the caller is the resource, then as much room again: the 8-bit texts that
// VerQueryValueA hands out are kept there, each at the offset of its wide form from that room's
// start, marked as present by a tag in its first four bytes.
#include <windows.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "elf_sections.h"
#include "res_file.h"
#include "sim_paths.h"
#include "text.h"
#include "version_block.h"
#include "version_files.h"

namespace fs = std::filesystem;
using namespace winapi_internal;

namespace {

const uint8_t kAnsiRoomTag[4] = {'Q', 'V', 'X', 'A'};

size_t Align4(size_t n) {
    return (n + 3) & ~static_cast<size_t>(3);
}

// The callers of VerQueryValue pass no size, so the root's own length field is all that tells
// where the block ends and the 8-bit room begins.
uint16_t RootLength(const uint8_t *block) {
    return static_cast<uint16_t>(block[0] | (block[1] << 8));
}

} // namespace

namespace winapi_internal {

std::optional<std::vector<uint8_t>> ReadVersionResource(LPCWSTR fileName) {
    // A null name is treated like one that cannot be mapped and ends as file not found.
    std::optional<HostPathResult> host = fileName ? MapWindowsPath(View(fileName)) : std::nullopt;
    std::error_code ec;
    if (!host || !fs::is_regular_file(host->path, ec)) {
        SetLastError(host && !host->parentExists ? ERROR_PATH_NOT_FOUND : ERROR_FILE_NOT_FOUND);
        return std::nullopt;
    }
    std::ifstream in(host->path, std::ios::binary);
    std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that could not be opened leaves the fail bit set without an end of file.
    if (!in.eof() && in.fail()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return std::nullopt;
    }
    std::optional<SectionSpan> section = FindElfSection(image.data(), image.size(), "qvx_resources");
    std::optional<std::vector<ResEntry>> entries =
        section ? ParseResFile(image.data() + section->offset, section->size) : std::nullopt;
    // A file without the section and one whose section does not parse get the same error.
    if (!entries) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return std::nullopt;
    }
    // The first entry of type 16 (RT_VERSION) that passes wins. The size test comes before
    // RootLength so that the header can be read, and only the stated length is copied: bytes after
    // it would shift the place of the 8-bit room.
    for (const ResEntry &e : *entries) {
        // The block must hold together as far as its own length says.
        if (e.type.isOrdinal && e.type.ordinal == 16 && e.size >= 6 && RootLength(e.data) <= e.size)
            return std::vector<uint8_t>(e.data, e.data + RootLength(e.data));
    }
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return std::nullopt;
}

std::optional<FixedVersion> FileFixedVersion(LPCWSTR fileName) {
    std::optional<std::vector<uint8_t>> block = ReadVersionResource(fileName);
    if (!block)
        return std::nullopt;
    return FixedVersionOf(block->data(), block->size());
}

std::optional<DWORD> FileTranslation(LPCWSTR fileName) {
    std::optional<std::vector<uint8_t>> block = ReadVersionResource(fileName);
    if (!block)
        return std::nullopt;
    std::optional<VersionValue> v =
        QueryVersionValue(block->data(), block->size(), u"\\VarFileInfo\\Translation");
    // One pair takes four bytes; any further pairs are ignored.
    if (!v || v->text || v->length < 4)
        return std::nullopt;
    const uint8_t *p = block->data() + v->offset;
    // The bytes 09 04 B0 04 give 0x04B00409: language 0x0409 in the low word, code page 0x04B0 in
    // the high one.
    return static_cast<DWORD>(p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24));
}

} // namespace winapi_internal

extern "C" DWORD WINAPI GetFileVersionInfoSizeW(LPCWSTR lptstrFilename, LPDWORD lpdwHandle) {
    if (lpdwHandle)
        *lpdwHandle = 0;
    std::optional<std::vector<uint8_t>> block = ReadVersionResource(lptstrFilename);
    if (!block)
        return 0;
    // Twice the padded size, for the block and the 8-bit room: 710 bytes are padded to 712, and
    // 1424 is returned.
    return static_cast<DWORD>(2 * Align4(block->size()));
}

extern "C" DWORD WINAPI GetFileVersionInfoSizeA(LPCSTR lptstrFilename, LPDWORD lpdwHandle) {
    WideArg name(lptstrFilename);
    return GetFileVersionInfoSizeW(name.get(), lpdwHandle);
}

extern "C" BOOL WINAPI GetFileVersionInfoW(LPCWSTR lptstrFilename, DWORD, DWORD dwLen, LPVOID lpData) {
    if (lpData == nullptr) {
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
    }
    std::optional<std::vector<uint8_t>> block = ReadVersionResource(lptstrFilename);
    if (!block)
        return FALSE;
    auto *out = static_cast<uint8_t *>(lpData);
    size_t size = block->size();
    // A smaller buffer receives as much of the block as fits, and the call still succeeds.
    std::memcpy(out, block->data(), std::min<size_t>(size, dwLen));
    size_t room = Align4(size);
    // The 8-bit room is set up only when both halves fit. For a block of 710 bytes, the bytes from
    // 710 to 1423 are cleared and the tag goes to 712, where Query will look for it.
    if (dwLen >= 2 * room) {
        std::memset(out + size, 0, 2 * room - size);
        std::memcpy(out + room, kAnsiRoomTag, sizeof(kAnsiRoomTag));
    }
    return TRUE;
}

extern "C" BOOL WINAPI GetFileVersionInfoA(LPCSTR lptstrFilename, DWORD dwHandle, DWORD dwLen,
                                           LPVOID lpData) {
    WideArg name(lptstrFilename);
    return GetFileVersionInfoW(name.get(), dwHandle, dwLen, lpData);
}

namespace {

// Shared by both forms of VerQueryValue. The pointer handed out leads into the caller's own block,
// so it is good only as long as that buffer is, and nothing has to be freed.
BOOL Query(LPCVOID pBlock, std::u16string_view path, LPVOID *buffer, PUINT length, bool ansi) {
    if (pBlock == nullptr || buffer == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const auto *block = static_cast<const uint8_t *>(pBlock);
    size_t size = RootLength(block);
    std::optional<VersionValue> v = QueryVersionValue(block, size, path);
    if (!v) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return FALSE;
    }
    auto *value = const_cast<uint8_t *>(block + v->offset);
    // Binary values are the same for both forms and are handed out in place; only text needs an
    // 8-bit copy.
    if (ansi && v->text) {
        uint8_t *room = const_cast<uint8_t *>(block) + Align4(size);
        if (std::memcmp(room, kAnsiRoomTag, sizeof(kAnsiRoomTag)) != 0) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return FALSE;
        }
        // Using the wide offset gives each text its own place: the narrow form takes half the
        // bytes, so it cannot run into the next one. The tag survives too, since a node's header
        // and key terminator put every value at offset 8 or later. Asking again writes the same
        // bytes to the same place.
        char *text = reinterpret_cast<char *>(room + v->offset);
        for (uint32_t i = 0; i < v->length; ++i) {
            char16_t c = static_cast<char16_t>(value[2 * i] | (value[2 * i + 1] << 8));
            // Each character becomes exactly one byte, so the length reported below is right for
            // both forms.
            text[i] = c <= 0xFF ? static_cast<char>(c) : '?';
        }
        value = reinterpret_cast<uint8_t *>(text);
    }
    *buffer = value;
    if (length)
        *length = v->length;
    return TRUE;
}

} // namespace

extern "C" BOOL WINAPI VerQueryValueW(LPCVOID pBlock, LPCWSTR lpSubBlock, LPVOID *lplpBuffer, PUINT puLen) {
    // A null path asks for the root's value, just as "\" does.
    return Query(pBlock, lpSubBlock ? View(lpSubBlock) : std::u16string_view(), lplpBuffer, puLen, false);
}

extern "C" BOOL WINAPI VerQueryValueA(LPCVOID pBlock, LPCSTR lpSubBlock, LPVOID *lplpBuffer, PUINT puLen) {
    std::u16string path = lpSubBlock ? WideFromAnsi(lpSubBlock) : std::u16string();
    return Query(pBlock, path, lplpBuffer, puLen, true);
}

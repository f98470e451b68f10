// Resources of loaded modules, read from the .res image each module carries. When a resource
// exists in several languages, the choice follows Windows: neutral, the user's language, its
// primary language, English (United States), then the first one present.
#include <windows.h>

#include <cstring>
#include <mutex>

#include "module_table.h"
#include "text.h"

using namespace winapi_internal;

namespace {

// An ordinal never equals a string name. Strings compare without regard to case, so callers need
// not match the case stored in the image.
bool SameResId(const ResId &a, const ResId &b) {
    if (a.isOrdinal != b.isOrdinal) {
        return false;
    }
    return a.isOrdinal ? a.ordinal == b.ordinal : EqualNoCase(a.name, b.name);
}

// Turns the caller's pointer into an ordinal or a name; nullopt means a "#" string that is not a
// valid ordinal.
std::optional<ResId> IdFrom(LPCWSTR id) {
    ResId r;
    // A value below 65536 is the ordinal itself, not an address, so it must be recognised before
    // anything reads through it.
    if (IS_INTRESOURCE(id)) {
        r.isOrdinal = true;
        r.ordinal = static_cast<uint16_t>(reinterpret_cast<ULONG_PTR>(id));
        return r;
    }
    std::u16string_view text = View(id);
    if (!text.empty() && text[0] == u'#') {
        // "#123" names the ordinal 123.
        uint32_t v = 0;
        // Allows "#" plus one to five digits, which keeps v at 99999 or less and free of overflow.
        // "#70000" passes here and is refused by the range check below.
        if (text.size() < 2 || text.size() > 6) {
            return std::nullopt;
        }
        for (char16_t c : text.substr(1)) {
            if (c < u'0' || c > u'9') {
                return std::nullopt;
            }
            v = v * 10 + (c - u'0');
        }
        if (v > 0xFFFF) {
            return std::nullopt;
        }
        r.isOrdinal = true;
        r.ordinal = static_cast<uint16_t>(v);
        return r;
    }
    r.isOrdinal = false;
    r.name = std::u16string(text);
    return r;
}

// Parses a module's image on first use and keeps the result in the module; call_once makes
// concurrent first callers wait for one parse. Null means a damaged image, while a module without
// resources gives an empty list. Resource handles are pointers into this vector, so it must not be
// altered once filled.
const std::vector<ResEntry> *ResourcesOf(Module *module) {
    std::call_once(module->resourcesOnce, [module]() {
        if (module->resBegin && module->resEnd > module->resBegin) {
            module->resources =
                ParseResFile(module->resBegin, static_cast<size_t>(module->resEnd - module->resBegin));
        } else {
            module->resources = std::vector<ResEntry>();
        }
    });
    return module->resources ? &*module->resources : nullptr;
}

// wLanguage < 0 means "choose as Windows does".
HRSRC Find(HMODULE hModule, LPCWSTR lpType, LPCWSTR lpName, int wLanguage) {
    Module *module = FindModule(hModule);
    if (!module) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    auto type = IdFrom(lpType);
    auto name = IdFrom(lpName);
    const std::vector<ResEntry> *entries = ResourcesOf(module);
    if (!entries) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    // Tested after the image, so a damaged image is reported as such even when the type or name is
    // malformed too.
    if (!type || !name) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    // Remembers whether the type matched at all, which decides between the "name not found" and
    // "type not found" errors.
    bool typeSeen = false;
    std::vector<const ResEntry *> candidates;
    for (const ResEntry &e : *entries) {
        if (SameResId(e.type, *type)) {
            typeSeen = true;
            if (SameResId(e.name, *name)) {
                candidates.push_back(&e);
            }
        }
    }
    if (candidates.empty()) {
        SetLastError(typeSeen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
        return nullptr;
    }
    // Returns the first match in file order. The handle is the entry's own address, which
    // LoadResource, SizeofResource and LoadStringW cast back.
    auto withLanguage = [&](auto pred) -> HRSRC {
        for (const ResEntry *e : candidates) {
            if (pred(e->language)) {
                return reinterpret_cast<HRSRC>(const_cast<ResEntry *>(e));
            }
        }
        return nullptr;
    };
    if (wLanguage >= 0) {
        HRSRC hit = withLanguage([&](uint16_t l) { return l == wLanguage; });
        if (!hit) {
            SetLastError(ERROR_RESOURCE_LANG_NOT_FOUND);
        }
        return hit;
    }
    LANGID user = GetUserDefaultLangID();
    // Each rule scans all candidates before the next, looser one is tried. For user language
    // 0x0C07 with entries 0x0409 and 0x0407, the neutral and exact rules fail, then the primary
    // language 0x07 picks 0x0407. The last rule accepts anything, and candidates is not empty
    // here, so the loop always returns.
    for (auto pred : std::initializer_list<bool (*)(uint16_t, LANGID)>{
             [](uint16_t l, LANGID) { return l == 0; },
             [](uint16_t l, LANGID u) { return l == u; },
             [](uint16_t l, LANGID u) { return PRIMARYLANGID(l) == PRIMARYLANGID(u); },
             [](uint16_t l, LANGID) { return l == 0x0409; },
             [](uint16_t, LANGID) { return true; },
         }) {
        if (HRSRC hit = withLanguage([&](uint16_t l) { return pred(l, user); })) {
            return hit;
        }
    }
    return nullptr;
}

} // namespace

// The public call takes the name before the type, the reverse of Find; swapping them here would
// look up the wrong pair.
extern "C" HRSRC WINAPI FindResourceW(HMODULE hModule, LPCWSTR lpName, LPCWSTR lpType) {
    return Find(hModule, lpType, lpName, -1);
}

// A WORD is never negative, so this is always an exact match with no fallback. Language 0 finds
// only a neutral entry.
extern "C" HRSRC WINAPI FindResourceExW(HMODULE hModule, LPCWSTR lpType, LPCWSTR lpName, WORD wLanguage) {
    return Find(hModule, lpType, lpName, wLanguage);
}

extern "C" HGLOBAL WINAPI LoadResource(HMODULE hModule, HRSRC hResInfo) {
    if (!hResInfo || !FindModule(hModule)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // Nothing is loaded or copied: the returned handle is the address of the data inside the
    // module's image, which is why LockResource can hand it back unchanged.
    return const_cast<uint8_t *>(reinterpret_cast<const ResEntry *>(hResInfo)->data);
}

extern "C" LPVOID WINAPI LockResource(HGLOBAL hResData) {
    return hResData;
}

extern "C" DWORD WINAPI SizeofResource(HMODULE hModule, HRSRC hResInfo) {
    if (!hResInfo || !FindModule(hModule)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return reinterpret_cast<const ResEntry *>(hResInfo)->size;
}

extern "C" int WINAPI LoadStringW(HINSTANCE hInstance, UINT uID, LPWSTR lpBuffer, int cchBufferMax) {
    if (!lpBuffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::u16string_view text;
    // Blocks hold sixteen strings and are numbered from 1. String 1000 is in block 1000 / 16 + 1 =
    // 63, at index 1000 & 15 = 8.
    HRSRC block = FindResourceW(hInstance, MAKEINTRESOURCEW((uID >> 4) + 1), RT_STRING);
    if (!block) {
        return 0; // no block of sixteen strings holds it: the buffer is left as it was
    }
    const ResEntry *e = reinterpret_cast<const ResEntry *>(block);
    text = StringFromBlock(e->data, e->size, uID & 15);
    // The string in the module has no terminator, so the caller must rely on the returned length.
    if (cchBufferMax == 0) {
        // The caller gets a pointer to the string inside the module.
        *reinterpret_cast<LPCWSTR *>(lpBuffer) = text.empty() ? nullptr : text.data();
        if (text.empty()) {
            SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        }
        return static_cast<int>(text.size());
    }
    // Must come before the size_t cast below, which would turn a negative count into a huge one.
    if (cchBufferMax < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // One unit is kept for the terminator: "Hello" into a buffer of 4 copies "Hel", adds the zero
    // and returns 3.
    size_t n = std::min(text.size(), static_cast<size_t>(cchBufferMax - 1));
    if (n > 0) {
        std::memcpy(lpBuffer, text.data(), n * sizeof(WCHAR));
    }
    lpBuffer[n] = 0;
    // An unused slot in an existing block has length zero, so an empty string counts as not found.
    // The buffer has still been set to an empty string by then.
    if (text.empty()) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    }
    return static_cast<int>(n);
}

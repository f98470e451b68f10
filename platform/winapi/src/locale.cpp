// The default languages come from the simulated machine; English (United States) until a test
// or tool sets another.
#include <windows.h>

#include <cstdlib>

#include "machine_settings.h"

namespace {

LANGID ReadLangId(const char *name) {
    auto text = winapi_internal::ReadMachineSetting(name);
    if (!text) {
        return 0x0409;
    }
    char *end = nullptr;
    unsigned long v = std::strtoul(text->c_str(), &end, 16);
    if (end == text->c_str() || v > 0xFFFF) {
        return 0x0409;
    }
    return static_cast<LANGID>(v);
}

} // namespace

extern "C" LANGID WINAPI GetUserDefaultLangID() {
    return ReadLangId("user_langid");
}

extern "C" LANGID WINAPI GetSystemDefaultLangID() {
    return ReadLangId("system_langid");
}

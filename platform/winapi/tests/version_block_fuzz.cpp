// Version blocks come from files: a damaged ELF image, resource image or version block must be
// refused (or answered from inside itself) without reading outside it.
#include <cstddef>
#include <cstdint>

#include "elf_sections.h"
#include "res_file.h"
#include "version_block.h"

namespace {

void Query(const uint8_t *block, size_t size) {
    for (const char16_t *path :
         {u"\\", u"\\VarFileInfo\\Translation", u"\\StringFileInfo\\040904B0\\FileVersion", u"StringFileInfo",
          u"\\\\x\\\\"}) {
        winapi_internal::QueryVersionValue(block, size, path);
    }
    winapi_internal::FixedVersionOf(block, size);
}

void Resources(const uint8_t *image, size_t size) {
    auto entries = winapi_internal::ParseResFile(image, size);
    if (!entries)
        return;
    for (const auto &e : *entries) {
        if (e.type.isOrdinal && e.type.ordinal == 16)
            Query(e.data, e.size);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (auto section = winapi_internal::FindElfSection(data, size, "qvx_resources"))
        Resources(data + section->offset, section->size);
    Resources(data, size);
    Query(data, size);
    return 0;
}

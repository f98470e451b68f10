// libFuzzer target: the Intel-HEX reader and the reader choice on arbitrary file content, for
// every model, over a buffer that was cleared or kept. The readers must never touch memory
// outside the buffer and must leave the extents inside it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz_input.h"
#include "image/firmware_readers.h"
#include "image/model_table.h"

using namespace qvx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2)
        return 0;
    const std::string_view model = model_names()[data[0] % kModelCount];
    const int32_t start = (data[1] & 0x80) ? (data[1] & 0x7F) * 0x200 : 0;
    const std::string_view content(reinterpret_cast<const char *>(data + 2), size - 2);

    const ReadContext ctx = fuzz::read_context(model, (data[1] & 1) ? 0xFF : 0x00);

    static BufferBytes buffer{};
    if (data[1] & 2)
        fill_buffer(buffer, ctx.fill_byte);
    const HexReadResult r = read_hex_file(content, start, ctx, buffer);
    if (r.file_end > kBufferLastIndex || r.file_start != start || r.bad_lines.size() > content.size())
        std::abort();
    (void)firmware_kind("fuzz.txt", content);
    return 0;
}

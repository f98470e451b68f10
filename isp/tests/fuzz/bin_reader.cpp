// libFuzzer target: the BIN reader on arbitrary file content, for every model, from any buffer
// start the window lets through, over a buffer that was cleared or kept. The reader must never
// touch memory outside the buffer, must leave the extents inside it, and must store nothing below
// the start address.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz_input.h"
#include "image/firmware_readers.h"
#include "image/model_table.h"

using namespace qvx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 3)
        return 0;
    const std::string_view model = model_names()[data[0] % kModelCount];
    const ReadContext ctx = fuzz::read_context(model, (data[1] & 1) ? 0xFF : 0x00);
    const int32_t start = ((data[1] << 8) | data[2]) % (ctx.layout.usable_end + 1);
    const std::string_view content(reinterpret_cast<const char *>(data + 3), size - 3);

    static BufferBytes buffer{};
    fill_buffer(buffer, 0x5A);
    const ReadReport r = read_bin_file(content, start, ctx, buffer);
    if (r.file_start != start || r.file_end > kBufferLastIndex)
        std::abort();
    for (int32_t a = 0; a < start; ++a)
        if (buffer[static_cast<size_t>(a)] != 0x5A && buffer[static_cast<size_t>(a)] != ctx.fill_byte)
            std::abort();
    return 0;
}

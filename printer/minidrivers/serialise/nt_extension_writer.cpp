// The NT extension block: the colour and halftone set-up of each model, when the module has any.
#include "byte_buffer.h"
#include "gpc_format.h"
#include "serialise.h"

namespace minidriver {

Bytes serialise_nt_extension(const ModuleSource &m) {
    ByteBuffer b;
    for (uint8_t c : kNtExtensionId)
        b.u8(c);
    b.u32(kNtExtensionVersion);
    // Without colour data the block ends after the identifier, the version and this marker.
    if (m.modelColours.empty()) {
        b.u32(kNtExtensionPlain);
        return b.data();
    }
    // Colours are matched to models by position alone, so the counts have to agree.
    if (m.modelColours.size() != m.models.size())
        throw std::logic_error("per-model data must cover every model");
    b.u32(kNtExtensionPerModel);
    const auto models = uint16_t(m.models.size());
    // b.size() covers what is already written, 6 the three words that follow, and the last 2 the
    // zero word closing the offset table.
    const uint16_t headerSize = uint16_t(b.size() + 6 + 2 * kNtEntriesPerModel * models + 2);
    b.u16(headerSize);
    b.u16(models);
    b.u16(kNtEntriesPerModel);
    uint16_t next = headerSize;
    for (uint16_t i = 0; i < models; ++i) {
        // Offsets count from the start of the block. Each model's halftone record directly follows
        // its colour record, and the loop below has to write them in that order.
        b.u16(next);
        b.u16(uint16_t(next + kColourRecordSize));
        b.u16(0);
        b.u16(0);
        next = uint16_t(next + kColourRecordSize + kHalftoneRecordSize);
    }
    b.u16(0);
    for (const auto &c : m.modelColours) {
        b.u16(kColourRecordSize);
        b.u16(1);
        for (int32_t v : c.colorInfo)
            b.i32(v);
        b.u16(kHalftoneRecordSize);
        b.u16(1);
        b.u32(c.devicePelSize);
        b.u32(c.patternSize);
    }
    return b.data();
}

} // namespace minidriver

// A growing little-endian byte image with back-patching, for laying out resources.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace minidriver {

// Writers append at the end, while put16 and put32 overwrite bytes that already exist, so a slot
// has to be appended before it can be patched; at() throws when it is not there.
class ByteBuffer {
  public:
    size_t size() const { return data_.size(); }
    const std::vector<uint8_t> &data() const { return data_; }

    void u8(uint8_t v) { data_.push_back(v); }
    void u16(uint16_t v) {
        u8(uint8_t(v));
        u8(uint8_t(v >> 8));
    }
    void i16(int16_t v) { u16(uint16_t(v)); }
    void u32(uint32_t v) {
        u16(uint16_t(v));
        u16(uint16_t(v >> 16));
    }
    void i32(int32_t v) { u32(uint32_t(v)); }
    void bytes(const std::vector<uint8_t> &v) { data_.insert(data_.end(), v.begin(), v.end()); }
    void zeros(size_t n) { data_.insert(data_.end(), n, 0); }
    // Zero-fills up to an absolute offset. Standing exactly on it adds nothing; being past it
    // throws, because the unsigned subtraction would otherwise wrap to a huge count.
    void pad_to(size_t offset) {
        if (offset < size())
            throw std::logic_error("layout overruns a fixed offset");
        zeros(offset - size());
    }
    void align2() {
        if (size() % 2)
            u8(0);
    }
    // ASCII text as UTF-16LE with its terminating zero.
    void utf16z(const std::string &text) {
        // The uint8_t cast stops a negative char from sign-extending: byte 0xE9 becomes 0x00E9,
        // not 0xFFE9.
        for (char c : text)
            u16(uint8_t(c));
        u16(0);
    }

    void put16(size_t at, uint16_t v) {
        data_.at(at) = uint8_t(v);
        data_.at(at + 1) = uint8_t(v >> 8);
    }
    void put32(size_t at, uint32_t v) {
        put16(at, uint16_t(v));
        put16(at + 2, uint16_t(v >> 16));
    }

  private:
    std::vector<uint8_t> data_;
};

} // namespace minidriver

// Bounds-checked little-endian reads from a resource. A read outside the data yields 0 and
// marks the reader failed, so a parser can read a whole record and check once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace minidriver {

class ByteReader {
  public:
    explicit ByteReader(std::span<const uint8_t> data) : data_(data) {}

    size_t size() const { return data_.size(); }
    bool ok() const { return ok_; }
    void fail() { ok_ = false; }
    bool has(size_t at, size_t n) const { return at <= data_.size() && n <= data_.size() - at; }

    uint8_t u8(size_t at) {
        if (!has(at, 1)) {
            ok_ = false;
            return 0;
        }
        return data_[at];
    }
    uint16_t u16(size_t at) {
        if (!has(at, 2)) {
            ok_ = false;
            return 0;
        }
        return uint16_t(data_[at] | data_[at + 1] << 8);
    }
    int16_t i16(size_t at) { return int16_t(u16(at)); }
    uint32_t u32(size_t at) {
        if (!has(at, 4)) {
            ok_ = false;
            return 0;
        }
        return uint32_t(u16(at)) | uint32_t(u16(at + 2)) << 16;
    }
    int32_t i32(size_t at) { return int32_t(u32(at)); }
    std::vector<uint8_t> bytes(size_t at, size_t n) {
        if (!has(at, n)) {
            ok_ = false;
            return {};
        }
        return std::vector<uint8_t>(data_.begin() + std::ptrdiff_t(at),
                                    data_.begin() + std::ptrdiff_t(at + n));
    }

  private:
    std::span<const uint8_t> data_;
    bool ok_ = true;
};

} // namespace minidriver

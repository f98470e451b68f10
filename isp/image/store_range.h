// Store File: which part of the code buffer the page's two texts name.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qvx {

inline constexpr std::string_view kStoreStartBelowZero =
    "Start Address is small in 0.\n      起始地址小于 0。";
inline constexpr std::string_view kStoreLengthTooSmall = "File length too small.\n文件长度不能小于 0。";
inline constexpr std::string_view kStoreLengthTooBig = "File length too big.\n文件长度太大。";

struct StoreRange {
    bool ok = false;
    std::string message; // the refusal box when not ok
    int32_t start = 0;
    int32_t end = 0; // inclusive
};

// Start from the last 4 characters of its text, length from the last 5 of its text (both hex).
StoreRange store_range(std::string_view start_text, std::string_view length_text);

// Store File is possible only while both texts hold something.
bool store_texts_complete(std::string_view start_text, std::string_view length_text);

} // namespace qvx

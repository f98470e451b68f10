// A compressor for the compressed-file format that LZ32 expands (COMPRESS.EXE's "SZDD" files),
// written from the format's public description, for test fixtures: the header (the magic bytes,
// method 'A', the last character of the original name, the expanded length), then LZSS data in
// a 4096-byte window that starts filled with blanks and is written from 4080 on; each flag byte
// tells, from its lowest bit, literal (1) or a reference of 3 to 18 bytes (0: two bytes, the
// window position's low 8 bits, then its high 4 bits and the length - 3).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lz_testing {

// The compressed image of data; lastNameCharacter is the character that the compressed file's
// name ("X.DL_") replaces ('L' for X.DLL).
std::vector<uint8_t> CompressLz(const std::vector<uint8_t> &data, char lastNameCharacter);
std::vector<uint8_t> CompressLz(const std::string &data, char lastNameCharacter);

} // namespace lz_testing

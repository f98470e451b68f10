/*
 * Builds the monitor image in the code buffer out of ROM parts, built-in rows and a start jump.
 * The caller reads a ROM file to address 0, has its first bytes moved up to their place, and does
 * the same with the second file. Low addresses thus serve both files as a landing area that is
 * blanked after each move, which is why the jump at address 0 has to come last. The functions
 * share only the buffer handed to them and write without bounds checks.
 */
#include "download/softice_image.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace download {

namespace {

// A blank row: 32 digits give 16 bytes of 0xFF. It is stored like any other row, so that the rows
// behind it keep their addresses.
constexpr std::string_view kFF = "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF";

// 32 hex digits per row, two per byte, in order.
constexpr std::array<std::string_view, kSoftIceLoaderRows> kLoader516 = {"43B14075B41075B30075B20BAFB6EF20",
                                                                         "E2FA53B1BFE4F5B500000053B1FC0200",
                                                                         "0080FEFFFFFFFFFFFFFFFFFFFFFFFFFF",
                                                                         kFF,
                                                                         kFF,
                                                                         kFF,
                                                                         kFF,
                                                                         kFF,
                                                                         "787FE4F5D0F6D8FD75810D02227043B1",
                                                                         "408E838F828583B48582B38DB575B20E",
                                                                         "AFB6EF20E2FA75B20C00AFB5122255EF",
                                                                         "B505037F00227FFE2243B1408E838F82",
                                                                         "8583B48582B375B20BAFB6EF20E2FA12",
                                                                         "22557F002253B1BFE4F5B522FFFFFFFF",
                                                                         kFF,
                                                                         "E4FDFCAF05AE0412223974802DFDE43C",
                                                                         "FCC3941140EDE4F50AF50B750823E4F5",
                                                                         "09FBFA850982850883E493FDAF0BAE0A",
                                                                         "12220E050BE50B7002050A0509E50970",
                                                                         "0205080BBB00010ABA10D8BB80D553B1",
                                                                         "FC02100080FEFFFFFFFFFFFFFFFFFFFF",
                                                                         kFF,
                                                                         kFF};

// Both loader sets need their entry row at the same position, since one jump serves both: (0x2200
// - 0x2180) / 16 = 8, so it is the ninth row, behind eight rows that fill 0x2180-0x21FF.
constexpr std::array<std::string_view, kSoftIceLoaderRows> kLoader58 = {"53B1FC43B14075B4F075B30075B20BAF",
                                                                        "B6EF20E2FA53B1BFE4F5B50200000221",
                                                                        "9EFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
                                                                        kFF,
                                                                        kFF,
                                                                        kFF,
                                                                        kFF,
                                                                        kFF,
                                                                        "53B1FC787FE4F5D0F6D8FD75810D0222",
                                                                        "7043B1408E838F828583B48582B38DB5",
                                                                        "75B20EAFB6EF20E2FA75B20C00AFB512",
                                                                        "2258EFB505037F00227FFE2243B1408E",
                                                                        "838F828583B48582B375B20BAFB6EF20",
                                                                        "E2FA1222587F002253B1BFE4F5B522FF",
                                                                        kFF,
                                                                        "E4FD7CE0AF05AE0412223C74802DFDE4",
                                                                        "3CFCC394F240ED750AE0750B00750823",
                                                                        "E4F509FBFA850982850883E493FDAF0B",
                                                                        "AE0A122211050BE50B7002050A0509E5",
                                                                        "09700205080BBB00010ABA10D8BB80D5",
                                                                        "53B1FC02100080FEFFFFFFFFFFFFFFFF",
                                                                        kFF,
                                                                        kFF};

// Six rows are 96 bytes, starting directly behind the model part. The caller's blanking leaves
// 0xFF from 0x3360 to the end of the programmed range.
constexpr std::array<std::string_view, kSoftIceTailRows> kTail516 = {
    "787FE4F5D0F6D8FD75810D02102D43B1", "408E838F828583B48582B375B20BAFB6",
    "EF20E2FA53B1BFE4F5B57F00227D007C", "22AF05AE0412100E74802DFDE43CFCC3",
    "943440EDE4FFFE12100E02218080FEFF", kFF};

constexpr std::array<std::string_view, kSoftIceTailRows> kTail58 = {
    "787FE4F5D0F6D8FD75810D02102F80FE", "43B1408E838F828583B48582B375B20B",
    "AFB6EF20E2FA53B1BFE4F5B57F00227D", "007C22AF05AE0412101074802DFDE43C",
    "FCC3943440EDE4FFFE12101002218080", "FEFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF"};

// Holds only for 0-9 and upper-case A-F, as nothing is checked: 'B' gives 66 - 65 + 10 = 11, but
// 'a' would give 42.
constexpr uint8_t hex_digit(char c) {
    return static_cast<uint8_t>(c <= '9' ? c - '0' : c - 'A' + 10);
}

// Rows are stored end to end: the address moves on by one per byte and is not realigned at a new
// row. A row shorter than 32 digits would therefore pull all later rows to lower addresses.
template <size_t N>
void store_rows(qvx::BufferBytes &buffer, uint32_t at, const std::array<std::string_view, N> &rows) {
    for (std::string_view row : rows)
        for (size_t i = 0; i + 1 < row.size(); i += 2)
            buffer[at++] = static_cast<uint8_t>(hex_digit(row[i]) * 16 + hex_digit(row[i + 1]));
}

} // namespace

// Must run after each read, before the next one lands on the same addresses. The target has to be
// at least count, or the refill would wipe the start of the moved copy; the caller moves 384 bytes
// to 0x2000 and 4096 to 0x2300.
void place_rom_prefix(qvx::BufferBytes &buffer, size_t count, uint32_t to) {
    std::copy_n(buffer.begin(), count, buffer.begin() + to);
    // Without this, a shorter second file would be completed with bytes of the first.
    std::fill_n(buffer.begin(), count, uint8_t{0xFF});
}

void place_builtin_rows(qvx::BufferBytes &buffer, const QString &image_file) {
    // The compare is exact, case included. The caller passes the name it looked for, not the
    // spelling found in the folder, so a ROM file named in another case does not change the
    // choice.
    const bool is516 = image_file == QLatin1String(kSoftIce516File);
    store_rows(buffer, kSoftIceLoaderRowsAt, is516 ? kLoader516 : kLoader58);
    store_rows(buffer, kSoftIceTailRowsAt, is516 ? kTail516 : kTail58);
}

void place_start_jump(qvx::BufferBytes &buffer) {
    // LJMP takes its target high byte first, so 0x22, 0x00 means 0x2200.
    buffer[0] = 0x02;
    buffer[1] = 0x22;
    buffer[2] = 0x00;
}

} // namespace download

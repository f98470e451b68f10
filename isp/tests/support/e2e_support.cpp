/*
 * Builds a patterned firmware image, encodes it as Intel-HEX text and writes that text to disk;
 * Watch separately runs a callback from a Qt timer.
 */
#include "support/e2e_support.h"

#include <QFile>

#include <algorithm>
#include <cstdio>

namespace qvx_test {

Watch::Watch(std::function<void()> check) : check_(std::move(check)) {
    timer_.setInterval(2);
    // Timeouts arrive only while this thread runs its event loop, so the check never interrupts
    // code between two waits.
    QObject::connect(&timer_, &QTimer::timeout, [this] { check_(); });
    timer_.start();
}

std::vector<uint8_t> pattern_image(int size) {
    std::vector<uint8_t> image(static_cast<size_t>(std::max(size, 0)));
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<uint8_t>((i * 37 + 11) & 0xFF);
    return image;
}

std::string hex_file_text(const std::vector<uint8_t> &image) {
    std::string text;
    char field[16];
    const int size = static_cast<int>(image.size());
    for (int at = 0; at < size; at += 16) {
        const int n = std::min(16, size - at);
        int sum = n + (at >> 8) + (at & 0xFF);
        std::snprintf(field, sizeof field, ":%02X%04X00", n, at);
        text += field;
        for (int i = 0; i < n; ++i) {
            std::snprintf(field, sizeof field, "%02X", image[static_cast<size_t>(at + i)]);
            text += field;
            sum += image[static_cast<size_t>(at + i)];
        }
        // The checksum brings the record's bytes to 0 modulo 256: a one-byte image 0B sums to 1 +
        // 11 = 12, hence F4 and the line :010000000BF4. The outer mask turns 256 into 00.
        std::snprintf(field, sizeof field, "%02X\n", (256 - (sum & 0xFF)) & 0xFF);
        text += field;
    }
    text += ":00000001FF\n";
    return text;
}

bool write_hex_file(const QString &path, const std::vector<uint8_t> &image) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const std::string text = hex_file_text(image);
    return file.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size());
}

} // namespace qvx_test

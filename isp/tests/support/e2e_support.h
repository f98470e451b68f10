// Helpers for end-to-end tests of the real window: a check that runs inside the window's waits,
// and Intel-HEX firmware files with a recognisable pattern.
#pragma once

#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qvx_test {

// Runs `check` every few milliseconds while a job of the window runs (its waits run the events).
class Watch {
  public:
    explicit Watch(std::function<void()> check);

  private:
    QTimer timer_;
    std::function<void()> check_;
};

// `size` bytes of a pattern that differs from byte to byte (address i holds (i x 37 + 11) & 0xFF).
std::vector<uint8_t> pattern_image(int size);

// The Intel-HEX text of `image` from address 0: data records of 16 bytes, then the end record.
std::string hex_file_text(const std::vector<uint8_t> &image);

// Writes hex_file_text(image) to `path`; false when the file cannot be written.
bool write_hex_file(const QString &path, const std::vector<uint8_t> &image);

} // namespace qvx_test

// The typed commands of the custom-command and ISP DEMO pages: a hex text turned into the bytes it
// stands for, and the serial settings text of a row of four lists (baud, parity, data bits, stop
// bits). Pure code.
#pragma once

#include <QString>

#include <cstdint>
#include <vector>

namespace download {

// A typed hex command to bytes, as the tool has always read it: spaces (only spaces, not tabs) are
// trimmed from both ends, then the text is eaten two characters at a time, trimming spaces again
// after each pair. A pair that starts below "0" (a control character, space, punctuation) is dropped
// whole; any other pair gives the value of its leading hex digits ("1G" gives 01, "G1" gives 00).
// So "12 34 56" and "123456" give 12 34 56, "12345" gives 12 34 05, and a CR LF line break is one
// dropped pair.
std::vector<uint8_t> hex_text_to_bytes(const QString &text);

// The text of a multi-line text box with its line breaks as CR LF, the way the command boxes have
// always delivered them: hex_text_to_bytes drops a CR LF as one pair, where a lone line feed would
// take the next digit with it.
QString with_crlf_line_breaks(const QString &box_text);

// "38400,E,8,1" from the texts of the four lists: the trimmed baud, the first letter of the parity
// ("Even" gives E), the trimmed data bits and the trimmed stop bits.
QString serial_settings_text(const QString &baud, const QString &parity, const QString &data_bits,
                             const QString &stop_bits);

} // namespace download

/*
 * Converts typed text into what the serial port needs: command bytes and a settings string. For a
 * multi-line box, the line breaks are normalised first and the hex parser then consumes the result
 * pair by pair.
 */
#include "download/hex_command.h"

namespace download {

namespace {

// Trims spaces only: a tab or line break at either end stays where it is.
QString trim_spaces(const QString &s) {
    qsizetype first = 0;
    qsizetype last = s.size();
    // On text of spaces only, `first` reaches `last`, the second loop does not run and the result
    // is empty.
    while (first < last && s.at(first) == QLatin1Char(' '))
        ++first;
    while (last > first && s.at(last - 1) == QLatin1Char(' '))
        --last;
    return s.mid(first, last - first);
}

int hex_digit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return -1;
}

} // namespace

std::vector<uint8_t> hex_text_to_bytes(const QString &text) {
    std::vector<uint8_t> bytes;
    QString rest = trim_spaces(text);
    while (!rest.isEmpty()) {
        const QString pair = rest.left(2);
        // Trimming comes after the pair is cut, so a space can be its second half: "1 23" gives 01
        // 23.
        rest = trim_spaces(rest.mid(2));
        if (pair.at(0).unicode() < u'0')
            continue;
        int value = 0;
        for (QChar c : pair) {
            const int d = hex_digit(c);
            if (d < 0)
                break;
            // Two digits reach at most 255, so the cast below loses nothing.
            value = value * 16 + d;
        }
        bytes.push_back(static_cast<uint8_t>(value));
    }
    return bytes;
}

QString with_crlf_line_breaks(const QString &box_text) {
    QString text = box_text;
    // Existing CR LF must shrink to LF first, or the last step would make CR CR LF, whose LF pairs
    // with the next digit and drops it.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QChar(QChar::ParagraphSeparator), QLatin1Char('\n'));
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}

QString serial_settings_text(const QString &baud, const QString &parity, const QString &data_bits,
                             const QString &stop_bits) {
    // Parity is not trimmed: a leading space would be taken as its letter.
    return trim_spaces(baud) + QLatin1Char(',') + parity.left(1) + QLatin1Char(',') + trim_spaces(data_bits) +
           QLatin1Char(',') + trim_spaces(stop_bits);
}

} // namespace download

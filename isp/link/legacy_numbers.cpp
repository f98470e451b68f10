#include "link/legacy_numbers.h"

#include <cmath>
#include <cstdlib>

namespace isp {

int64_t roundHalfEven(double value) {
    double down = std::floor(value);
    double diff = value - down;
    if (diff > 0.5)
        return static_cast<int64_t>(down) + 1;
    if (diff < 0.5)
        return static_cast<int64_t>(down);
    int64_t d = static_cast<int64_t>(down);
    return (d % 2 == 0) ? d : d + 1;
}

double leadingNumber(std::string_view text) {
    // Blanks may appear anywhere inside the number; they are dropped before it is read.
    std::string digits;
    size_t i = 0;
    auto skipBlanks = [&] {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r'))
            ++i;
    };
    skipBlanks();
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        digits += text[i++];
    bool point = false;
    bool any = false;
    for (;; ++i) {
        skipBlanks();
        if (i >= text.size())
            break;
        char c = text[i];
        if (c >= '0' && c <= '9') {
            digits += c;
            any = true;
        } else if (c == '.' && !point) {
            digits += c;
            point = true;
        } else {
            break;
        }
    }
    if (!any)
        return 0.0;
    // Optional exponent (E or D, as the old run-time allowed), only when digits follow it.
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
        size_t j = i + 1;
        std::string exp = "e";
        if (j < text.size() && (text[j] == '+' || text[j] == '-'))
            exp += text[j++];
        size_t start = j;
        while (j < text.size() && text[j] >= '0' && text[j] <= '9')
            exp += text[j++];
        if (j > start)
            digits += exp;
    }
    return std::strtod(digits.c_str(), nullptr);
}

int versionIndex(std::string_view firmwareVersion) {
    return static_cast<int>(std::floor(leadingNumber(firmwareVersion) * 10 + 0.5));
}

std::string endSuffix(std::string_view hhmmss) {
    std::string s = " (End: ";
    s += hhmmss;
    s += ")";
    return s;
}

} // namespace isp

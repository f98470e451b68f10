// wsprintfW / wvsprintfW: the user32 formatter. Its own rules differ from printf's: %s takes a
// WCHAR string (%hs and %S an 8-bit one), %l means 32 bits, there is no floating point, a null
// string prints "(null)" and the output stops at 1024 characters including the terminator
// (an output that reaches 1023 characters returns 1024).
#include <windows.h>

#include <string>

namespace {

// Counts WCHARs including the terminator, so at most 1023 characters of text reach the caller. It
// also caps width and precision.
constexpr int kMaxOutput = 1024;

// The parsed form of one conversion, made afresh at each '%' so that no flag carries over to the
// next.
struct Spec {
    bool left = false;
    bool zero = false;
    bool alternate = false;
    int width = 0;
    // -1 means no precision was given. A '.' without digits gives 0, which cuts a string to
    // nothing but still prints a number's digits.
    int precision = -1;
    bool narrow = false; // h
    bool wide = false;   // l / w
};

void Pad(std::u16string &out, size_t n, char16_t c) {
    out.append(n, c);
}

// Appends one converted item, padded to the width. The prefix is kept apart from the body so that
// zeros go between them: "%#06x" with 255 has 2 + 2 characters, pads by 2 and gives "0x00ff". Left
// alignment is tested first and therefore overrides the zero flag.
void Emit(std::u16string &out, const Spec &s, const std::u16string &body, const std::u16string &prefix = {}) {
    size_t len = body.size() + prefix.size();
    size_t pad = s.width > 0 && static_cast<size_t>(s.width) > len ? s.width - len : 0;
    if (s.left) {
        out += prefix;
        out += body;
        Pad(out, pad, u' ');
    } else if (s.zero) {
        out += prefix;
        Pad(out, pad, u'0');
        out += body;
    } else {
        Pad(out, pad, u' ');
        out += prefix;
        out += body;
    }
}

// Builds the digits from the lowest up, inserting each at the front, then adds zeros up to the
// precision. The do loop runs at least once, so 0 prints as "0" even with precision 0.
std::u16string Digits(uint32_t v, unsigned base, bool upper, int precision) {
    const char *set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::u16string d;
    do {
        d.insert(d.begin(), static_cast<char16_t>(set[v % base]));
        v /= base;
    } while (v != 0);
    if (precision >= 0 && d.size() < static_cast<size_t>(precision)) {
        d.insert(0, precision - d.size(), u'0');
    }
    return d;
}

} // namespace

// The text is built in a local string and copied out at the end, so arguments are read before
// lpOut is written. No buffer size is passed in: lpOut needs room for 1024 WCHARs unless the
// caller knows the output is shorter. A null buffer or format returns 0 and writes nothing.
extern "C" int WINAPI wvsprintfW(LPWSTR lpOut, LPCWSTR lpFmt, va_list arglist) {
    if (!lpOut || !lpFmt) {
        return 0;
    }
    va_list ap;
    va_copy(ap, arglist);
    std::u16string out;
    // The limit is tested between items only. One wide conversion can take the string past it, and
    // the surplus is cut off after the loop.
    for (LPCWSTR p = lpFmt; *p && out.size() < kMaxOutput; ++p) {
        if (*p != u'%') {
            out += *p;
            continue;
        }
        LPCWSTR start = p++;
        Spec s;
        for (;; ++p) {
            if (*p == u'-') {
                s.left = true;
            } else if (*p == u'0') {
                s.zero = true;
            } else if (*p == u'#') {
                s.alternate = true;
            } else {
                break;
            }
        }
        while (*p >= u'0' && *p <= u'9') {
            s.width = s.width * 10 + (*p++ - u'0');
            // Capping inside the loop keeps the next step at 10249 or less, so a long run of
            // digits cannot overflow the int. Precision is capped the same way.
            if (s.width > kMaxOutput) {
                s.width = kMaxOutput;
            }
        }
        if (*p == u'.') {
            ++p;
            s.precision = 0;
            while (*p >= u'0' && *p <= u'9') {
                s.precision = s.precision * 10 + (*p++ - u'0');
                if (s.precision > kMaxOutput) {
                    s.precision = kMaxOutput;
                }
            }
        }
        // The size letter matters only to the character and string conversions; the integer ones
        // read 32 bits with or without it.
        if (*p == u'l' || *p == u'w') {
            s.wide = true;
            ++p;
        } else if (*p == u'h') {
            s.narrow = true;
            ++p;
        }
        switch (*p) {
        case u'%':
            out += u'%';
            break;
        case u'c':
        case u'C': {
            bool narrowChar = s.narrow || (*p == u'C' && !s.wide);
            int v = va_arg(ap, int);
            char16_t c =
                narrowChar ? static_cast<char16_t>(static_cast<unsigned char>(v)) : static_cast<char16_t>(v);
            // A null character is dropped together with its padding, since it would end the output
            // string early for the caller.
            if (c != 0) {
                Emit(out, s, std::u16string(1, c));
            }
            break;
        }
        case u's':
        case u'S': {
            bool narrowStr = s.narrow || (*p == u'S' && !s.wide);
            std::u16string body;
            if (narrowStr) {
                const char *a = va_arg(ap, const char *);
                if (!a) {
                    a = "(null)";
                }
                for (; *a && (s.precision < 0 || body.size() < static_cast<size_t>(s.precision)); ++a) {
                    // Each byte becomes the code unit of the same value, with no code page
                    // conversion. The unsigned char cast keeps 0xE9 from being sign-extended to
                    // 0xFFE9.
                    body += static_cast<char16_t>(static_cast<unsigned char>(*a));
                }
            } else {
                const WCHAR *w = va_arg(ap, const WCHAR *);
                if (!w) {
                    w = u"(null)";
                }
                for (; *w && (s.precision < 0 || body.size() < static_cast<size_t>(s.precision)); ++w) {
                    body += *w;
                }
            }
            Spec t = s;
            // Strings are padded with spaces even when the zero flag is given.
            t.zero = false;
            Emit(out, t, body);
            break;
        }
        case u'd':
        case u'i': {
            int32_t v = va_arg(ap, int32_t);
            // Negating in unsigned arithmetic also works for INT32_MIN, whose magnitude 2147483648
            // does not fit in an int32_t.
            uint32_t mag = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
            std::u16string body = Digits(mag, 10, false, s.precision);
            if (v < 0) {
                // With zero padding the sign must come before the zeros, so it is written first
                // and takes one column of the width. "%05d" with -42 writes '-', then pads "42" to
                // 4, giving "-0042".
                if (s.zero && !s.left) {
                    Spec t = s;
                    t.width = s.width > 0 ? s.width - 1 : 0;
                    out += u'-';
                    Emit(out, t, body);
                } else {
                    Emit(out, s, u"-" + body);
                }
            } else {
                Emit(out, s, body);
            }
            break;
        }
        case u'u':
            Emit(out, s, Digits(va_arg(ap, uint32_t), 10, false, s.precision));
            break;
        case u'x':
        case u'X': {
            uint32_t v = va_arg(ap, uint32_t);
            bool upper = *p == u'X';
            // Unlike printf's, the '#' prefix goes before a zero too.
            std::u16string prefix = s.alternate ? (upper ? u"0X" : u"0x") : u"";
            Emit(out, s, Digits(v, 16, upper, s.precision), prefix);
            break;
        }
        case u'p': {
            uintptr_t v = reinterpret_cast<uintptr_t>(va_arg(ap, void *));
            std::u16string body;
            // Goes from the top four bits to the lowest, so leading zeros are kept: a 64-bit
            // pointer always gives 16 digits.
            for (int shift = static_cast<int>(sizeof(v) * 8) - 4; shift >= 0; shift -= 4) {
                body += static_cast<char16_t>("0123456789ABCDEF"[(v >> shift) & 0xF]);
            }
            Emit(out, s, body);
            break;
        }
        // Stepping back lets the loop's own ++p land on the terminator again instead of running
        // past it. Flags or digits after that last '%' are dropped with it.
        case 0:
            // A lone '%' at the end of the format is dropped.
            --p;
            break;
        default:
            // Unknown conversions are copied as they stand, without the '%'.
            out.append(start + 1, p + 1);
            break;
        }
    }
    va_end(ap);
    // Output that reaches the limit keeps room for the terminator and counts the full 1024.
    int written = static_cast<int>(out.size());
    if (out.size() >= kMaxOutput - 1) {
        out.resize(kMaxOutput - 1);
        written = kMaxOutput;
    }
    std::copy(out.begin(), out.end(), lpOut);
    lpOut[out.size()] = 0;
    return written;
}

// Declared without WINAPI because a variadic function needs the caller to clean up the stack.
extern "C" int wsprintfW(LPWSTR lpOut, LPCWSTR lpFmt, ...) {
    va_list ap;
    va_start(ap, lpFmt);
    int n = wvsprintfW(lpOut, lpFmt, ap);
    va_end(ap);
    return n;
}

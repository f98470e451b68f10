// Conversions between the layer's UTF-16 strings and the host's UTF-8, and the simple case
// folding that Windows uses for file names, registry keys and lstrcmpiW.
#pragma once

#include <string>
#include <string_view>

#include <windows.h>

namespace winapi_internal {

std::string Utf8FromWide(std::u16string_view text);
std::u16string WideFromUtf8(std::string_view text);
// 8-bit API strings: the machine's ANSI code page is taken as Latin-1.
std::u16string WideFromAnsi(std::string_view text);
// The other way: characters outside Latin-1 become '?', as the default character does.
std::string AnsiFromWide(std::u16string_view text);

// Upper case for the Latin letters of the Basic Latin and Latin-1 ranges, Greek and Cyrillic.
char16_t FoldCase(char16_t c);
bool EqualNoCase(std::u16string_view a, std::u16string_view b);
// <0, 0, >0 by folded code unit.
int CompareNoCase(std::u16string_view a, std::u16string_view b);

std::u16string_view View(LPCWSTR text);

// An 8-bit argument of an A call in the form its W call takes: null stays null, and a resource
// ordinal (a pointer whose high word is 0) passes unchanged.
class WideArg {
  public:
    explicit WideArg(LPCSTR text)
        : ordinal_(text != nullptr && (reinterpret_cast<ULONG_PTR>(text) >> 16) == 0), null_(text == nullptr),
          value_(null_ || ordinal_ ? std::u16string() : WideFromAnsi(text)), raw_(text) {}
    LPCWSTR get() const {
        if (null_)
            return nullptr;
        return ordinal_ ? reinterpret_cast<LPCWSTR>(raw_) : reinterpret_cast<LPCWSTR>(value_.c_str());
    }
    const std::u16string &text() const { return value_; }

  private:
    bool ordinal_, null_;
    std::u16string value_;
    LPCSTR raw_;
};

} // namespace winapi_internal

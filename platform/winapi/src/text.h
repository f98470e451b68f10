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

// Upper case for the Latin letters of the Basic Latin and Latin-1 ranges, Greek and Cyrillic.
char16_t FoldCase(char16_t c);
bool EqualNoCase(std::u16string_view a, std::u16string_view b);
// <0, 0, >0 by folded code unit.
int CompareNoCase(std::u16string_view a, std::u16string_view b);

std::u16string_view View(LPCWSTR text);

} // namespace winapi_internal

// One spelling for wide-character literals in both builds: WSTR("Local Port") is L"Local Port"
// where WCHAR is wchar_t (Windows) and u"Local Port" where WCHAR is char16_t (the Linux layer).
#pragma once

#if defined(_WIN32)
#define WSTR_CAT_(s) L##s
#else
#define WSTR_CAT_(s) u##s
#endif
#define WSTR(s) WSTR_CAT_(s)

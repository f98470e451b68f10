// Built only in the Windows build: a caller that links VKWPLX00 the way the port monitor and
// the settings program do, so that the test run sees which names its import table asks for.
#include <windows.h>

#include <language_file_names.h>

int main() {
    WCHAR name[13];
    ZQNGetHelpFileName(name);
    ZQNGetLanguageDLLName(name);
    ZQNGetLanguageUXDLLName(name);
    return 0;
}

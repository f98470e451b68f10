// The system's texts for the error codes programs show to users.
#include <windows.h>

#include <map>
#include <string>

// Looks the code up in a fixed table of English texts; the source, language and insert arguments
// are ignored. Returns the length without the terminator, or 0 with the reason in the last error.
extern "C" DWORD WINAPI FormatMessageW(DWORD dwFlags, LPCVOID, DWORD dwMessageId, DWORD, LPWSTR lpBuffer,
                                       DWORD nSize, va_list *) {
    // Built once, at the first call, and only read afterwards.
    static const std::map<DWORD, std::u16string> texts = {
        {0, u"The operation completed successfully."},
        {1, u"Incorrect function."},
        {2, u"The system cannot find the file specified."},
        {3, u"The system cannot find the path specified."},
        {5, u"Access is denied."},
        {6, u"The handle is invalid."},
        {8, u"Not enough storage is available to process this command."},
        {21, u"The device is not ready."},
        {28, u"The printer is out of paper."},
        {29, u"The system cannot write to the specified device."},
        {30, u"The system cannot read from the specified device."},
        {31, u"A device attached to the system is not functioning."},
        {32, u"The process cannot access the file because it is being used by another process."},
        {63, u"Your file waiting to be printed was deleted."},
        {80, u"The file exists."},
        {87, u"The parameter is incorrect."},
        {112, u"There is not enough space on the disk."},
        {122, u"The data area passed to a system call is too small."},
        {123, u"The filename, directory name, or volume label syntax is incorrect."},
        {126, u"The specified module could not be found."},
        {170, u"The requested resource is in use."},
        {183, u"Cannot create a file when that file already exists."},
    };
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER, lpBuffer would be the address of a pointer and not a
    // buffer to fill, so that form is refused.
    if (!(dwFlags & FORMAT_MESSAGE_FROM_SYSTEM) || (dwFlags & FORMAT_MESSAGE_ALLOCATE_BUFFER) ||
        lpBuffer == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto it = texts.find(dwMessageId);
    if (it == texts.end()) {
        SetLastError(317); // ERROR_MR_MID_NOT_FOUND
        return 0;
    }
    // System messages end with a line break, which counts towards the length. "Access is denied."
    // has 17 characters, so code 5 gives 19 and needs nSize of at least 20.
    std::u16string text = it->second + u"\r\n";
    // nSize counts characters, not bytes, and must include the terminator.
    if (text.size() + 1 > nSize) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::copy(text.begin(), text.end(), lpBuffer);
    lpBuffer[text.size()] = 0;
    return (DWORD)text.size();
}

/*
 * Decides by the file name first and looks at the content only when the name does not settle it.
 */
#include "image/firmware_readers.h"

#include "image/hex_text.h"

namespace qvx {

FirmwareKind firmware_kind(std::string_view file_name, std::string_view content) {
    std::string upper(file_name);
    for (char &c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    if (upper.find(".HEX") != std::string::npos)
        return FirmwareKind::Hex;

    size_t pos = 0;
    int items = 0;
    while (items < 3 && pos < content.size()) {
        size_t end = content.find_first_of(",\r\n", pos);
        if (end == std::string_view::npos)
            end = content.size();
        const std::string_view item = trim_blanks(content.substr(pos, end - pos));
        // An empty item also means BIN, so a blank line among the first three items rules out HEX.
        if (item.empty() || item.front() != ':')
            return FirmwareKind::Bin;
        ++items;
        pos = end;
        // An item ends at a comma or at one line end (CR LF counts as one).
        if (pos < content.size() && content[pos] == '\r' && pos + 1 < content.size() &&
            content[pos + 1] == '\n')
            pos += 2;
        else if (pos < content.size())
            pos += 1;
    }
    // Content that ends after one or two good items is still HEX; empty content has none and is
    // BIN.
    return items > 0 ? FirmwareKind::Hex : FirmwareKind::Bin;
}

} // namespace qvx

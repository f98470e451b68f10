/*
 * Finds values in a version block held in memory, without copying them: results are offsets into
 * the caller's bytes. QueryVersionValue reads the root node and goes down one level for each part
 * of the path, scanning siblings until a key matches. ReadNode checks every length against the
 * enclosing node before anything relies on it, so a damaged node ends the search with nullopt.
 * FixedVersionOf builds on the same query, with the path of the root.
 */
#include "version_block.h"

#include <vector>

#include "text.h"

namespace winapi_internal {

namespace {

uint16_t Word(const uint8_t *p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t Dword(const uint8_t *p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

size_t Align4(size_t offset) {
    return (offset + 3) & ~static_cast<size_t>(3);
}

struct Node {
    size_t start = 0, end = 0; // the node within the block
    std::u16string key;
    size_t value = 0; // offset of the value
    uint32_t valueLength = 0;
    bool text = false;
    size_t children = 0; // offset of the first child
};

// The node at offset, within [offset, limit); nullopt when it does not hold together.
std::optional<Node> ReadNode(const uint8_t *block, size_t offset, size_t limit) {
    if (limit - offset < 6)
        return std::nullopt;
    Node n;
    n.start = offset;
    size_t length = Word(block + offset);
    // The minimum of 6 also guarantees that the sibling scan moves forward; a length of 0 would
    // keep it at the same node.
    if (length < 6 || length > limit - offset)
        return std::nullopt;
    n.end = offset + length;
    n.valueLength = Word(block + offset + 2);
    n.text = Word(block + offset + 4) == 1;
    size_t p = offset + 6;
    for (;;) {
        if (n.end - p < 2)
            return std::nullopt;
        char16_t c = Word(block + p);
        p += 2;
        if (c == 0)
            break;
        n.key += c;
    }
    // Padding counts from the start of the block. A root key of 15 characters ends at 6 + 32 = 38,
    // so its value starts at 40.
    n.value = Align4(p);
    size_t valueBytes = n.text ? static_cast<size_t>(n.valueLength) * 2 : n.valueLength;
    if (n.value > n.end || valueBytes > n.end - n.value)
        return std::nullopt;
    n.children = Align4(n.value + valueBytes);
    // The last value may lack its padding, which would put the children past the end.
    if (n.children > n.end)
        n.children = n.end;
    return n;
}

std::vector<std::u16string_view> Parts(std::u16string_view path) {
    std::vector<std::u16string_view> parts;
    size_t i = 0;
    while (i < path.size()) {
        size_t next = path.find(u'\\', i);
        if (next == std::u16string_view::npos)
            next = path.size();
        // Empty parts are dropped, so "\" gives no parts and names the root itself.
        if (next > i)
            parts.push_back(path.substr(i, next - i));
        i = next + 1;
    }
    return parts;
}

} // namespace

std::optional<VersionValue> QueryVersionValue(const uint8_t *block, size_t size, std::u16string_view path) {
    std::optional<Node> node = ReadNode(block, 0, size);
    if (!node)
        return std::nullopt;
    for (std::u16string_view part : Parts(path)) {
        std::optional<Node> found;
        size_t at = node->children;
        while (at < node->end) {
            std::optional<Node> child = ReadNode(block, at, node->end);
            if (!child)
                return std::nullopt;
            if (EqualNoCase(child->key, part)) {
                found = child;
                break;
            }
            at = Align4(child->end);
        }
        if (!found)
            return std::nullopt;
        node = found;
    }
    return VersionValue{node->value, node->valueLength, node->text};
}

std::optional<FixedVersion> FixedVersionOf(const uint8_t *block, size_t size) {
    std::optional<VersionValue> root = QueryVersionValue(block, size, u"\\");
    // The length is tested before the signature is read; it also covers the fields below, which
    // end at byte 40.
    if (!root || root->text || root->length < 52 || Dword(block + root->offset) != 0xFEEF04BDu)
        return std::nullopt;
    const uint8_t *info = block + root->offset;
    FixedVersion v;
    v.fileMS = Dword(info + 8);
    v.fileLS = Dword(info + 12);
    v.fileType = Dword(info + 36);
    return v;
}

} // namespace winapi_internal

#include "fundor/ControlBytes.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "basis/Utf8.h"

namespace {

constexpr size_t plainBlockBytes = 64;

unsigned char byteAt(std::string_view text, size_t at) { return static_cast<unsigned char>(text[at]); }

bool isC1Control(unsigned char byte) { return byte >= 0x80 && byte <= 0x9f; }

// Whether the character of the given length at the position is a control:
// a C0 byte or DEL, a C1 control in UTF-8, or a raw C1 byte that is no part
// of a valid sequence.
bool isControl(std::string_view text, size_t at, size_t length) {
    const unsigned char byte = byteAt(text, at);
    if (length == 2) return byte == 0xc2 && isC1Control(byteAt(text, at + 1));
    return length == 1 && (byte < 0x20 || byte == 0x7f || isC1Control(byte));
}

void appendEscaped(std::string& escaped, unsigned char byte) {
    if (byte == '\n') {
        escaped += "\\n";
    } else if (byte == '\r') {
        escaped += "\\r";
    } else if (byte == '\t') {
        escaped += "\\t";
    } else {
        char hex[5];
        std::snprintf(hex, sizeof hex, "\\x%02x", byte);
        escaped += hex;
    }
}

// Whether the block of bytes from the position is printable ASCII, tested
// eight bytes at a time, so that plain text passes at the speed of memory.
bool isPlainBlock(std::string_view text, size_t at) {
    constexpr uint64_t ones = 0x0101010101010101, highBits = 0x8080808080808080;
    uint64_t unusual = 0;
    for (size_t n = at; n < at + plainBlockBytes; n += sizeof(uint64_t)) {
        uint64_t word;
        std::memcpy(&word, text.data() + n, sizeof word);
        // A byte below 0x20 borrows into its high bit, DEL and above carry
        // or have it: a mark in some byte whenever one is not plain.
        unusual |= ((word - 0x20 * ones) & ~word) | word | (word + ones);
    }
    return (unusual & highBits) == 0;
}

// The position of the first control at or after from, npos when none, and
// its length in bytes.
size_t nextControl(std::string_view text, size_t from, size_t& length) {
    size_t at = from;
    while (at < text.size()) {
        if (at + plainBlockBytes <= text.size() && isPlainBlock(text, at)) {
            at += plainBlockBytes;
            continue;
        }
        // A valid sequence is taken whole, so that none of its bytes is
        // taken for a raw C1 byte; any other byte alone.
        length = utf8SequenceAt(text, at).length;
        if (length == 0) length = 1;
        if (isControl(text, at, length)) return at;
        at += length;
    }
    return std::string_view::npos;
}

}  // namespace

std::string escapeControlBytes(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    // The bytes from here to the next control are kept as they are.
    size_t kept = 0;
    size_t length = 0;
    for (size_t at; (at = nextControl(text, kept, length)) != std::string_view::npos; kept = at + length) {
        escaped.append(text, kept, at - kept);
        for (size_t n = at; n < at + length; ++n) appendEscaped(escaped, byteAt(text, n));
    }
    escaped.append(text, kept, std::string_view::npos);
    return escaped;
}

bool hasControlBytes(std::string_view text) {
    size_t length = 0;
    return nextControl(text, 0, length) != std::string_view::npos;
}

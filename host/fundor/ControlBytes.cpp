#include "fundor/ControlBytes.h"

#include <cstdio>

#include "basis/Utf8.h"

namespace {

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

}  // namespace

std::string escapeControlBytes(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    size_t at = 0;
    while (at < text.size()) {
        // A valid sequence is taken whole, so that none of its bytes is
        // taken for a raw C1 byte; any other byte alone.
        size_t length = utf8SequenceAt(text, at).length;
        if (length == 0) length = 1;
        if (isControl(text, at, length)) {
            for (size_t n = at; n < at + length; ++n) appendEscaped(escaped, byteAt(text, n));
        } else {
            escaped.append(text, at, length);
        }
        at += length;
    }
    return escaped;
}

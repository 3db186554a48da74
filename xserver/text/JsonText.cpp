/*
 * Builds JSON text from lists of integers, reals and strings, and wraps a body in an HTTP reply.
 * Each value is first turned into a finished JSON token, then the tokens are joined into one array
 * per kind, and the arrays into one object per side. The functions share no state, so they can be
 * called in any order.
 */
#include "JsonText.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "basis/Utf8.h"
#include "basis/ValueKinds.h"

namespace xservertext {

namespace {

constexpr char replacementCharacter[] = "\xEF\xBF\xBD";

void appendEscapedControl(std::string& out, unsigned code) {
    switch (code) {
        case '\b':
            out += "\\b";
            return;
        case '\f':
            out += "\\f";
            return;
        case '\n':
            out += "\\n";
            return;
        case '\r':
            out += "\\r";
            return;
        case '\t':
            out += "\\t";
            return;
    }
    // Room for the backslash, "u", four digits and the NUL, seven in all; callers pass codes up to
    // 0x9F, so four digits suffice.
    std::array<char, 8> escape;
    std::snprintf(escape.data(), escape.size(), "\\u%04x", code);
    out += escape.data();
}

// Key and items go in unescaped, so each item must already be valid JSON. No items give an empty
// array.
void appendList(std::string& out, const char* key, const std::vector<std::string>& items) {
    out += '"';
    out += key;
    out += "\":[";
    for (size_t k = 0; k < items.size(); ++k) {
        if (k > 0) out += ',';
        out += items[k];
    }
    out += ']';
}

std::string sideJson(const ValueLists& values) {
    std::vector<std::string> ints, reals, strings;
    for (int value : values.ints) ints.push_back(std::to_string(value));
    for (double value : values.reals) reals.push_back(jsonNumber(value));
    for (const std::string& value : values.strings) strings.push_back(jsonString(value));
    std::string out = "{";
    appendList(out, integerKind.shortName, ints);
    out += ',';
    appendList(out, realKind.shortName, reals);
    out += ',';
    appendList(out, textKind.shortName, strings);
    out += '}';
    return out;
}

}  // namespace

std::string jsonNumber(double value) {
    if (!std::isfinite(value)) return "null";
    // The shortest form of a double takes at most 24 characters, so the conversion cannot run out
    // of room. It writes no NUL; result.ptr marks the end.
    std::array<char, 32> text;
    const std::to_chars_result result = std::to_chars(text.data(), text.data() + text.size(), value);
    return std::string(text.data(), result.ptr);
}

std::string jsonString(std::string_view text) {
    std::string out = "\"";
    size_t at = 0;
    while (at < text.size()) {
        const Utf8Sequence sequence = utf8SequenceAt(text, at);
        const size_t length = sequence.length;
        if (length == 0) {
            // One U+FFFD for each longest start of a valid sequence.
            out += replacementCharacter;
            // This must be at least 1, or the loop would never move on.
            at += sequence.invalidLength;
            continue;
        }
        const auto lead = static_cast<unsigned char>(text[at]);
        const auto second = length == 2 ? static_cast<unsigned char>(text[at + 1]) : 0;
        if (lead < 0x20 || lead == 0x7F) {
            appendEscapedControl(out, lead);
        } else if (lead == 0xC2 && second <= 0x9F) {
            appendEscapedControl(out, second);  // U+0080 to U+009F
        } else if (lead == '"' || lead == '\\') {
            out += '\\';
            out += static_cast<char>(lead);
        } else {
            out.append(text.substr(at, length));
        }
        at += length;
    }
    out += '"';
    return out;
}

std::string valuesJson(const ValueLists& inputs, const ValueLists& outputs) {
    return "{\"inputs\":" + sideJson(inputs) + ",\"outputs\":" + sideJson(outputs) + "}";
}

// The length counts bytes, not characters, so a body with multi-byte UTF-8 is still measured
// correctly.
std::string jsonReply(const std::string& body) {
    return "HTTP/1.1 200 OK\r\n"
           "Content-Type: application/json\r\n"
           "Content-Length: " +
           std::to_string(body.size()) +
           "\r\n"
           "Cache-Control: no-store\r\n"
           "Connection: close\r\n\r\n" +
           body;
}

}  // namespace xservertext

/*
 * Turns lists of integers, reals and strings into one JSON object and wraps a body in an HTTP
 * reply. Each value is first made into JSON text of its own, and the lists then join these texts
 * unchanged. Strings may hold bytes that are not valid UTF-8; these are replaced, so the result is
 * valid UTF-8 whatever comes in.
 */
#include "JsonText.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace xservertext {

namespace {

// U+FFFD in UTF-8.
constexpr char replacementCharacter[] = "\xEF\xBF\xBD";

// The length of the UTF-8 sequence that starts at text[at], or 0 when no
// valid one starts there. *consumed is then the length of the longest
// start of a valid sequence (at least 1), which one U+FFFD replaces.
size_t validSequenceAt(std::string_view text, size_t at, size_t* consumed) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(at);
    *consumed = 1;
    if (lead < 0x80) return 1;
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    // C0 and C1 are left out, as they could only begin overlong forms of ASCII characters.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // no overlong form
        if (lead == 0xED) high = 0x9F;  // no surrogate
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;   // no overlong form
        if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
        // A continuation byte without a lead, or a byte that begins no valid sequence.
        return 0;
    }
    // The count of used bytes grows only with bytes that fit. For E2 82 41 it stops at 2, so one
    // U+FFFD replaces E2 82 and the "A" is then read as a character of its own.
    for (size_t k = 1; k < length; ++k) {
        if (at + k >= text.size()) return 0;
        const unsigned char next = byte(at + k);
        const bool fits = k == 1 ? next >= low && next <= high : next >= 0x80 && next <= 0xBF;
        if (!fits) return 0;
        *consumed = k + 1;
    }
    return length;
}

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
    // Six characters and the terminating zero fit, as the codes passed here are at most 0x9F.
    std::array<char, 8> escape;
    std::snprintf(escape.data(), escape.size(), "\\u%04x", code);
    out += escape.data();
}

// The items must be finished JSON already, since they are neither quoted nor escaped here. No
// items give "[]".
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
    appendList(out, "int", ints);
    out += ',';
    appendList(out, "real", reals);
    out += ',';
    appendList(out, "string", strings);
    out += '}';
    return out;
}

}  // namespace

std::string jsonNumber(double value) {
    // JSON has no way to write infinity or NaN.
    if (!std::isfinite(value)) return "null";
    std::array<char, 32> text;
    // Gives the shortest text that reads back as the same double, whatever the locale: 0.25 stays
    // "0.25" and 7.0 becomes "7". It writes no terminating zero, so the end comes from result.ptr.
    // The longest double takes 24 characters, so the buffer is large enough.
    const std::to_chars_result result = std::to_chars(text.data(), text.data() + text.size(), value);
    return std::string(text.data(), result.ptr);
}

std::string jsonString(std::string_view text) {
    std::string out = "\"";
    size_t at = 0;
    while (at < text.size()) {
        size_t consumed = 0;
        const size_t length = validSequenceAt(text, at, &consumed);
        if (length == 0) {
            out += replacementCharacter;
            // At least 1, so the loop moves on even over bytes that are all invalid.
            at += consumed;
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
            // Other characters, also those outside ASCII, are copied as their UTF-8 bytes.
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

// The length counts bytes and not characters, as HTTP requires: an "é" in the body adds two.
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

// "/set?" requests: parameters such as i3=42, r3=2.5 and s3=hello, separated
// by "&", each assigning one output value and broadcasting its pin.

#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>

#include "XServer.h"

namespace {

constexpr std::string_view setPrefix = "/set?";
// A string value keeps at most this many characters.
constexpr size_t stringValueLimit = 99;
// An exponent beyond this is only ever out of range; counting stops there.
constexpr long exponentLimit = 100000;

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The value text of a parameter "d=value" and its index d; null when the
// parameter does not have that form.
const char* valueText(const char* parameter, int& index) {
    if (!isDigit(parameter[0]) || parameter[1] != '=') return nullptr;
    index = parameter[0] - '0';
    return parameter + 2;
}

// The 32-bit signed integer whose bits are these.
int fromBits(uint32_t bits) {
    if (bits <= static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) return static_cast<int>(bits);
    return static_cast<int>(bits - 0x80000000u) + std::numeric_limits<int32_t>::min();
}

// The decimal number at the start of text, as strtol reads it, except that
// it is accumulated in 32 bits: digits beyond the range wrap modulo 2^32.
int wrappedDecimal(const char* text) {
    while (isSpace(*text)) ++text;
    bool negative = *text == '-';
    if (*text == '+' || *text == '-') ++text;
    uint32_t magnitude = 0;
    for (; isDigit(*text); ++text) magnitude = magnitude * 10u + static_cast<uint32_t>(*text - '0');
    return fromBits(negative ? 0u - magnitude : magnitude);
}

// The decimal floating-point number at the start of text: white space, a
// sign, digits with an optional fraction after ".", an optional exponent.
// Anything else (no digits, "inf", hexadecimal) gives 0.0; a number beyond
// the range of double gives an infinity, one below it zero. Read apart from
// the C locale, which the host may have set to a decimal comma.
double decimalReal(const char* text) {
    while (isSpace(*text)) ++text;
    bool negative = *text == '-';
    if (*text == '+' || *text == '-') ++text;
    const char* number = text;

    // The power of ten of the first significant digit tells an overflow from
    // an underflow when the number lies outside the range of double.
    long leadingPower = 0;
    bool significant = false;
    const char* digits = text;
    for (; isDigit(*text); ++text) {
        if (significant)
            ++leadingPower;
        else if (*text != '0')
            significant = true;
    }
    bool anyDigit = text != digits;
    if (*text == '.') {
        const char* fraction = text + 1;
        for (; isDigit(*fraction); ++fraction) {
            if (!significant) {
                --leadingPower;
                if (*fraction != '0') significant = true;
            }
        }
        anyDigit = anyDigit || fraction != text + 1;
        if (anyDigit) text = fraction;
    }
    if (!anyDigit) return 0.0;

    long exponent = 0;
    if (*text == 'e' || *text == 'E') {
        const char* power = text + 1;
        bool negativePower = *power == '-';
        if (*power == '+' || *power == '-') ++power;
        if (isDigit(*power)) {
            for (; isDigit(*power); ++power)
                if (exponent < exponentLimit) exponent = exponent * 10 + (*power - '0');
            if (negativePower) exponent = -exponent;
            text = power;
        }
    }

    double value = 0.0;
    std::from_chars_result read = std::from_chars(number, text, value, std::chars_format::general);
    if (read.ec == std::errc::result_out_of_range)
        value = leadingPower + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    return negative ? -value : value;
}

}  // namespace

void XServer::applySetRequest() {
    std::string path;
    {
        std::lock_guard<JCriticalSection> hold(valueLock);
        path = requestedUrl.str();
    }
    if (path.compare(0, setPrefix.size(), setPrefix) != 0) return;
    // Each parameter is stored and broadcast before the next is looked at;
    // the setters read from a copy, so a broadcast that brings a new request
    // path cannot move the text under them.
    const char* at = path.c_str() + setPrefix.size();
    while (*at != '\0') {
        switch (*at) {
            case 'i':
                setIntValue(at + 1);
                break;
            case 'r':
                setRealValue(at + 1);
                break;
            case 's':
                setStringValue(at + 1);
                break;
            default:
                break;
        }
        const char* separator = std::strchr(at, '&');
        at = separator ? separator + 1 : at + std::strlen(at);
    }
}

void XServer::setIntValue(const char* parameter) {
    int index = 0;
    const char* value = valueText(parameter, index);
    if (!value) return;
    int number = wrappedDecimal(value);
    {
        std::lock_guard<JCriticalSection> hold(valueLock);
        outputInts[index] = number;
    }
    broadcast(3 * index);
}

void XServer::setRealValue(const char* parameter) {
    int index = 0;
    const char* value = valueText(parameter, index);
    if (!value) return;
    double number = decimalReal(value);
    {
        std::lock_guard<JCriticalSection> hold(valueLock);
        outputReals[index] = number;
    }
    broadcast(3 * index + 1);
}

void XServer::setStringValue(const char* parameter) {
    int index = 0;
    const char* value = valueText(parameter, index);
    if (!value) return;
    std::string_view text(value);
    text = text.substr(0, text.find('&')).substr(0, stringValueLimit);
    {
        std::lock_guard<JCriticalSection> hold(valueLock);
        outputStrings[index] = JString(std::string(text));
    }
    broadcast(3 * index + 2);
}

#include "SetQuery.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <system_error>

#include "basis/ValueKinds.h"

namespace xservertext {

namespace {

// An exponent beyond this is only ever out of range; counting stops there.
constexpr long exponentLimit = 100000;

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The character at, or NUL past the end, as a C text would have it.
char at(std::string_view text, size_t position) { return position < text.size() ? text[position] : '\0'; }

size_t skipSpaces(std::string_view text, size_t from) {
    while (isSpace(at(text, from))) ++from;
    return from;
}

size_t skipDigits(std::string_view text, size_t from) {
    while (isDigit(at(text, from))) ++from;
    return from;
}

// The 32-bit signed integer whose bits are these.
int fromBits(uint32_t bits) {
    if (bits <= static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) return static_cast<int>(bits);
    return static_cast<int>(bits - 0x80000000u) + std::numeric_limits<int32_t>::min();
}

// The decimal number at the start of text, as strtol reads it, except that
// it is accumulated in 32 bits: digits beyond the range wrap modulo 2^32.
int wrappedDecimal(std::string_view text) {
    size_t p = skipSpaces(text, 0);
    bool negative = at(text, p) == '-';
    if (at(text, p) == '+' || at(text, p) == '-') ++p;
    uint32_t magnitude = 0;
    for (; isDigit(at(text, p)); ++p) magnitude = magnitude * 10u + static_cast<uint32_t>(text[p] - '0');
    return fromBits(negative ? 0u - magnitude : magnitude);
}

// The decimal floating-point number at the start of text: white space, a
// sign, digits with an optional fraction after ".", an optional exponent.
// Anything else (no digits, "inf", hexadecimal) gives 0.0; a number beyond
// the range of double gives an infinity, one below it zero.
double decimalReal(std::string_view text) {
    size_t p = skipSpaces(text, 0);
    bool negative = at(text, p) == '-';
    if (at(text, p) == '+' || at(text, p) == '-') ++p;
    const size_t number = p;

    // The power of ten of the first significant digit tells an overflow from
    // an underflow when the number lies outside the range of double.
    long leadingPower = 0;
    bool significant = false;
    for (; isDigit(at(text, p)); ++p) {
        if (significant)
            ++leadingPower;
        else if (text[p] != '0')
            significant = true;
    }
    bool anyDigit = p != number;
    if (at(text, p) == '.') {
        size_t fraction = p + 1;
        for (; isDigit(at(text, fraction)); ++fraction) {
            if (!significant) {
                --leadingPower;
                if (text[fraction] != '0') significant = true;
            }
        }
        anyDigit = anyDigit || fraction != p + 1;
        if (anyDigit) p = fraction;
    }
    if (!anyDigit) return 0.0;

    long exponent = 0;
    if (at(text, p) == 'e' || at(text, p) == 'E') {
        size_t power = p + 1;
        bool negativePower = at(text, power) == '-';
        if (at(text, power) == '+' || at(text, power) == '-') ++power;
        if (isDigit(at(text, power))) {
            const size_t digits = power;
            power = skipDigits(text, power);
            for (size_t d = digits; d < power && exponent < exponentLimit; ++d)
                exponent = exponent * 10 + (text[d] - '0');
            if (negativePower) exponent = -exponent;
            p = power;
        }
    }

    double value = 0.0;
    std::from_chars_result read =
        std::from_chars(text.data() + number, text.data() + p, value, std::chars_format::general);
    if (read.ec == std::errc::result_out_of_range)
        value = leadingPower + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    return negative ? -value : value;
}

std::optional<int> kindOfLetter(char letter) {
    for (const ValueKind& kind : valueKinds)
        if (kind.shortName[0] == letter) return kind.id;
    return std::nullopt;
}

}  // namespace

std::optional<SetAssignment> parseSetParameter(int kind, std::string_view parameter) {
    if (!isDigit(at(parameter, 0)) || at(parameter, 1) != '=') return std::nullopt;
    SetAssignment assignment{kind, parameter[0] - '0', 0, 0.0, {}};
    std::string_view value = parameter.substr(2);
    switch (kind) {
        case integerKind.id:
            assignment.integer = wrappedDecimal(value);
            break;
        case realKind.id:
            assignment.real = decimalReal(value);
            break;
        case textKind.id:
            assignment.string = std::string(value.substr(0, value.find('&')).substr(0, stringValueLimit));
            break;
    }
    return assignment;
}

std::vector<SetAssignment> parseQuery(std::string_view query) {
    std::vector<SetAssignment> assignments;
    size_t p = 0;
    while (p < query.size()) {
        if (std::optional<int> kind = kindOfLetter(query[p]))
            if (std::optional<SetAssignment> assignment = parseSetParameter(*kind, query.substr(p + 1)))
                assignments.push_back(std::move(*assignment));
        const size_t separator = query.find('&', p);
        p = separator == std::string_view::npos ? query.size() : separator + 1;
    }
    return assignments;
}

std::vector<SetAssignment> parseSetQuery(std::string_view path) {
    if (path.substr(0, setPrefix.size()) != setPrefix) return {};
    return parseQuery(path.substr(setPrefix.size()));
}

}  // namespace xservertext

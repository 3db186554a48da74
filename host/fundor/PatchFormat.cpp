/*
 * Turns the words of a patch line into values and values back into words, so that what is written
 * reads back the same. splitWords cuts a line into words with their spans and undoes the escapes;
 * parseValue and parseEntryValue then choose the kind of a word, trying an integer before a real.
 * In the other direction formatValue goes through quoteText for texts and patchReal for reals. The
 * two directions depend on each other: an escape or a number layout changed on one side has to be
 * changed on the other. No state is kept between calls, and failures are told by the result and a
 * reason in error.
 */
#include "fundor/PatchFormat.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string_view>

#include "fundor/JPersistence.h"
#include "fundor/JString.h"

namespace {

// The exponents of the reals written in full (0.000001 to 100000000000000000000.0).
constexpr int lowestFullExponent = -6;
constexpr int highestFullExponent = 20;

// The CR counts as a space, so a line cut from a CRLF text at its LF gives the same words as one
// from an LF text.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The value of one hex digit in either case, or -1 for another character, which readQuoted takes
// as a bad escape.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads the quoted text that starts at line[at] (the opening quote) into
// text; at ends after the closing quote.
bool readQuoted(std::string_view line, size_t& at, std::string& text, std::string& error) {
    // The first step passes the opening quote. A quote ends the text only when it is met here,
    // since an escaped one is consumed by the switch below.
    for (++at; at < line.size(); ++at) {
        char c = line[at];
        if (c == '"') {
            ++at;
            return true;
        }
        if (c != '\\') {
            text += c;
            continue;
        }
        // A backslash at the very end of the line has nothing to escape: this leaves the loop, and
        // the text is reported as unterminated.
        if (++at == line.size()) break;
        switch (line[at]) {
            case '"':
                text += '"';
                break;
            case '\\':
                text += '\\';
                break;
            case 'n':
                text += '\n';
                break;
            case 'r':
                text += '\r';
                break;
            case 't':
                text += '\t';
                break;
            case 'x': {
                // Both digits are required, and the bounds are checked first, as the line may end
                // inside the escape. For \x1b, high is 1 and low is 11, which gives the byte 27.
                int high = at + 1 < line.size() ? hexDigit(line[at + 1]) : -1;
                int low = at + 2 < line.size() ? hexDigit(line[at + 2]) : -1;
                if (high < 0 || low < 0) {
                    error = "bad escape \\x in text";
                    return false;
                }
                text += static_cast<char>(high * 16 + low);
                // Moves to the second digit; the loop's own step then passes it.
                at += 2;
                break;
            }
            default:
                error = std::string("bad escape \\") + line[at] + " in text";
                return false;
        }
    }
    error = "unterminated text";
    return false;
}

}  // namespace

// Words read before an error stay in words, so a caller must not use them after false. An empty
// text "" still gives a word, quoted and with empty text, which is how it differs from no word at
// all.
bool splitWords(std::string_view line, std::vector<JWord>& words, std::string& error) {
    words.clear();
    size_t at = 0;
    while (at < line.size()) {
        if (isSpace(line[at])) {
            ++at;
            continue;
        }
        // Tested only where a word begins: in `a#b` the # is part of the word, while in `a #b` it
        // starts a comment.
        if (line[at] == '#') break;
        JWord word;
        word.begin = at;
        if (line[at] == '"') {
            word.quoted = true;
            if (!readQuoted(line, at, word.text, error)) return false;
            // Without this check `"a"b` would pass as two words with no space between them.
            if (at < line.size() && !isSpace(line[at])) {
                error = "a text must be followed by a space";
                return false;
            }
        } else {
            while (at < line.size() && !isSpace(line[at])) {
                if (line[at] == '"') {
                    error = "a quote inside a word";
                    return false;
                }
                word.text += line[at++];
            }
        }
        // One past the word's last character, closing quote included, so that a caller can replace
        // exactly this span of the line. It cannot be derived from text, which is shorter than its
        // source once escapes are undone.
        word.end = at;
        words.push_back(std::move(word));
    }
    return true;
}

std::string quoteText(std::string_view text) {
    std::string quoted = "\"";
    for (char c : text) {
        switch (c) {
            case '"':
                quoted += "\\\"";
                break;
            case '\\':
                quoted += "\\\\";
                break;
            case '\n':
                quoted += "\\n";
                break;
            case '\r':
                quoted += "\\r";
                break;
            case '\t':
                quoted += "\\t";
                break;
            default:
                // The cast matters where char is signed: a byte from 0x80 up, as in UTF-8 text,
                // would be negative there and would be escaped as a control byte. Such bytes are
                // written as they are.
                if (static_cast<unsigned char>(c) < 0x20) {
                    // Room for the backslash, the x, two digits and the closing zero.
                    char hex[5];
                    std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned char>(c));
                    quoted += hex;
                } else {
                    quoted += c;
                }
        }
    }
    return quoted + "\"";
}

namespace {

// The text without the one leading '+' that a number may have: from_chars
// takes a '-' alone, and "+-5" is no number.
std::string_view withoutPlus(std::string_view text) {
    if (text.size() > 1 && text[0] == '+' && text[1] != '-') text.remove_prefix(1);
    return text;
}

// Only a word that is all integer is one too large; a whole real such as
// 4294967296.0 starts with digits beyond int but reads as a real.
bool isIntegerBeyondInt(std::string_view text) {
    text = withoutPlus(text);
    int integer = 0;
    auto [stop, failure] = std::from_chars(text.data(), text.data() + text.size(), integer);
    return failure == std::errc::result_out_of_range && stop == text.data() + text.size();
}

}  // namespace

// The stop test refuses trailing characters: "12x" converts 12 and then returns false, so value
// may have changed even then. An empty text or a lone "+" fails in from_chars itself.
bool readInteger(std::string_view text, int& value) {
    text = withoutPlus(text);
    auto [stop, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
    return failure == std::errc() && stop == text.data() + text.size();
}

bool readReal(std::string_view text, double& value) {
    text = withoutPlus(text);
    // The general format is decimal only: "0x10" stops after its 0.
    auto [stop, failure] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    // Comes before the range check, so that strtod is given only a text that is a number from end
    // to end.
    if (stop != text.data() + text.size()) return false;
    if (failure == std::errc::result_out_of_range)
        // A decimal beyond double, such as 1e400 or 1e-400: strtod gives the
        // infinity or the zero (or subnormal) that it rounds to.
        value = std::strtod(std::string(text).c_str(), nullptr);
    // Still needed after the stop test: for an empty text, stop equals the end although nothing
    // was read.
    return failure == std::errc() || failure == std::errc::result_out_of_range;
}

// Recognises the widest range by its bounds, so infinite bounds count as "any real" as well.
bool isAnyReal(double minimum, double maximum) {
    return minimum <= std::numeric_limits<double>::lowest() && maximum >= std::numeric_limits<double>::max();
}

bool isRealWithin(double value, double minimum, double maximum) {
    // Written so that a NaN, which compares false, is outside every other range.
    return isAnyReal(minimum, maximum) || (value >= minimum && value <= maximum);
}

std::unique_ptr<JObject> parseValue(const JWord& word, std::string& error) {
    if (word.quoted) return std::make_unique<JString>(word.text);
    int integer = 0;
    // The order of the attempts decides the kind: 5 becomes a JInteger, and only a word that is no
    // integer, such as 5.0, gets as far as JReal.
    if (readInteger(word.text, integer)) return std::make_unique<JInteger>(integer);
    // Has to come before readReal, which would accept 3000000000 and silently turn an integer into
    // a real.
    if (isIntegerBeyondInt(word.text)) {
        error = "number out of range '" + word.text + "'";
        return nullptr;
    }
    double real = 0;
    if (readReal(word.text, real)) return std::make_unique<JReal>(real);
    error = bareWordReason(word.text);
    return nullptr;
}

// An integer too large for int keeps its error and the null result: it is a wrong number, not a
// label. For every other bare word the reason left by parseValue is cleared, as the entry is
// accepted.
std::unique_ptr<JObject> parseEntryValue(const JWord& word, std::string& error) {
    std::unique_ptr<JObject> value = parseValue(word, error);
    if (value || isIntegerBeyondInt(word.text)) return value;
    error.clear();
    return std::make_unique<JBareWord>(word.text);
}

std::string bareWordReason(const std::string& word) {
    return "bad value '" + word + "' (a number, or a text in double quotes)";
}

std::string formatValue(const PatchValue& value) {
    if (auto* integer = std::get_if<int>(&value)) return std::to_string(*integer);
    if (auto* real = std::get_if<double>(&value)) return patchReal(*real);
    return quoteText(std::get<std::string>(value));
}

// Objects of the first three kinds pass through PatchValue, so both overloads write the same word.
// A JBareWord is written without quotes; with them it would read back as a JString.
std::string formatValue(const JObject& value) {
    if (auto* text = dynamic_cast<const JString*>(&value)) return formatValue(PatchValue(text->str()));
    if (auto* integer = dynamic_cast<const JInteger*>(&value)) return formatValue(PatchValue(integer->value));
    if (auto* real = dynamic_cast<const JReal*>(&value)) return formatValue(PatchValue(real->value));
    if (auto* word = dynamic_cast<const JBareWord*>(&value)) return word->text();
    return std::string();
}

std::string patchReal(double value) {
    // Gives "inf", "-inf" or "nan", which readReal takes back. They have no digits or exponent for
    // the steps below.
    if (!std::isfinite(value)) {
        char text[16];
        std::snprintf(text, sizeof text, "%g", value);
        return text;
    }
    // The shortest digits that read back as the value, laid out as a person
    // writes a number: in full from 1e-6 to below 1e21, else with an exponent.
    char scientific[32];
    // With no precision given, to_chars writes the fewest digits that restore the value: 1234.5
    // comes as 1.2345e+03. The longest double takes 24 characters, so the buffer suffices.
    const std::to_chars_result result =
        std::to_chars(scientific, scientific + sizeof scientific, value, std::chars_format::scientific);
    const std::string_view written(scientific, static_cast<size_t>(result.ptr - scientific));
    const size_t e = written.find('e');
    const bool negative = written[0] == '-';
    std::string digits;
    for (char c : written.substr(negative ? 1 : 0, e - (negative ? 1 : 0)))
        if (c != '.') digits += c;
    int exponent = 0;
    // Skips a '+' because from_chars refuses one, but keeps a '-', which it needs for the sign.
    std::from_chars(written.data() + e + (written[e + 1] == '+' ? 2 : 1), written.data() + written.size(),
                    exponent);
    std::string text = negative ? "-" : "";
    if (exponent < lowestFullExponent || exponent > highestFullExponent) {
        text += digits.substr(0, 1);
        if (digits.size() > 1) text += "." + digits.substr(1);
        char tail[16];
        std::snprintf(tail, sizeof tail, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
        return text + tail;
    }
    // For 1234.5 the digits are 12345 and the exponent is 3, so the point goes after 4 digits. For
    // 0.00025 (2.5e-04) it is -3: three zeros follow "0." and then 25.
    const int pointAt = exponent + 1;  // digits before the point
    if (pointAt <= 0) return text + "0." + std::string(static_cast<size_t>(-pointAt), '0') + digits;
    if (static_cast<size_t>(pointAt) >= digits.size())
        // A real keeps a mark of its kind, so that it reads back as a real.
        return text + digits + std::string(static_cast<size_t>(pointAt) - digits.size(), '0') + ".0";
    return text + digits.substr(0, static_cast<size_t>(pointAt)) + "." +
           digits.substr(static_cast<size_t>(pointAt));
}

// Tests the bytes that would make splitWords cut, refuse or skip the key. A # matters only in
// front, so `a#b` is bare, and bytes from 0x80 up are allowed.
bool isBareKey(const std::string& key) {
    if (key.empty() || key[0] == '#') return false;
    for (char c : key) {
        auto byte = static_cast<unsigned char>(c);
        if (byte <= ' ' || byte == 0x7f || c == '"') return false;
    }
    return true;
}

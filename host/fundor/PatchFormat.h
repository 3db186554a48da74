#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "fundor/JObject.h"

// The words of one line of a patch file. Words are separated by spaces; a
// text is in double quotes with \" \\ \n \r \t escapes and \xHH for the other
// bytes below 0x20; an unquoted # starts a comment.
struct JWord {
    std::string text;
    bool quoted = false;
    // Where the word lies in its line, quotes and all: [begin, end).
    size_t begin = 0, end = 0;
};

// False, with the reason in error, for an unterminated text or a bad escape.
bool splitWords(std::string_view line, std::vector<JWord>& words, std::string& error);

// Whether a saved key reads back as itself: one bare word, with no space,
// quote or control byte, that does not start a comment.
bool isBareKey(const std::string& key);
// Why a key that is not bare is refused, on reading and on saving alike.
inline constexpr const char* bareKeyRule = "a key must be one word without spaces, quotes or control bytes";

// A text in double quotes, escaped so that splitWords gives it back unchanged.
std::string quoteText(std::string_view text);

// The numbers of the patch format, read from the whole text (no space
// around), with one leading sign allowed, in decimal only (no 0x): an
// integer within int, and a real, an integer among them, with "inf",
// "-inf" and "nan" (and their other spellings: INF, infinity, NaN); a real
// beyond double reads as the infinity it rounds to (1e400 as inf). Every
// reader of a number (the patch file, the console, the sheet, the command
// line) reads it through these. False when the text is not one.
bool readInteger(std::string_view text, int& value);
bool readReal(std::string_view text, double& value);

// Whether a real is within minimum to maximum. The widest range, lowest to
// max of double, is "any real": it takes the infinities and NaN too, which
// a patch file may hold.
bool isAnyReal(double minimum, double maximum);
bool isRealWithin(double value, double minimum, double maximum);

// A saved value from its word: a JString for a quoted word, a JInteger or a
// JReal for a number. Null, with the reason in error, for anything else.
std::unique_ptr<JObject> parseValue(const JWord& word, std::string& error);

// A bare word of an entry that is no number: the label of a choice
// (`format hex`, `skipZero yes`), which only the module's setting reads.
class JBareWord : public JObject {
public:
    explicit JBareWord(std::string text) : text_(std::move(text)) {}
    const char* className() const override { return "JBareWord"; }
    JObject* clone() const override { return new JBareWord(*this); }
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

// The value of a patch file's entry: as parseValue, but a bare word that is
// no number is a JBareWord, left for the module's setting to read or refuse.
std::unique_ptr<JObject> parseEntryValue(const JWord& word, std::string& error);
// Why a bare word that is no number is refused where no label is taken.
std::string bareWordReason(const std::string& word);

// A value of one of the three kinds, as the host holds it apart from a
// module: the type that tarnel names JValue.
using PatchValue = std::variant<int, double, std::string>;

// The patch-format word of a value: 42, 2.5, "text". The one writer of a
// value's word: the patch file, the console, the messages and the canvas's
// pins show values so.
std::string formatValue(const PatchValue& value);
// The same for a JString, JInteger, JReal or JBareWord (as written); empty for others.
std::string formatValue(const JObject& value);

// The shortest text that reads back as the same double, in full from 1e-6
// to below 1e21 (10.0, 0.1) and with an exponent beyond (1e+21, 1e-07).
std::string patchReal(double value);

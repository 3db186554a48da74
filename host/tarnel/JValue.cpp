/*
 * Moves a pin's value between three forms: the JValue variant, its patch-format text, and the data
 * wrappers passed to access(). Kind ids tie them together: kindOf gives the id of a variant, while
 * parseJValue and fetchValue choose the type to produce by such an id.
 */
#include "tarnel/JValue.h"

#include <type_traits>

#include "basis/ValueKinds.h"
#include "fundor/PatchFormat.h"
#include "tarnel/JDataType.h"
#include "tarnel/JLinkObj.h"
#include "tarnel/JModuleObj.h"

int kindOf(const JValue& value) {
    if (std::holds_alternative<int>(value)) return JIntegerData::id;
    if (std::holds_alternative<double>(value)) return JRealData::id;
    return JStringData::id;
}

static_assert(integerKind.id == JIntegerData::id && realKind.id == JRealData::id &&
                  textKind.id == JStringData::id,
              "the table of kinds names the ids of the data wrappers");

JColor kindColor(int kind) {
    const ValueKind& row = valueKind(kind);
    return JColor(row.red, row.green, row.blue);
}

const char* kindName(int kind) { return valueKind(kind).name; }

const char* kindWithArticle(int kind) { return valueKind(kind).withArticle; }

static_assert(std::is_same_v<JValue, PatchValue>, "the patch format writes the host's values");

std::string formatJValue(const JValue& value) { return formatValue(value); }

// The value is assigned only just before a return of true, so a failed read leaves the caller's
// value as it was. A kind that is neither integer nor real is read as text.
bool parseJValue(int kind, const std::string& text, JValue& value) {
    if (kind == JIntegerData::id) {
        int integer = 0;
        if (!readInteger(text, integer)) return false;
        value = integer;
        return true;
    }
    if (kind == JRealData::id) {
        double real = 0;
        if (!readReal(text, real)) return false;
        value = real;
        return true;
    }
    // Bare text, the empty one included, is taken as it stands; only a leading quote sends it
    // through splitWords, which must then give exactly one quoted word.
    if (text.empty() || text[0] != '"') {
        value = text;
        return true;
    }
    std::vector<JWord> words;
    std::string error;
    if (!splitWords(text, words, error) || words.size() != 1 || !words[0].quoted) return false;
    value = words[0].text;
    return true;
}

// The wrapper refers to the local variable, so access() writes straight into it; a number that the
// sender does not set stays 0.
JValue fetchValue(int kind, JLinkObj& link) {
    switch (kind) {
        case JRealData::id: {
            double real = 0;
            link.access(JRealData(real));
            return real;
        }
        case JStringData::id: {
            JString text;
            link.access(JStringData(text));
            return std::move(text).str();
        }
        default: {
            int integer = 0;
            link.access(JIntegerData(integer));
            return integer;
        }
    }
}

void handOutValue(const JDataType& data, const JValue& value) {
    if (auto* integer = std::get_if<int>(&value))
        handOut(data, *integer);
    else if (auto* real = std::get_if<double>(&value))
        handOut(data, *real);
    else
        handOut(data, JString(std::get<std::string>(value)));
}

JValue readOutput(JModuleObj& module, int output) {
    // A throwaway link without a receiver, attached to no module: it only carries the output
    // number into access().
    JLinkObj link(&module, output, nullptr, -1);
    return fetchValue(module.outputType(output), link);
}

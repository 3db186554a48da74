/*
 * Turns a typed word into a value and puts it into a property once it passes that property's own
 * limits. setPropertyWord finds the kind of property by dynamic_cast, and its numeric branches
 * parse through valueOfWord. A refused word leaves the property as it was and fills reason.
 */
#include "patch/PropertyWords.h"

#include "tarnel/JDataType.h"
#include "tarnel/JProperty.h"

namespace {

// Leaves value alone when the word is quoted or does not parse as an integer.
bool parseInteger(const JWord& word, int& value) {
    JValue parsed;
    if (!valueOfWord(word, JIntegerData::id, parsed)) return false;
    value = std::get<int>(parsed);
    return true;
}

// A label that is not a JString counts as empty text.
std::string labelOf(JObject& label) {
    auto* text = dynamic_cast<JString*>(&label);
    return text ? text->str() : std::string();
}

}  // namespace

// Quotes mark a text: a quoted "5" is refused for an integer or a real, while a bare 5 goes to
// parseJValue for the kind asked.
bool valueOfWord(const JWord& word, int kind, JValue& value) {
    if (word.quoted && kind == JStringData::id) {
        value = word.text;
        return true;
    }
    return !word.quoted && parseJValue(kind, word.text, value);
}

bool setPropertyWord(JObject& object, const JWord& word, std::string& reason) {
    if (auto* number = dynamic_cast<JIntegerProperty*>(&object)) {
        int value = 0;
        // Parsing comes first in the condition, so the limits, both inclusive, are tested against
        // a value really read.
        if (!parseInteger(word, value) || value < number->minimum || value > number->maximum) {
            reason = number->getName().str() + " takes an integer from " + std::to_string(number->minimum) +
                     " to " + std::to_string(number->maximum) + ", not '" + word.text + "'";
            return false;
        }
        number->value = value;
        return true;
    }
    if (auto* real = dynamic_cast<JRealProperty*>(&object)) {
        JValue value;
        if (!valueOfWord(word, JRealData::id, value) ||
            !isRealWithin(std::get<double>(value), real->minimum, real->maximum)) {
            reason = real->getName().str() + " takes a real from " + patchReal(real->minimum) + " to " +
                     patchReal(real->maximum) + ", not '" + word.text + "'";
            return false;
        }
        real->value = std::get<double>(value);
        return true;
    }
    if (auto* choice = dynamic_cast<JIntegerListProperty*>(&object)) {
        // Labels go before numbers: with the labels 2, 1, 0 the bare word 2 matches the first
        // label and stores 0, not 2. A quoted word matches no label and fails as a number too.
        for (int n = 0; n < choice->labels.size(); ++n)
            if (!word.quoted && labelOf(choice->labels[n]) == word.text) {
                choice->value = n;
                return true;
            }
        int value = 0;
        // Numbers count from 0, so a list of three labels takes 0 to 2.
        if (!parseInteger(word, value) || value < 0 || value >= choice->labels.size()) {
            reason = choice->getName().str() + " takes a label or its number, not '" + word.text + "'";
            return false;
        }
        choice->value = value;
        return true;
    }
    if (auto* text = dynamic_cast<JStringProperty*>(&object)) {
        // A text property takes the word quoted or bare, with no limit to fail.
        text->value = JString(word.text);
        return true;
    }
    reason = "a property of an unknown kind";
    return false;
}

/*
 * Turns one declared setting into all that the host needs of it: a sheet property, a saved entry,
 * the reading of that entry and the messages about it. Values pass as a JValue between the module,
 * through the getter and setter given at construction, and the JProperty, stream or dictionary on
 * the other side. Reading first converts a saved object to the setting's kind, then tests it
 * against the saved range, and falls back to the declared default when the test fails. The warning
 * text goes through the same conversion and test as loading, so the two must change together.
 */
#include "tarnel/JSetting.h"

#include <cmath>

#include "fundor/JPersistence.h"
#include "fundor/PatchFormat.h"
#include "tarnel/JValue.h"

namespace {

// Integer, yes/no and choice settings all carry an int in their JValue; the std::get<int> calls
// below rely on it.
bool takesInteger(JSettingKind kind) { return kind != JSettingKind::real && kind != JSettingKind::text; }

bool isChoice(JSettingKind kind) { return kind == JSettingKind::yesNo || kind == JSettingKind::choice; }

// A bound of a range as a message writes it: 80, 0.5.
std::string boundText(JSettingKind kind, double bound) {
    // Bounds are kept as doubles for every kind, so a whole one goes through long long to print as
    // 80 and not 80.000000.
    return kind == JSettingKind::real ? patchReal(bound) : std::to_string(static_cast<long long>(bound));
}

// The text of a label as a patch file gives it, quoted or bare; null for a number.
const std::string* labelGiven(const JObject& saved) {
    // The pointer given back points into saved, so it is good only while that object lives.
    if (auto* text = dynamic_cast<const JString*>(&saved)) return &text->str();
    if (auto* word = dynamic_cast<const JBareWord*>(&saved)) return &word->text();
    return nullptr;
}

// A NaN is not outside a range, as a message would say of another real
// beyond it: it is no point of any.
bool isNan(const JValue& value) {
    // The test for a double comes first because std::get would throw on a value holding an int or
    // a text.
    return std::holds_alternative<double>(value) && std::isnan(std::get<double>(value));
}

// "0 decimal, 1 hex, 2 binary".
std::string numberedLabels(const std::vector<std::string>& labels) {
    std::string text;
    for (size_t n = 0; n < labels.size(); ++n) text += (n ? ", " : "") + std::to_string(n) + " " + labels[n];
    return text;
}

}  // namespace

// The saved range starts equal to the sheet's range, so a setting without savedWithin() loads just
// what the sheet offers. Labels are filled in here for a yes/no only; choice() sets its own after
// construction.
JSetting::JSetting(JSettingKind kind, std::string name, JValue defaultValue, double minimum, double maximum,
                   Getter get, Setter set)
    : kind_(kind),
      name_(std::move(name)),
      default_(std::move(defaultValue)),
      minimum_(minimum),
      maximum_(maximum),
      savedMinimum_(minimum),
      savedMaximum_(maximum),
      get_(std::move(get)),
      set_(std::move(set)) {
    if (kind_ == JSettingKind::yesNo) labels_ = {"no", "yes"};
}

JSetting& JSetting::label(std::string text) {
    label_ = std::move(text);
    return *this;
}

JSetting& JSetting::savedWithin(double minimum, double maximum) {
    savedMinimum_ = minimum;
    savedMaximum_ = maximum;
    return *this;
}

// The value must hold the type of the setting's kind: for a real, a JValue holding an int would
// make std::get<double> throw in loadsAsWritten(). It is also held to the saved range when loaded,
// as a saved value is.
JSetting& JSetting::whenMissing(JValue value) {
    missing_ = std::move(value);
    return *this;
}

// The match is exact, case included, and the first of two equal labels wins. With the labels
// decimal, hex, binary, "hex" gives 1 and "Hex" gives none.
std::optional<int> JSetting::choiceOf(const std::string& label) const {
    if (!isChoice(kind_)) return std::nullopt;
    for (size_t n = 0; n < labels_.size(); ++n)
        if (labels_[n] == label) return static_cast<int>(n);
    return std::nullopt;
}

std::string JSetting::description() const {
    return label_.empty() ? kindAndRange() : label_ + ": " + kindAndRange();
}

std::string JSetting::kindAndRange() const {
    switch (kind_) {
        case JSettingKind::integer:
            // Only a range open at both ends goes unnamed; 0 to INT_MAX is still written out with
            // both bounds.
            if (minimum_ <= INT_MIN && maximum_ >= INT_MAX) return "an integer";
            return "an integer from " + boundText(kind_, minimum_) + " to " + boundText(kind_, maximum_);
        case JSettingKind::real:
            if (isAnyReal(minimum_, maximum_)) return "a real";
            return "a real from " + boundText(kind_, minimum_) + " to " + boundText(kind_, maximum_);
        case JSettingKind::text:
            return "a text";
        case JSettingKind::yesNo:
            return "yes or no (" + numberedLabels(labels_) + ")";
        case JSettingKind::choice:
            break;
    }
    return "one of " + numberedLabels(labels_);
}

std::string JSetting::declarationFault() const {
    // Tested before the range because choice() without labels makes the range 0 to -1, which would
    // otherwise be reported as a minimum above its maximum.
    if (kind_ == JSettingKind::choice && labels_.empty())
        return "declares the list setting '" + name_ + "' without labels: give it one label at least";
    if (minimum_ > maximum_)
        return "declares the setting '" + name_ + "' from " + boundText(kind_, minimum_) + " to " +
               boundText(kind_, maximum_) + ": give the minimum first";
    if (!defaultWithinRange())
        return "declares the setting '" + name_ + "' with the default " + formatJValue(default_) +
               (isNan(default_) ? ", no number from " : ", outside ") + boundText(kind_, minimum_) + " to " +
               boundText(kind_, maximum_) + ": give a default within the range";
    return std::string();
}

// Reads the default by the type of its kind. A text has no range and a yes/no is not tested, so
// both pass.
bool JSetting::defaultWithinRange() const {
    auto within = [this](double value) { return value >= minimum_ && value <= maximum_; };
    if (kind_ == JSettingKind::integer || kind_ == JSettingKind::choice)
        return within(std::get<int>(default_));
    if (kind_ == JSettingKind::real) return isRealWithin(std::get<double>(default_), minimum_, maximum_);
    return true;
}

std::unique_ptr<JProperty> JSetting::property(JModuleObj& module) const {
    const JValue value = valueOf(module);
    std::unique_ptr<JProperty> property;
    switch (kind_) {
        case JSettingKind::integer:
            property = std::make_unique<JIntegerProperty>(JString(name_), std::get<int>(value), int(minimum_),
                                                          int(maximum_));
            break;
        case JSettingKind::real:
            property =
                std::make_unique<JRealProperty>(JString(name_), std::get<double>(value), minimum_, maximum_);
            break;
        case JSettingKind::text:
            property =
                std::make_unique<JStringProperty>(JString(name_), JString(std::get<std::string>(value)));
            break;
        case JSettingKind::yesNo:
            // The sheet's labels come from booleanTag, not labels_; both must keep "no" at 0 and
            // "yes" at 1 for the index to mean the same.
            property = std::make_unique<JIntegerListProperty>(JString(name_), std::get<int>(value),
                                                              JArray(JIntegerListProperty::booleanTag));
            break;
        case JSettingKind::choice: {
            // Appended in the order of labels_, so that the index chosen in the sheet is the
            // number the setter stores.
            JArray labels;
            for (const std::string& label : labels_) labels.append(JString(label));
            property = std::make_unique<JIntegerListProperty>(JString(name_), std::get<int>(value), labels);
            break;
        }
    }
    if (!label_.empty()) property->setLabel(JString(label_));
    return property;
}

bool JSetting::take(JModuleObj& module, JProperty& property) const {
    std::optional<JValue> value;
    if (takesInteger(kind_)) {
        if (auto* number = dynamic_cast<JIntegerProperty*>(&property)) value = number->value;
        if (auto* choice = dynamic_cast<JIntegerListProperty*>(&property)) value = choice->value;
    } else if (kind_ == JSettingKind::real) {
        if (auto* real = dynamic_cast<JRealProperty*>(&property)) value = real->value;
        // A whole number is accepted for a real and widened, 2 to 2.0; the reverse, a real
        // property for an integer setting, is refused.
        if (auto* number = dynamic_cast<JIntegerProperty*>(&property)) value = double(number->value);
    } else if (auto* text = dynamic_cast<JStringProperty*>(&property)) {
        value = text->value.str();
    }
    // Still empty when no cast matched the kind; the module then keeps its value.
    if (!value) {
        property.refusal = JString(name_ + " is a setting of another kind");
        return false;
    }
    set_(module, *value);
    return true;
}

// A choice is written as its number, never its label, so reordering a declaration's labels changes
// what patches already saved mean.
void JSetting::save(JModuleObj& module, JOutputStream& out) const {
    const JValue value = valueOf(module);
    if (kind_ == JSettingKind::real) {
        JObject::putReal(out, name_.c_str(), std::get<double>(value));
    } else if (kind_ == JSettingKind::text) {
        JString text(std::get<std::string>(value));
        JObject::putObject(out, name_.c_str(), text);
    } else {
        JObject::putInteger(out, name_.c_str(), std::get<int>(value));
    }
}

std::optional<JValue> JSetting::savedValue(const JObject& saved) const {
    // Only settings with choices look a text up among their labels; for a text setting the same
    // JString falls through to the last lines and is the value itself.
    if (const std::string* label = labelGiven(saved); label && isChoice(kind_)) {
        std::optional<int> number = choiceOf(*label);
        return number ? std::optional<JValue>(*number) : std::nullopt;
    }
    auto* integer = dynamic_cast<const JInteger*>(&saved);
    if (takesInteger(kind_)) return integer ? std::optional<JValue>(integer->value) : std::nullopt;
    if (kind_ == JSettingKind::real) {
        if (auto* real = dynamic_cast<const JReal*>(&saved)) return real->value;
        return integer ? std::optional<JValue>(double(integer->value)) : std::nullopt;
    }
    auto* text = dynamic_cast<const JString*>(&saved);
    return text ? std::optional<JValue>(text->str()) : std::nullopt;
}

// Tests the saved range, which may be wider than the sheet's. The value must already be of the
// setting's kind, as savedValue() gives it. A yes/no passes with any number.
bool JSetting::loadsAsWritten(const JValue& value) const {
    if (kind_ == JSettingKind::integer)
        return std::get<int>(value) >= savedMinimum_ && std::get<int>(value) <= savedMaximum_;
    if (kind_ == JSettingKind::real)
        return isRealWithin(std::get<double>(value), savedMinimum_, savedMaximum_);
    if (kind_ == JSettingKind::choice)
        return std::get<int>(value) >= 0 && std::get<int>(value) < int(labels_.size());
    return true;
}

bool JSetting::isUnknownLabel(const JObject& saved) const {
    const std::string* label = labelGiven(saved);
    return label && isChoice(kind_) && !choiceOf(*label);
}

void JSetting::load(JModuleObj& module, JDictionary& in) const {
    JObject* saved = JObject::getObject(in, name_.c_str());
    // Must come before savedValue(), which gives none for an unknown label: the load would then
    // return early and leave the module's old value in place of the default.
    if (saved && isUnknownLabel(*saved)) {
        set_(module, default_);
        return;
    }
    // The missing value stands in only when the key is absent. An entry of another kind, such as a
    // text for an integer, gives none, and the module keeps its value.
    std::optional<JValue> value = saved ? savedValue(*saved) : missing_;
    if (!value) return;
    set_(module, loadsAsWritten(*value) ? *value : default_);
}

std::string JSetting::savedValueWarning(const JObject& saved) const {
    const std::string defaultText = "it takes its default " + formatJValue(default_);
    if (isUnknownLabel(saved))
        return name_ + " " + formatValue(saved) + " is none of " + numberedLabels(labels_) + ": " +
               defaultText;
    std::optional<JValue> value = savedValue(saved);
    // Any number but 0 reads as yes, as it always did; only 0 and 1 are written.
    if (value && kind_ == JSettingKind::yesNo && std::get<int>(*value) != 0 && std::get<int>(*value) != 1)
        return name_ + " " + formatValue(saved) + " is not 0 or 1: it loads as yes";
    // Past this point the value is of the right kind but outside the saved range, so every message
    // left ends with the default.
    if (!value || loadsAsWritten(*value)) return std::string();
    if (isNan(*value))
        return name_ + " " + formatValue(saved) + " is not a number from " + boundText(kind_, savedMinimum_) +
               " to " + boundText(kind_, savedMaximum_) + ": " + defaultText;
    // A bound that is the whole range of an int is no bound to name.
    std::string range;
    // With three labels a saved 5 is "outside 0 to 2". For an integer open at the top only a value
    // under the minimum can get here, so "below" is enough: -3 against 0 to INT_MAX is "below 0".
    if (kind_ == JSettingKind::choice)
        range = "outside 0 to " + std::to_string(labels_.size() - 1);
    else if (kind_ == JSettingKind::integer && savedMaximum_ >= INT_MAX)
        range = "below " + boundText(kind_, savedMinimum_);
    else if (kind_ == JSettingKind::integer && savedMinimum_ <= INT_MIN)
        range = "above " + boundText(kind_, savedMaximum_);
    else
        range = "outside " + boundText(kind_, savedMinimum_) + " to " + boundText(kind_, savedMaximum_);
    return name_ + " " + formatValue(saved) + " is " + range + ": " + defaultText;
}

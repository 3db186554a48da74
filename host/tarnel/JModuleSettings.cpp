/*
 * Applies pairs of name and text to a module by way of its property sheet. For each pair it asks
 * the module for its properties afresh, finds the named one, parses the text into that property
 * object according to its kind, and only then hands the object to updateProperty. A text that does
 * not parse or lies out of range therefore never reaches the module. Each step that fails returns
 * false with the reason in error, and the first failure ends the run.
 */
#include "tarnel/JModuleSettings.h"

#include "fundor/JPatchLock.h"
#include "fundor/PatchFormat.h"
#include "hostside/GuardedCalls.h"
#include "tarnel/JValue.h"

namespace {

// Entries that are not a JProperty are passed over, and the first match wins; null when there is
// none.
JProperty* propertyNamed(JArray& properties, const std::string& name) {
    for (int n = 0; n < properties.size(); ++n)
        if (auto* property = dynamic_cast<JProperty*>(&properties[n]);
            property && property->getName() == name.c_str())
            return property;
    return nullptr;
}

bool takeInteger(JIntegerProperty& number, const std::string& text, std::string& error) {
    JValue value;
    // The parse comes first, as std::get<int> needs value to hold an int. Both bounds are allowed:
    // a range of 0 to 10 takes 10 and refuses 11.
    if (!parseJValue(JIntegerData::id, text, value) || std::get<int>(value) < number.minimum ||
        std::get<int>(value) > number.maximum) {
        error = number.getName().str() + " takes an integer from " + std::to_string(number.minimum) + " to " +
                std::to_string(number.maximum) + ", not '" + text + "'";
        return false;
    }
    number.value = std::get<int>(value);
    return true;
}

bool takeReal(JRealProperty& real, const std::string& text, std::string& error) {
    JValue value;
    if (!parseJValue(JRealData::id, text, value) ||
        !isRealWithin(std::get<double>(value), real.minimum, real.maximum)) {
        error = real.getName().str() + " takes a real from " + patchReal(real.minimum) + " to " +
                patchReal(real.maximum) + ", not '" + text + "'";
        return false;
    }
    real.value = std::get<double>(value);
    return true;
}

// A label wins over a number: with the labels 8, 2 and 16, the text 2 picks place 1, where that
// label stands, not place 2.
bool takeChoice(JIntegerListProperty& choice, const std::string& text, std::string& error) {
    std::string labels;
    for (int n = 0; n < choice.labels.size(); ++n) {
        auto* label = dynamic_cast<JString*>(&choice.labels[n]);
        // A skipped entry keeps its place, so the numbers of later labels do not shift.
        if (!label) continue;
        if (label->str() == text) {
            choice.value = n;
            return true;
        }
        labels += (labels.empty() ? "" : ", ") + label->str();
    }
    JValue value;
    if (parseJValue(JIntegerData::id, text, value) && std::get<int>(value) >= 0 &&
        std::get<int>(value) < choice.labels.size()) {
        choice.value = std::get<int>(value);
        return true;
    }
    error = choice.getName().str() + " takes one of " + labels + " or its number, not '" + text + "'";
    return false;
}

bool takeText(JProperty& property, const std::string& text, std::string& error) {
    if (auto* number = dynamic_cast<JIntegerProperty*>(&property)) return takeInteger(*number, text, error);
    if (auto* real = dynamic_cast<JRealProperty*>(&property)) return takeReal(*real, text, error);
    if (auto* choice = dynamic_cast<JIntegerListProperty*>(&property))
        return takeChoice(*choice, text, error);
    if (auto* words = dynamic_cast<JStringProperty*>(&property)) {
        words->value = JString(text);
        return true;
    }
    error = property.getName().str() + " is a property of a kind the sheet does not edit";
    return false;
}

bool setSetting(JModuleObj& module, const std::string& name, const std::string& text, std::string& error) {
    JArray properties;
    if (!moduleProperties(module, properties, error)) return false;
    // Points into properties, which must outlive the call to updateProperty.
    JProperty* property = propertyNamed(properties, name);
    if (!property) {
        error = std::string(module.className()) + " has no setting '" + name + "'";
        return false;
    }
    if (!takeText(*property, text, error)) return false;
    // Stays false unless the module accepts the value, which keeps a refusal apart from a call
    // that failed in guardModuleCall.
    bool taken = false;
    if (!guardModuleCall(
            module, {"updateProperty", name}, [&] { taken = module.updateProperty(*property); }, error))
        return false;
    if (!taken) {
        error = std::string(module.className()) + " did not take " + name + " '" + text + "'";
        // Read after the call, from the same object the module was given.
        if (property->refusal.length() != 0) error += ": " + property->refusal.str();
    }
    return taken;
}

}  // namespace

bool setSettings(JModuleObj& module, const JSettingValues& settings, std::string& error) {
    JPatchLock::Hold patch;
    for (const auto& [name, text] : settings)
        if (!setSetting(module, name, text, error)) return false;
    return true;
}

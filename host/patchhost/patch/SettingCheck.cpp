/*
 * Checks one setting entry against what its module's class knows and words the first problem
 * found. settingWarning tests for an unknown key, then the declared setting's own check, then the
 * port range, so an entry gets at most one warning. Nothing here changes the module or the value.
 */
#include "patch/SettingCheck.h"

#include <algorithm>
#include <vector>

#include "fundor/PatchFormat.h"
#include "patch/Suggestions.h"

namespace {

// A port number travels to the listener as its low 16 bits.
constexpr int lowestPort = 1;
// The largest number that 16 bits hold.
constexpr int highestPort = 65535;

std::string unknownKeyWarning(const std::string& className, const JDictionary& defaults,
                              const std::string& key) {
    const std::vector<std::string>& known = defaults.keys();
    // This return also guards the search below, which would otherwise dereference the end of an
    // empty list.
    if (known.empty()) return className + " has no setting '" + key + "' (it has no settings)";
    // On equal distances min_element keeps the first, so the order of keys() decides.
    const std::string& nearest = *std::min_element(
        known.begin(), known.end(),
        [&](const auto& a, const auto& b) { return editDistance(key, a) < editDistance(key, b); });
    return className + " has no setting '" + key + "' (did you mean '" + nearest + "'?)";
}

std::string portWarning(const std::string& className, int port) {
    // The cast keeps the low 16 bits: 70000 becomes 70000 - 65536 = 4464, -1 becomes 65535, and
    // 65536 becomes 0, which leaves the choice to the system.
    const auto listened = static_cast<unsigned short>(port);
    const std::string where = listened == 0 ? "a port the system picks" : "port " + std::to_string(listened);
    return className + " port " + std::to_string(port) + " is outside " + std::to_string(lowestPort) +
           " to " + std::to_string(highestPort) + ": the server will listen on " + where;
}

}  // namespace

std::string settingWarning(JModuleObj& module, const JDictionary& defaults, const std::string& key,
                           const JObject& value) {
    const std::string className = module.className();
    // The defaults decide which keys are known, not the declared settings, so a key found there
    // need not be declared.
    if (!defaults.get(key)) return unknownKeyWarning(className, defaults, key);
    for (const JSetting& setting : module.declaredSettings())
        if (setting.name() == key)
            if (std::string beyond = setting.savedValueWarning(value); !beyond.empty())
                return className + " " + beyond;
    // Null for a value that is not an integer, which then gets no port warning.
    auto* number = dynamic_cast<const JInteger*>(&value);
    // Any module's "port" reaches a listener of the host's sockets.
    if (key == "port" && number && (number->value < lowestPort || number->value > highestPort))
        return portWarning(className, number->value);
    return std::string();
}

bool isChoiceLabel(JModuleObj& module, const std::string& key, const JObject& value) {
    // Numbers are turned away first, as they pick a choice by position and not by label.
    if (!dynamic_cast<const JString*>(&value) && !dynamic_cast<const JBareWord*>(&value)) return false;
    for (const JSetting& setting : module.declaredSettings())
        if (setting.name() == key) return !setting.labels().empty();
    return false;
}

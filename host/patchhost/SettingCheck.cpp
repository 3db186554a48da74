#include "SettingCheck.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace {

// A port number travels to the listener as its low 16 bits.
constexpr int lowestPort = 1;
constexpr int highestPort = 65535;

// The number of single-character insertions, deletions and replacements
// that turn one text into the other.
size_t editDistance(const std::string& from, const std::string& to) {
    // One row of the table at a time: row[j] is the distance from the
    // prefix of from read so far to the first j characters of to.
    std::vector<size_t> row(to.size() + 1);
    std::iota(row.begin(), row.end(), 0);
    for (size_t i = 1; i <= from.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= to.size(); ++j) {
            const size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (from[i - 1] == to[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[to.size()];
}

std::string unknownKeyWarning(const std::string& className, const JDictionary& defaults,
                              const std::string& key) {
    const std::vector<std::string>& known = defaults.keys();
    if (known.empty()) return className + " has no setting '" + key + "' (it has no settings)";
    // Equally near keys go to the first one listed. No distance is too far, so some key is
    // suggested however different the typed one is.
    const std::string& nearest = *std::min_element(
        known.begin(), known.end(),
        [&](const auto& a, const auto& b) { return editDistance(key, a) < editDistance(key, b); });
    return className + " has no setting '" + key + "' (did you mean '" + nearest + "'?)";
}

std::string portWarning(int port) {
    const auto listened = static_cast<unsigned short>(port);
    const std::string where = listened == 0 ? "a port the system picks" : "port " + std::to_string(listened);
    return "XServer port " + std::to_string(port) + " is outside " + std::to_string(lowestPort) + " to " +
           std::to_string(highestPort) + ": the server will listen on " + where;
}

}  // namespace

std::string settingWarning(const std::string& className, const JDictionary& defaults, const std::string& key,
                           const JObject& value) {
    if (!defaults.get(key)) return unknownKeyWarning(className, defaults, key);
    auto* number = dynamic_cast<const JInteger*>(&value);
    if (className == "XServer" && key == "port" && number &&
        (number->value < lowestPort || number->value > highestPort))
        return portWarning(number->value);
    return std::string();
}

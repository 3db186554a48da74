#include "patch/Suggestions.h"

#include <algorithm>
#include <cctype>
#include <numeric>

#include "fundor/JClassRegistry.h"
#include "fundor/JObject.h"
#include "patch/Plugins.h"

namespace {

std::string lowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// A slip of the keys: a third of the typed characters wrong at most, and
// always one.
bool isNear(const std::string& typed, size_t distance) {
    return distance <= std::max<size_t>(1, typed.size() / 3);
}

}  // namespace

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

std::string didYouMean(const std::string& typed, const std::vector<std::string>& known) {
    const std::string lowered = lowerCase(typed);
    const std::string* nearest = nullptr;
    size_t nearestDistance = 0;
    for (const std::string& name : known) {
        const size_t distance = editDistance(lowered, lowerCase(name));
        if (!nearest || distance < nearestDistance) {
            nearest = &name;
            nearestDistance = distance;
        }
    }
    if (!nearest || !isNear(typed, nearestDistance)) return std::string();
    return " (did you mean '" + *nearest + "'?)";
}

std::string unknownClassReason(const std::string& className, const std::vector<std::string>& pluginFolders) {
    const std::string reason = "unknown class '" + className + "'";
    if (const std::string refusal = classRefusal(className); !refusal.empty()) return reason + ": " + refusal;
    const std::vector<std::string> known = JObject::registeredClasses();
    // Class names are told apart by case; a plug-in's file name is often
    // the class's in lower case.
    for (const std::string& name : known)
        if (lowerCase(name) == lowerCase(className)) return reason + " (did you mean '" + name + "'?)";
    // A plug-in is named after the class it holds, as ours are.
    for (const std::string& plugin : pluginsIn(pluginFolders)) {
        if (lowerCase(plugin) != lowerCase(className)) continue;
        if (!isPluginLoaded(pluginPath(plugin, pluginFolders)))
            return reason + ": " + className + " is in the plug-in " + plugin + ": add `load " + plugin + "`";
        const std::string nearest = didYouMean(className, known);
        return reason + (nearest.empty() ? ": the plug-in " + plugin +
                                               " is loaded and holds no class of that name (`patchhost "
                                               "classes` lists the classes)"
                                         : nearest);
    }
    return reason + didYouMean(className, known);
}

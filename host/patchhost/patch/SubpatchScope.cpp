/*
 * Replaces a "$NAME" word in a patch entry with the instance's setting, so that one file can serve
 * instances with different values.
 */
#include "patch/SubpatchScope.h"

#include "fundor/PatchFormat.h"
#include "fundor/PatchText.h"

bool substituteSetting(const SubpatchScope& scope, PatchEntry& entry, std::string& reason) {
    auto* word = dynamic_cast<const JBareWord*>(entry.value.get());
    // A lone "$", and any word outside a subpatch, stays as it is and counts as success.
    if (!scope.insideSubpatch || !word || word->text().size() < 2 || word->text()[0] != '$') return true;
    const std::string name = word->text().substr(1);
    if (auto value = scope.values.find(name); value != scope.values.end()) {
        entry.value = value->second;
        return true;
    }
    std::string declared;
    // The map lists the names in sorted order.
    for (const auto& [known, value] : scope.values) declared += (declared.empty() ? "" : ", ") + known;
    reason = "'" + word->text() + "' names no setting of this file" +
             (declared.empty() ? std::string(" (it declares none)") : " (its settings are " + declared + ")");
    return false;
}

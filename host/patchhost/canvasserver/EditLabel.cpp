/*
 * Turns an edit operation's JSON into a short phrase by looking at its "op" and the fields that go
 * with it. A single operation is worded directly; a group is tallied by kind, each kind becoming
 * one part of a joined phrase, with the single wording used again for a kind that occurs once. The
 * result is cut to the label limit as the last step, whichever way it was made. Nothing is
 * validated here, so the operation must already have been accepted as an edit.
 */
#include "canvasserver/EditLabel.h"

#include <algorithm>
#include <map>
#include <vector>

#include "canvasserver/ShortenedText.h"

using json = nlohmann::ordered_json;

namespace {

// A field that is missing or not a string gives an empty string, so a label can be put together
// without checking each field.
std::string text(const json& operation, const char* field) {
    auto found = operation.find(field);
    return found != operation.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// The module operations that a group counts, with the word for what they do.
const std::vector<std::pair<std::string, std::string>> moduleNouns = {
    {"move", "move"}, {"add", "addition"}, {"remove", "removal"}};

// What a setNote changes of the note, the text first.
std::string noteChangeNoun(const json& operation) {
    if (operation.contains("text")) return "text";
    // Size is looked at before position, because dragging a left or top edge changes both: {"x",
    // "width"} is a resize, {"x", "y"} a move.
    return operation.contains("width") || operation.contains("height") ? "resize" : "move";
}

std::string oneLabel(const json& operation, const std::string& name) {
    const std::string op = text(operation, "op");
    const std::string module = text(operation, "module");
    // Must come before the plain move, which reads "module", a field this form does without. One
    // name is shown itself, as in "move of osc"; three become "move of 3 modules".
    if (op == "move" && operation.contains("modules")) {
        const json& modules = operation["modules"];
        const bool one = modules.size() == 1 && modules[0].is_string();
        return "move of " +
               (one ? modules[0].get<std::string>() : std::to_string(modules.size()) + " modules");
    }
    if (op == "move") return "move of " + module;
    if (op == "add") return "addition of " + (name.empty() ? text(operation, "name") : name);
    if (op == "remove") return "removal of " + module;
    if (op == "link" || op == "unlink")
        return op + " " + text(operation, "from") + " " + text(operation, "to");
    // dump() writes the value as JSON, so the number 5 shows as 5 and the string 5 as "5" in
    // quotes.
    if (op == "property")
        return module + "." + text(operation, "name") + " = " + operation.value("value", json()).dump();
    if (op == "value") return "value of " + module + " = " + operation.value("value", json()).dump();
    if (op == "rename") return "rename of " + module + " to " + text(operation, "name");
    if (op == "load") return "load " + text(operation, "plugin");
    if (op == "addNote") return "addition of " + (name.empty() ? text(operation, "name") : name);
    if (op == "removeNote") return "removal of " + text(operation, "note");
    if (op == "setNote") return noteChangeNoun(operation) + " of " + text(operation, "note");
    if (op == "makeSubpatch") return "subpatch " + text(operation, "class") + " of the selection";
    // An op without a wording of its own is its own label.
    return op;
}

// A group by what it does to how many: "addition of 500 modules, 20 links
// made"; one of a kind by its own label.
std::string groupLabel(const json& edits) {
    std::map<std::string, size_t> counts;
    std::map<std::string, std::string> firstOfKind;
    std::vector<std::string> others;
    for (const json& edit : edits) {
        const std::string op = text(edit, "op");
        const bool counted = op == "link" || op == "unlink" ||
                             std::any_of(moduleNouns.begin(), moduleNouns.end(),
                                         [&](const auto& noun) { return noun.first == op; });
        // Kinds that are not tallied keep a full label each, in the order of the group.
        if (!counted) {
            others.push_back(oneLabel(edit, ""));
            continue;
        }
        // The first label of a kind is kept in case it stays the only one: a single removal reads
        // "removal of osc" rather than "removal of 1 modules".
        if (counts[op]++ == 0) firstOfKind[op] = oneLabel(edit, "");
    }
    std::vector<std::string> parts;
    // Parts follow the order of moduleNouns, then links, then unlinks, then the rest, whatever the
    // order of the edits.
    for (const auto& [op, noun] : moduleNouns)
        if (counts[op])
            parts.push_back(counts[op] == 1 ? firstOfKind[op]
                                            : noun + " of " + std::to_string(counts[op]) + " modules");
    if (counts["link"])
        parts.push_back(counts["link"] == 1 ? firstOfKind["link"]
                                            : std::to_string(counts["link"]) + " links made");
    if (counts["unlink"])
        parts.push_back(counts["unlink"] == 1 ? firstOfKind["unlink"]
                                              : std::to_string(counts["unlink"]) + " links taken away");
    parts.insert(parts.end(), others.begin(), others.end());
    // Counts parts, not edits: 500 additions and 20 links are two parts and are spelled out, while
    // four property changes are four parts and become "4 edits".
    if (parts.size() > 3) return std::to_string(edits.size()) + " edits";
    std::string joined;
    for (const std::string& part : parts) joined += (joined.empty() ? "" : ", ") + part;
    return joined;
}

}  // namespace

std::string editLabel(const json& operation, const std::string& name) {
    const bool group = text(operation, "op") == "group";
    const std::string label = group ? groupLabel(operation["edits"]) : oneLabel(operation, name);
    // Cutting comes after joining, so the limit holds for the whole phrase and not for each part.
    return label.size() > mostLabelBytes ? shortenedText(label, mostLabelBytes) : label;
}

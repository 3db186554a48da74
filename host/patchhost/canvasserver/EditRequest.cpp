/*
 * Builds a PatchEdit from the JSON of an edit request, or returns null with a reason. The op
 * selects the fields to read, small readers check each one's type, and the values go to the
 * function that makes that kind of edit. Groups call back into the same entry point for each
 * member, after giving unnamed additions a name that the group has not used so far. The patch is
 * only looked at here, for free names and current positions, and is not changed, so a refused
 * request leaves nothing to undo.
 */
#include "canvasserver/EditRequest.h"

#include <climits>
#include <set>

#include "canvasserver/CanvasLimits.h"
#include "canvasserver/SubpatchApi.h"
#include "patch/LoadEdit.h"
#include "patch/NoteEdits.h"
#include "tarnel/JModuleObj.h"
#include "tarnel/JPatch.h"

using json = nlohmann::ordered_json;

// Declared ahead because groupOfRequest calls it before its definition. It stands outside the
// unnamed namespace, where the same declaration would name a different function.
std::unique_ptr<PatchEdit> editOfRequest(const json& body, const EditTarget& target, std::string& name,
                                         std::string& reason);

namespace {

// The field as the type asked for; false with the reason when it is
// missing or of another type.
bool textField(const json& body, const char* field, std::string& text, std::string& reason) {
    auto found = body.find(field);
    if (found == body.end() || !found->is_string()) {
        reason = std::string("\"") + field + "\" must be a string";
        return false;
    }
    text = found->get<std::string>();
    return true;
}

// Takes whole numbers and fractions alike, as a double. On failure number keeps what it held, here
// and for text in textField.
bool numberField(const json& body, const char* field, double& number, std::string& reason) {
    auto found = body.find(field);
    if (found == body.end() || !found->is_number()) {
        reason = std::string("\"") + field + "\" must be a number";
        return false;
    }
    number = found->get<double>();
    return true;
}

// A JSON number or string as the word the console would be given: a number
// bare, a string quoted.
bool wordField(const json& body, const char* field, JWord& word, std::string& reason) {
    auto found = body.find(field);
    // Asked before the signed case, since the library counts an unsigned number as an integer too.
    // Read as a long long, 18446744073709551615 would come out as -1.
    if (found != body.end() && found->is_number_unsigned()) {
        word = JWord{std::to_string(found->get<unsigned long long>())};
        return true;
    }
    // Whole numbers are written out from their integer form and do not pass through a double,
    // which would turn 9007199254740993 into 9007199254740992.
    if (found != body.end() && found->is_number_integer()) {
        word = JWord{std::to_string(found->get<long long>())};
        return true;
    }
    if (found != body.end() && found->is_number()) {
        word = JWord{formatJValue(found->get<double>())};
        return true;
    }
    if (found != body.end() && found->is_string()) {
        // The flag marks the word as quoted, which keeps the string "5" apart from the number 5.
        word = JWord{found->get<std::string>(), true};
        return true;
    }
    reason = std::string("\"") + field + "\" must be a number or a string";
    return false;
}

bool valueField(const json& body, JValue& value, std::string& reason) {
    auto found = body.find("value");
    if (found != body.end() && found->is_number_integer()) {
        // Above what a long long holds, the number is unsigned.
        const bool beyond = found->is_number_unsigned() && found->get<unsigned long long>() > INT_MAX;
        long long number = beyond ? 0 : found->get<long long>();
        if (beyond || number < INT_MIN || number > INT_MAX) {
            reason = "\"value\" is out of the range of an integer";
            return false;
        }
        // The type assigned decides what the value holds: 3 becomes an int, while 3.0 is no
        // integer in JSON terms and goes on to be stored as a double, without a range check.
        value = static_cast<int>(number);
        return true;
    }
    if (found != body.end() && found->is_number()) {
        value = found->get<double>();
        return true;
    }
    if (found != body.end() && found->is_string()) {
        value = found->get<std::string>();
        return true;
    }
    reason = "\"value\" must be a number or a string";
    return false;
}

// An add may name the module, give its size and its settings as a patch
// file's "KEY VALUE" lines, as a paste does.
std::unique_ptr<PatchEdit> addOfRequest(const json& body, const EditTarget& target,
                                        const std::string& className, double x, double y, std::string& name,
                                        std::string& reason) {
    // A name in the body leaves this empty, so that the next line reads it and checks its type.
    // Without one, the free name is used, and the caller learns it through name.
    name = body.contains("name") ? std::string() : freeModuleName(target.patch, className);
    if (name.empty() && !textField(body, "name", name, reason)) return nullptr;
    double width = 0, height = 0;
    // A width must come with a height. Without a width the size stays 0 by 0.
    if (body.contains("width") &&
        !(numberField(body, "width", width, reason) && numberField(body, "height", height, reason)))
        return nullptr;
    JDictionary settings;
    auto lines = body.find("settings");
    if (lines != body.end()) {
        if (!lines->is_array()) {
            reason = "\"settings\" must be a list of lines";
            return nullptr;
        }
        // The first bad line refuses the whole add. The settings gathered up to then are local and
        // go with it.
        for (const json& line : *lines)
            if (!line.is_string() || !settings.putLine(line.get<std::string>(), reason)) {
                // putLine gives its own reason for a line it refuses; an entry that is not a
                // string never reaches it and needs this one.
                if (reason.empty()) reason = "\"settings\" must be a list of lines";
                return nullptr;
            }
    }
    return addModuleEdit(className, name, JFRect(x, y, width, height), std::move(settings));
}

// A selection moved by one offset, {"op": "move", "modules": [...], "dx",
// "dy"}: a body that stays small however many modules it names.
std::unique_ptr<PatchEdit> offsetMoveOfRequest(const json& body, const EditTarget& target,
                                               std::string& reason) {
    auto names = body.find("modules");
    double dx = 0, dy = 0;
    // An empty list is refused like one that is too long, so the group made below holds at least
    // one move.
    if (names == body.end() || !names->is_array() || names->empty() || names->size() > mostEditsInGroup) {
        reason = "\"modules\" must be a list of 1 to " + std::to_string(mostEditsInGroup) + " module names";
        return nullptr;
    }
    if (!numberField(body, "dx", dx, reason) || !numberField(body, "dy", dy, reason)) return nullptr;
    std::vector<std::unique_ptr<PatchEdit>> moves;
    for (const json& name : *names) {
        // One unknown name refuses the whole move, so a selection is never moved in part.
        const JModuleObj* module = name.is_string() ? target.patch.find(name.get<std::string>()) : nullptr;
        if (!module) {
            reason = name.is_string() ? "no module named '" + name.get<std::string>() + "'"
                                      : "\"modules\" must be a list of module names";
            return nullptr;
        }
        // The offset is turned into a position here, from where the module stands now: x 10 with
        // dx 5 gives a move to 15. A module named twice gets the same position twice and does not
        // move double. The positions are fixed from here on, so the patch should not change
        // between this and performing the edit.
        moves.push_back(moveEdit(name.get<std::string>(), module->x + dx, module->y + dy));
    }
    return groupEdit(std::move(moves));
}

// A note's fields that the body gives, each checked for its type.
bool noteFields(const json& body, NoteChange& change, std::string& reason) {
    const std::pair<const char*, std::optional<double>*> numbers[] = {
        {"x", &change.x}, {"y", &change.y}, {"width", &change.width}, {"height", &change.height}};
    for (const auto& [field, number] : numbers) {
        // An absent field leaves its optional unset, which is how a change says that this part of
        // the note stays. A field that is present but null is not absent: it fails the type check.
        if (!body.contains(field)) continue;
        double value = 0;
        if (!numberField(body, field, value, reason)) return false;
        *number = value;
    }
    if (!body.contains("text")) return true;
    std::string text;
    if (!textField(body, "text", text, reason)) return false;
    change.text = std::move(text);
    return true;
}

// {"op": "addNote", "x", "y", "width", "height", "text"}, and a "name" if
// the client chooses it.
std::unique_ptr<PatchEdit> addNoteOfRequest(const json& body, const EditTarget& target, std::string& name,
                                            std::string& reason) {
    NoteChange given;
    if (!noteFields(body, given, reason)) return nullptr;
    // noteFields lets fields be absent, as a change to a note needs, but a new note needs all
    // four. This check is also what allows the optionals to be dereferenced below.
    for (const char* field : {"x", "y", "width", "height"})
        if (!body.contains(field)) {
            reason = std::string("\"") + field + "\" must be a number";
            return nullptr;
        }
    size_t from = 1;
    // The free name is only a default: a "name" in the body replaces it, and one of the wrong type
    // refuses the note. Missing text gives an empty note.
    name = freeNoteName(noteNames(target.notes), from);
    if (body.contains("name") && !textField(body, "name", name, reason)) return nullptr;
    return addNoteEdit(name,
                       PatchNote{{*given.x, *given.y, *given.width, *given.height}, given.text.value_or("")});
}

std::unique_ptr<PatchEdit> groupOfRequest(const json& body, const EditTarget& target, std::string& reason) {
    auto found = body.find("edits");
    if (found == body.end() || !found->is_array() || found->empty() || found->size() > mostEditsInGroup) {
        reason = "\"edits\" must be a list of 1 to " + std::to_string(mostEditsInGroup) + " operations";
        return nullptr;
    }
    std::vector<std::unique_ptr<PatchEdit>> edits;
    // The patch has none of the names that the group's own edits give yet.
    std::set<std::string> named;
    std::set<std::string> noteNamesTaken = noteNames(target.notes);
    size_t nextNote = 1;
    for (const json& each : *found) {
        // Without this, editOfRequest and this function could call each other as deep as the
        // request nests, and the limit on the number of edits would hold only for each level.
        if (each.is_object() && each.value("op", "") == "group") {
            reason = "a group holds no group";
            return nullptr;
        }
        // A copy, because the request is const and a chosen name is written into the member before
        // it is parsed.
        json edit = each;
        const std::string op = edit.is_object() ? edit.value("op", "") : "";
        if (op == "add" && !edit.contains("name") && edit.value("class", json()).is_string())
            edit["name"] = freeModuleName(target.patch, edit["class"].get<std::string>(), named);
        // Covers names that the client gave, names chosen just above and the new names of renames,
        // for the members that follow.
        if ((op == "add" || op == "rename") && edit.value("name", json()).is_string())
            named.insert(edit["name"].get<std::string>());
        if (op == "addNote" && !edit.contains("name")) {
            // The name is noted at once, so the next unnamed note of the group gets another.
            edit["name"] = freeNoteName(noteNamesTaken, nextNote);
            noteNamesTaken.insert(edit["name"].get<std::string>());
        }
        // The names chosen for members are not passed on: a group leaves the caller's name as it
        // was.
        std::string ignored;
        // Each member is built against the patch as it is before the group, not as earlier members
        // will leave it. A move by offset therefore cannot name a module that the same group adds,
        // since its position is looked up now. The first member refused drops those already built.
        std::unique_ptr<PatchEdit> made = editOfRequest(edit, target, ignored, reason);
        if (!made) return nullptr;
        edits.push_back(std::move(made));
    }
    return groupEdit(std::move(edits));
}

}  // namespace

// Each test joins the op with its field readers by &&, so fields are read only for the op that
// matches. When a reader fails, its reason is set, the later tests do not match, and control
// reaches the end with that reason kept. The caller must pass reason in empty, because the end
// takes a non-empty one for a reader's message.
std::unique_ptr<PatchEdit> editOfRequest(const json& body, const EditTarget& target, std::string& name,
                                         std::string& reason) {
    std::string op, module, text;
    double x = 0, y = 0;
    JWord from, to, word;
    JValue value;
    if (!body.is_object() || !textField(body, "op", op, reason)) {
        if (!body.is_object()) reason = "the body must be a JSON object";
        return nullptr;
    }
    // Comes before the single move, which would refuse this form for having no "module".
    if (op == "move" && body.contains("modules")) return offsetMoveOfRequest(body, target, reason);
    if (op == "move" && textField(body, "module", module, reason) && numberField(body, "x", x, reason) &&
        numberField(body, "y", y, reason))
        return moveEdit(module, x, y);
    if (op == "add" && textField(body, "class", text, reason) && numberField(body, "x", x, reason) &&
        numberField(body, "y", y, reason))
        return addOfRequest(body, target, text, x, y, name, reason);
    if (op == "remove" && textField(body, "module", module, reason)) return removeModuleEdit(module);
    // Only the text of the two words is filled in; unlike a property's value, they must be JSON
    // strings.
    if ((op == "link" || op == "unlink") && textField(body, "from", from.text, reason) &&
        textField(body, "to", to.text, reason))
        return op == "link" ? linkEdit(from, to) : unlinkEdit(from, to);
    // A property's value is kept as a word, as typed at the console, while the value operation
    // below takes a typed value with its integer range checked.
    if (op == "property" && textField(body, "module", module, reason) &&
        textField(body, "name", text, reason) && wordField(body, "value", word, reason))
        return propertyEdit(module, text, word);
    if (op == "value" && textField(body, "module", module, reason) && valueField(body, value, reason))
        return valueEdit(module, value);
    if (op == "rename" && textField(body, "module", module, reason) && textField(body, "name", text, reason))
        return renameEdit(module, text);
    if (op == "load" && textField(body, "plugin", text, reason)) return loadEdit(text, target.pluginFolders);
    if (op == "addNote") return addNoteOfRequest(body, target, name, reason);
    if ((op == "setNote" || op == "removeNote") && textField(body, "note", text, reason)) {
        NoteChange change;
        if (op == "removeNote") return removeNoteEdit(text);
        // A setNote may give any of the note's fields; one of the wrong type refuses the whole
        // change.
        return noteFields(body, change, reason) ? changeNoteEdit(text, std::move(change)) : nullptr;
    }
    if (op == "group") return groupOfRequest(body, target, reason);
    if (op == "makeSubpatch") return subpatchFromSelectionOfRequest(body, target.patch, name, reason);
    // An empty reason here means that no reader has failed, so the op itself matched nothing.
    if (reason.empty()) reason = "unknown operation '" + op + "'";
    return nullptr;
}

#include "patch/PatchEdits.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>

#include "fundor/PatchText.h"
#include "hostside/GuardedCalls.h"
#include "hostside/JModuleHostSide.h"
#include "patch/PatchReader.h"
#include "patch/PatchWriter.h"
#include "patch/PropertyWords.h"
#include "patch/SubpatchObj.h"
#include "patch/Suggestions.h"
#include "tarnel/JHostModules.h"
#include "tarnel/JProperty.h"

namespace {

JModuleObj* findModule(JPatch& patch, const std::string& name, std::string& reason) {
    JModuleObj* module = patch.find(name);
    if (!module) reason = "no module named '" + name + "'";
    return module;
}

// Whether a saved patch reads the module's place back; false with the reason.
bool placeReadsBack(const JModuleObj& module, std::string& reason) {
    return isReadablePlace(PatchPlace{module.x, module.y, module.width, module.height}, reason);
}

JFRect placeOfModule(const JModuleObj& module) {
    return JFRect(module.x, module.y, module.width, module.height);
}

// What a save writes of the module's settings now, and what they are.
JOutputStream savedContentOf(PatchDocument& document, JModuleObj& module) {
    JOutputStream content;
    std::string ignored;
    moduleContent(document, module, content, ignored);
    return content;
}

JOutputStream liveContentOf(PatchDocument& document, JModuleObj& module) {
    JOutputStream content;
    std::string ignored;
    liveContent(document, module, content, ignored);
    return content;
}

// After an edit of the module's settings, what a save writes (saved, as
// before the edit) takes the values that the edit changed: those that
// differ from the live ones before it.
void keepEditedSettings(PatchDocument& document, JModuleObj& module, JOutputStream saved,
                        const JOutputStream& liveBefore) {
    std::map<std::string, std::string> before;
    for (const auto& [key, value] : liveBefore.entries()) before[key] = value;
    const JOutputStream liveAfter = liveContentOf(document, module);
    for (const auto& [key, value] : liveAfter.entries()) {
        const auto was = before.find(key);
        if (was == before.end() || was->second != value) saved.set(key, value);
    }
    document.savedContent[hostSide(module).name()] = std::move(saved);
}

// A link by the names of its ends and their pin numbers.
struct LinkEnds {
    std::string from;
    int output;
    std::string to;
    int input;
};

bool linkByEnds(JPatch& patch, const LinkEnds& ends, std::string& reason) {
    JModuleObj* from = findModule(patch, ends.from, reason);
    JModuleObj* to = from ? findModule(patch, ends.to, reason) : nullptr;
    return to && patch.link(*from, ends.output, *to, ends.input, reason);
}

// The module's name in a pin's full tag "MODULE.TAG".
std::string moduleOfPin(const JWord& pin) { return pin.text.substr(0, pin.text.rfind('.')); }

class LinkEdit : public PatchEdit {
public:
    LinkEdit(JWord from, JWord to, bool linking)
        : from_(std::move(from)), to_(std::move(to)), linking_(linking) {}

    bool apply(PatchDocument& document, std::unique_ptr<PatchEdit>& undo, std::string& reason) override {
        JModuleObj *from = nullptr, *to = nullptr;
        int output = -1, input = -1;
        JPatch& patch = document.patch;
        if (!PatchReader::findPin(patch, from_, true, from, output, reason) ||
            !PatchReader::findPin(patch, to_, false, to, input, reason))
            return false;
        if (linking_ && !patch.link(*from, output, *to, input, reason)) return false;
        if (!linking_ && !patch.unlink(*from, output, *to, input)) {
            reason = "no link from " + from_.text + " to " + to_.text;
            return false;
        }
        undo = std::make_unique<LinkEdit>(from_, to_, !linking_);
        return true;
    }
    Scope scope() const override { return {{}, {moduleOfPin(from_), moduleOfPin(to_)}}; }

private:
    JWord from_, to_;
    bool linking_;
};

class MoveEdit : public PatchEdit {
public:
    MoveEdit(std::string name, double x, double y) : name_(std::move(name)), x_(x), y_(y) {}

    bool apply(PatchDocument& document, std::unique_ptr<PatchEdit>& undo, std::string& reason) override {
        JModuleObj* module = findModule(document.patch, name_, reason);
        if (!module || !withinPlaceRange(*module, reason) ||
            !isReadablePlace(PatchPlace{x_, y_, module->width, module->height}, reason))
            return false;
        undo = std::make_unique<MoveEdit>(name_, module->x, module->y);
        module->x = x_;
        module->y = y_;
        module->repaint();
        return true;
    }
    Scope scope() const override { return {{name_}, {}}; }

private:
    // The range that the module's x and y properties offer.
    bool withinPlaceRange(JModuleObj& module, std::string& reason) const {
        JArray properties;
        if (!moduleProperties(module, properties, reason)) return false;
        for (int n = 0; n < properties.size(); ++n) {
            auto* place = dynamic_cast<JIntegerProperty*>(&properties[n]);
            if (!place || (place->getName() != "x" && place->getName() != "y")) continue;
            double value = place->getName() == "x" ? x_ : y_;
            if (!std::isfinite(value) || value < place->minimum || value > place->maximum) {
                reason = place->getName().str() + " takes a number from " + std::to_string(place->minimum) +
                         " to " + std::to_string(place->maximum);
                return false;
            }
        }
        return true;
    }

    std::string name_;
    double x_, y_;
};

// The property of the module by its name, as getProperties gives it; null
// with the reason when the module or the property is missing.
std::unique_ptr<JProperty> findProperty(JPatch& patch, const std::string& module, const std::string& name,
                                        JModuleObj*& found, std::string& reason) {
    found = findModule(patch, module, reason);
    if (!found) return nullptr;
    JArray properties;
    if (!moduleProperties(*found, properties, reason)) return nullptr;
    std::vector<std::string> names;
    for (int n = 0; n < properties.size(); ++n) {
        auto* property = dynamic_cast<JProperty*>(&properties[n]);
        if (!property) continue;
        if (property->getName() == name.c_str())
            return std::unique_ptr<JProperty>(static_cast<JProperty*>(property->clone()));
        names.push_back(property->getName().str());
    }
    reason = "module '" + module + "' has no property '" + name + "'" + didYouMean(name, names);
    return nullptr;
}

// What the console and the canvas say when a module refuses a property: the
// module's own reason where it gives one.
std::string refusalOf(const std::string& module, const JProperty& property) {
    std::string reason = module + " did not take " + property.getName().str();
    if (property.refusal.length() != 0) reason += ": " + property.refusal.str();
    return reason;
}

// The module's updateProperty: false with the reason when it does not take
// the property (the module's own where it gives one), or throws.
bool updateModuleProperty(JModuleObj& module, const std::string& name, JProperty& property,
                          std::string& reason) {
    bool taken = false;
    const std::string setting = property.getName().str();
    if (!guardModuleCall(
            module, {"updateProperty", setting}, [&] { taken = module.updateProperty(property); }, reason))
        return false;
    if (!taken) reason = refusalOf(name, property);
    return taken;
}

// Gives the module the property as it was before an edit, whatever its
// range is now: a value that a file gave out of the range comes back too.
// So do the module's place, exactly (an integer property of the place, x or
// y, holds a fractional coordinate rounded), and what a save writes of its
// settings.
class RestorePropertyEdit : public PatchEdit {
public:
    RestorePropertyEdit(std::string module, std::unique_ptr<JProperty> before, JFRect placeBefore,
                        JOutputStream savedBefore)
        : module_(std::move(module)),
          before_(std::move(before)),
          placeBefore_(placeBefore),
          savedBefore_(std::move(savedBefore)) {}

    bool apply(PatchDocument& document, std::unique_ptr<PatchEdit>& undo, std::string& reason) override {
        JModuleObj* module = nullptr;
        std::unique_ptr<JProperty> now =
            findProperty(document.patch, module_, before_->getName().str(), module, reason);
        if (!now) return false;
        const JFRect placeNow = placeOfModule(*module);
        JOutputStream savedNow = savedContentOf(document, *module);
        std::unique_ptr<JProperty> given(static_cast<JProperty*>(before_->clone()));
        if (!updateModuleProperty(*module, module_, *given, reason)) return false;
        document.savedContent[module_] = savedBefore_;
        module->x = placeBefore_.x;
        module->y = placeBefore_.y;
        module->width = placeBefore_.width;
        module->height = placeBefore_.height;
        module->repaint();
        undo = std::make_unique<RestorePropertyEdit>(module_, std::move(now), placeNow, std::move(savedNow));
        return true;
    }
    Scope scope() const override { return {{module_}, {}}; }

private:
    std::string module_;
    std::unique_ptr<JProperty> before_;
    JFRect placeBefore_;
    JOutputStream savedBefore_;
};

class PropertyEdit : public PatchEdit {
public:
    PropertyEdit(std::string module, std::string property, JWord value)
        : module_(std::move(module)), property_(std::move(property)), value_(std::move(value)) {}

    bool apply(PatchDocument& document, std::unique_ptr<PatchEdit>& undo, std::string& reason) override {
        JModuleObj* module = nullptr;
        std::unique_ptr<JProperty> property =
            findProperty(document.patch, module_, property_, module, reason);
        if (!property) return false;
        std::unique_ptr<JProperty> before(static_cast<JProperty*>(property->clone()));
        const JFRect placeBefore = placeOfModule(*module);
        JOutputStream savedBefore = savedContentOf(document, *module);
        const JOutputStream liveBefore = liveContentOf(document, *module);
        if (!setPropertyWord(*property, value_, reason)) return false;
        if (!updateModuleProperty(*module, module_, *property, reason)) return false;
        keepEditedSettings(document, *module, savedBefore, liveBefore);
        undo = std::make_unique<RestorePropertyEdit>(module_, std::move(before), placeBefore,
                                                     std::move(savedBefore));
        if (placeReadsBack(*module, reason)) return true;
        // A module's own property may move it where no file can hold it.
        std::unique_ptr<PatchEdit> redo;
        std::string unused;
        undo->apply(document, redo, unused);
        undo.reset();
        return false;
    }
    Scope scope() const override { return {{module_}, {}}; }

private:
    std::string module_, property_;
    JWord value_;
};

class ValueEdit : public PatchEdit {
public:
    // savedBefore, for an undo: what a save wrote before the edit it takes back.
    ValueEdit(std::string module, JValue value, std::optional<JOutputStream> savedBefore = std::nullopt)
        : module_(std::move(module)), value_(std::move(value)), savedBefore_(std::move(savedBefore)) {}

    bool apply(PatchDocument& document, std::unique_ptr<PatchEdit>& undo, std::string& reason) override {
        JModuleObj* module = findModule(document.patch, module_, reason);
        if (!module) return false;
        auto* source = dynamic_cast<JSourceObj*>(module);
        if (!source) {
            reason = module_ + " is not an Integer, Real or Text module";
            return false;
        }
        JValue value = value_;
        int kind = kindOf(source->value());
        if (kind == JRealData::id && kindOf(value) == JIntegerData::id) value = double(std::get<int>(value));
        if (kindOf(value) != kind) {
            reason = module_ + " takes " + kindWithArticle(kind);
            return false;
        }
        JOutputStream savedNow = savedContentOf(document, *source);
        const JOutputStream liveBefore = liveContentOf(document, *source);
        undo = std::make_unique<ValueEdit>(module_, source->value(), savedNow);
        source->setValue(value);
        if (savedBefore_)
            document.savedContent[module_] = *savedBefore_;
        else
            keepEditedSettings(document, *source, std::move(savedNow), liveBefore);
        source->repaint();
        source->send();
        return true;
    }
    Scope scope() const override { return {{module_}, {}}; }

private:
    std::string module_;
    JValue value_;
    std::optional<JOutputStream> savedBefore_;
};

// What a removed module takes with it, for its undo to bring back.
struct RemovedModule {
    JFRect place;
    JDictionary content;
    JDictionary givenEntries;
    std::vector<LinkEnds> links;
    // What the origin knew of the name before the removal; none when the
    // removal did not tell it.
    std::optional<RenamedNames> renamedBefore;
    // What a save wrote of its settings; none for a module made new.
    std::optional<JOutputStream> saved;
};

// Takes the module out of the document, keeping what its undo needs.
bool takeOut(PatchDocument& document, const std::string& name, std::string& className, RemovedModule& state,
             std::string& reason);

class RemoveModuleEdit : public PatchEdit {
public:
    explicit RemoveModuleEdit(std::string name) : name_(std::move(name)) {}
    bool apply(PatchDocument& document, std::unique_ptr<PatchEdit>& undo, std::string& reason) override;
    Scope scope() const override { return {{name_}, {name_}}; }

private:
    std::string name_;
};

class AddModuleEdit : public PatchEdit {
public:
    AddModuleEdit(std::string className, std::string name, RemovedModule state)
        : className_(std::move(className)), name_(std::move(name)), state_(std::move(state)) {}

    bool apply(PatchDocument& document, std::unique_ptr<PatchEdit>& undo, std::string& reason) override {
        if (!isReadablePlace(PatchPlace{state_.place.x, state_.place.y, 1, 1}, reason)) return false;
        JModuleObj* module = addModuleOfClass(document, name_, className_, reason);
        if (!module) return false;
        module->x = state_.place.x;
        module->y = state_.place.y;
        if (state_.place.width > 0) {
            module->width = state_.place.width;
            module->height = state_.place.height;
        }
        if (!placeReadsBack(*module, reason) ||
            (!state_.content.keys().empty() && !readModuleContent(*module, state_.content, reason))) {
            // A class whose modules are made larger than a file holds, or
            // one that throws as it reads its settings.
            document.patch.remove(*module);
            return false;
        }
        document.givenEntries[name_] = state_.givenEntries;
        document.savedContent[name_] = state_.saved ? *state_.saved : liveContentOf(document, *module);
        if (state_.renamedBefore) restoreRenamed(document.origin, *state_.renamedBefore);
        for (const LinkEnds& ends : state_.links) {
            std::string refused;
            // A link whose other end has gone meanwhile stays away.
            linkByEnds(document.patch, ends, refused);
        }
        document.patch.startModule(*module);
        undo = std::make_unique<RemoveModuleEdit>(name_);
        return true;
    }
    Scope scope() const override { return {{name_}, {name_}}; }

    // The same module under another name, its links at that name too.
    std::unique_ptr<PatchEdit> renamed(const std::string& from, const std::string& to) const {
        RemovedModule state = state_;
        state.renamedBefore.reset();
        for (LinkEnds& ends : state.links) {
            if (ends.from == from) ends.from = to;
            if (ends.to == from) ends.to = to;
        }
        return std::make_unique<AddModuleEdit>(className_, to, std::move(state));
    }

private:
    std::string className_, name_;
    RemovedModule state_;
};

bool RemoveModuleEdit::apply(PatchDocument& document, std::unique_ptr<PatchEdit>& undo, std::string& reason) {
    std::string className;
    RemovedModule state;
    if (!takeOut(document, name_, className, state, reason)) return false;
    state.renamedBefore = keepRemoval(document.origin, name_);
    undo = std::make_unique<AddModuleEdit>(className, name_, std::move(state));
    return true;
}

bool takeOut(PatchDocument& document, const std::string& name, std::string& className, RemovedModule& state,
             std::string& reason) {
    JModuleObj* module = findModule(document.patch, name, reason);
    if (!module) return false;
    state.place = placeOfModule(*module);
    JOutputStream content;
    std::string fault;
    // A module that cannot write its settings comes back with its defaults.
    if (!writeModuleContent(*module, content, fault)) reportModuleFault(fault);
    state.content.putAll(content);
    state.givenEntries = document.givenEntries[name];
    for (const auto& link : document.patch.links())
        if (link->from == module || link->to == module)
            state.links.push_back(
                {hostSide(*link->from).name(), link->output, hostSide(*link->to).name(), link->input});
    className = module->className();
    if (const auto saved = document.savedContent.find(name); saved != document.savedContent.end()) {
        state.saved = saved->second;
        document.savedContent.erase(saved);
    }
    document.patch.remove(*module);
    document.givenEntries.erase(name);
    return true;
}

class GroupEdit : public PatchEdit {
public:
    explicit GroupEdit(std::vector<std::unique_ptr<PatchEdit>> edits) : edits_(std::move(edits)) {}

    bool apply(PatchDocument& document, std::unique_ptr<PatchEdit>& undo, std::string& reason) override {
        std::vector<std::unique_ptr<PatchEdit>> inverses;
        for (auto& edit : edits_) {
            std::unique_ptr<PatchEdit> inverse;
            if (!edit->apply(document, inverse, reason)) {
                takeBack(document, inverses);
                return false;
            }
            inverses.push_back(std::move(inverse));
        }
        std::reverse(inverses.begin(), inverses.end());
        undo = std::make_unique<GroupEdit>(std::move(inverses));
        return true;
    }
    Scope scope() const override {
        Scope all;
        for (const auto& edit : edits_) {
            Scope one = edit->scope();
            all.modules.insert(all.modules.end(), one.modules.begin(), one.modules.end());
            all.linkEnds.insert(all.linkEnds.end(), one.linkEnds.begin(), one.linkEnds.end());
            all.notes.insert(all.notes.end(), one.notes.begin(), one.notes.end());
        }
        return all;
    }

private:
    static void takeBack(PatchDocument& document, std::vector<std::unique_ptr<PatchEdit>>& inverses) {
        for (auto inverse = inverses.rbegin(); inverse != inverses.rend(); ++inverse) {
            std::unique_ptr<PatchEdit> again;
            std::string ignored;
            (*inverse)->apply(document, again, ignored);
        }
    }

    std::vector<std::unique_ptr<PatchEdit>> edits_;
};

// The module goes and comes back under the new name with its place,
// settings and links, and starts as a module that an undo brings back does:
// its name may be read by deliveries under way, so it is never changed in
// place. The origin learns of the new name, so that a save renames the
// module's lines rather than writing them anew; an undo gives the origin
// back what it knew before.
class RenameEdit : public PatchEdit {
public:
    RenameEdit(std::string name, std::string newName,
               std::optional<RenamedNames> renamedBefore = std::nullopt)
        : name_(std::move(name)), newName_(std::move(newName)), renamedBefore_(std::move(renamedBefore)) {}

    bool apply(PatchDocument& document, std::unique_ptr<PatchEdit>& undo, std::string& reason) override {
        if (document.patch.find(newName_)) {
            reason = "a module named '" + newName_ + "' exists already";
            return false;
        }
        std::string className;
        RemovedModule state;
        if (!takeOut(document, name_, className, state, reason)) return false;
        AddModuleEdit restore(className, name_, std::move(state));
        std::unique_ptr<PatchEdit> renamed = restore.renamed(name_, newName_), removeRenamed;
        if (!renamed->apply(document, removeRenamed, reason)) {
            std::string ignored;
            restore.apply(document, removeRenamed, ignored);
            return false;
        }
        RenamedNames before = renamedBefore_ ? restoreRenamed(document.origin, *renamedBefore_)
                                             : keepRename(document.origin, name_, newName_);
        undo = std::make_unique<RenameEdit>(newName_, name_, std::move(before));
        return true;
    }
    Scope scope() const override { return {{name_, newName_}, {name_, newName_}}; }

private:
    std::string name_, newName_;
    // What the origin knew of the names before the rename that this edit
    // takes back; none for a rename of its own.
    std::optional<RenamedNames> renamedBefore_;
};

}  // namespace

std::unique_ptr<PatchEdit> groupEdit(std::vector<std::unique_ptr<PatchEdit>> edits) {
    return std::make_unique<GroupEdit>(std::move(edits));
}

std::unique_ptr<PatchEdit> renameEdit(std::string name, std::string newName) {
    return std::make_unique<RenameEdit>(std::move(name), std::move(newName));
}

std::unique_ptr<PatchEdit> addModuleEdit(std::string className, std::string name, double x, double y) {
    RemovedModule state;
    state.place = JFRect(x, y, 0, 0);
    return std::make_unique<AddModuleEdit>(std::move(className), std::move(name), std::move(state));
}

std::unique_ptr<PatchEdit> addModuleEdit(std::string className, std::string name, JFRect place,
                                         JDictionary settings) {
    RemovedModule state;
    state.place = place;
    state.content = settings;
    state.givenEntries = std::move(settings);
    return std::make_unique<AddModuleEdit>(std::move(className), std::move(name), std::move(state));
}

std::unique_ptr<PatchEdit> removeModuleEdit(std::string name) {
    return std::make_unique<RemoveModuleEdit>(std::move(name));
}

std::unique_ptr<PatchEdit> linkEdit(JWord from, JWord to) {
    return std::make_unique<LinkEdit>(std::move(from), std::move(to), true);
}

std::unique_ptr<PatchEdit> unlinkEdit(JWord from, JWord to) {
    return std::make_unique<LinkEdit>(std::move(from), std::move(to), false);
}

std::unique_ptr<PatchEdit> moveEdit(std::string name, double x, double y) {
    return std::make_unique<MoveEdit>(std::move(name), x, y);
}

std::unique_ptr<PatchEdit> propertyEdit(std::string module, std::string property, JWord value) {
    return std::make_unique<PropertyEdit>(std::move(module), std::move(property), std::move(value));
}

std::unique_ptr<PatchEdit> valueEdit(std::string module, JValue value) {
    return std::make_unique<ValueEdit>(std::move(module), std::move(value));
}

std::string freeModuleName(const JPatch& patch, const std::string& className,
                           const std::set<std::string>& takenToo) {
    std::string stem;
    for (unsigned char c : className)
        if (std::isalnum(c) || c == '_') stem += static_cast<char>(std::tolower(c));
    if (stem.empty()) stem = "module";
    for (int n = 1;; ++n)
        if (!patch.find(stem + std::to_string(n)) && !takenToo.count(stem + std::to_string(n)))
            return stem + std::to_string(n);
}

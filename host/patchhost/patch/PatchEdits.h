#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "fundor/PatchFormat.h"
#include "patch/PatchDocument.h"
#include "tarnel/JValue.h"

// The edits of a running patch: each changes the document and, when it
// did, gives back the edit that takes the change back (for undo). The
// console and the canvas edit through them. Called holding the patch lock;
// an edit that closes a module lets go of it while the module's threads end.
// Pins are named as a patch file names them: "MODULE.TAG" or "MODULE.NUMBER".
class PatchEdit {
public:
    virtual ~PatchEdit() = default;

    // Makes the change and puts the edit that takes it back in undo; false
    // with the reason, the document as it was.
    virtual bool apply(PatchDocument& document, std::unique_ptr<PatchEdit>& undo, std::string& reason) = 0;
    // What the edit may change, named before it is applied: the modules
    // whose own state it changes (or that it adds or removes), and the
    // modules whose links it may make or take away.
    struct Scope {
        std::vector<std::string> modules;
        std::vector<std::string> linkEnds;
        // The notes that it changes, adds or removes.
        std::vector<std::string> notes = {};
    };
    virtual Scope scope() const = 0;
};

// A new module of the class at x, y, under the name.
std::unique_ptr<PatchEdit> addModuleEdit(std::string className, std::string name, double x, double y);
// The same with the size (0 for the class's own) and the settings as a
// patch file gives them (a pasted module).
std::unique_ptr<PatchEdit> addModuleEdit(std::string className, std::string name, JFRect place,
                                         JDictionary settings);
// The module and its links go; its undo brings back the module with its
// place, its settings and its links.
std::unique_ptr<PatchEdit> removeModuleEdit(std::string name);
std::unique_ptr<PatchEdit> linkEdit(JWord from, JWord to);
std::unique_ptr<PatchEdit> unlinkEdit(JWord from, JWord to);
std::unique_ptr<PatchEdit> moveEdit(std::string name, double x, double y);
// A property of the module's getProperties set as the console's prop sets
// it, through updateProperty. This edit, valueEdit and the adds are the
// ones that change what a save writes of a module's settings
// (PatchDocument::savedContent): the values that they changed.
std::unique_ptr<PatchEdit> propertyEdit(std::string module, std::string property, JWord value);
// The value of an Integer, Real or Text module, which it then sends into
// the patch; the value must be of the module's kind (an integer does for a
// real).
std::unique_ptr<PatchEdit> valueEdit(std::string module, JValue value);

// The edits in order as one, undone as one: the first that fails takes back
// those before it.
std::unique_ptr<PatchEdit> groupEdit(std::vector<std::unique_ptr<PatchEdit>> edits);
// The module gets another name; its links and settings stay with it.
std::unique_ptr<PatchEdit> renameEdit(std::string name, std::string newName);

// The name that the host gives a new module of the class: the class's name
// in lower case with the first number that no module has ("integer1"), nor
// any of the names that edits not yet made take.
std::string freeModuleName(const JPatch& patch, const std::string& className,
                           const std::set<std::string>& takenToo = {});

/*
 * Moves selected modules into a new patch file and puts one instance of it in their place. A draft
 * is made first, without touching the document: the file's text, with an Inlet or Outlet for
 * outputs whose links cross the selection's edge, and the outer edits that swap and relink. The
 * file is then written and the edits applied as a group. Undo reverses the group and removes the
 * file, and redo drafts everything again from the document.
 */
#include "patch/SubpatchFromSelection.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "fundor/JObject.h"
#include "fundor/PatchText.h"
#include "hostside/JModuleHostSide.h"
#include "hostside/JPinNames.h"
#include "patch/PatchWriter.h"
#include "patch/SubpatchClass.h"
#include "patch/SubpatchPins.h"

namespace {

// Where the pin modules and the modules moved in stand in the new file.
constexpr double margin = 10;
// The pins of a class are ordered by their places from left to right, so this step (x of 10, 110,
// 210) fixes their order too.
constexpr double pinSpacing = 100;
// Pins stand from y 10 to 40, and the moved modules start at 70 + 10 = 80, clear of them.
constexpr double pinRowHeight = 70;
constexpr double pinWidth = 80, pinHeight = 30;

// A pin of the new class: the output outside that feeds an Inlet, or the
// output inside that an Outlet passes on, by its module's name and number.
struct CrossingPin {
    std::string module;
    int output = 0;
    std::string tag;
    std::string kind;
};

// What the edit writes and does: the file's text, and the edits of the
// outer patch that put the instance in the selection's place.
struct Draft {
    std::string text;
    std::vector<std::unique_ptr<PatchEdit>> replacement;
};

std::string pinWord(JModuleObj& module, int pin, bool isOutput) {
    return hostSide(module).name() + "." + pinTag(module, pin, isOutput);
}

JWord word(std::string text) {
    JWord made;
    made.text = std::move(text);
    return made;
}

// Searches the choices backwards, from kind to word. False when no choice has that kind, which
// makes the link impossible to carry across the edge.
bool kindWordOf(int kind, std::string& word) {
    for (size_t choice = 0; choice < subpatchPinKinds.size(); ++choice)
        if (subpatchPinKind(static_cast<int>(choice)) == kind) {
            word = subpatchPinKinds[choice];
            return true;
        }
    return false;
}

// The pin of the output, made (isNew) at its first crossing link; its tag
// is the first "inN" or "outN" that no module of the selection is named.
CrossingPin* crossingPin(std::vector<CrossingPin>& pins, JModuleObj& module, int output,
                         const std::string& stem, const std::set<std::string>& taken, bool& isNew,
                         std::string& reason) {
    const std::string name = hostSide(module).name();
    isNew = false;
    // Found by module and output, so an output with several crossing links gets one pin.
    for (CrossingPin& pin : pins)
        if (pin.module == name && pin.output == output) return &pin;
    CrossingPin made{name, output, std::string(), std::string()};
    if (!kindWordOf(module.outputType(output), made.kind)) {
        reason = "the output " + pinWord(module, output, true) +
                 " crosses the selection's edge with a kind that no Inlet or Outlet carries";
        return nullptr;
    }
    // Pin tags become module names in the new file, so they must differ from the names moved in
    // and from one another. Inlets and Outlets cannot clash, as their stems differ.
    const auto used = [&](const std::string& tag) {
        return taken.count(tag) > 0 ||
               std::any_of(pins.begin(), pins.end(), [&](const CrossingPin& pin) { return pin.tag == tag; });
    };
    // With a selected module named "in1" and a pin "in2" made already, the loop tries both and
    // stops at "in3".
    for (size_t n = 1; made.tag.empty() || used(made.tag); ++n) made.tag = stem + std::to_string(n);
    pins.push_back(made);
    isNew = true;
    // Points into the vector, so it holds only until the next pin is added; draftOf uses it at
    // once.
    return &pins.back();
}

std::string pinModuleText(const CrossingPin& pin, const char* className, double x, double y) {
    return moduleLine(pin.tag, className, PatchPlace{x, y, pinWidth, pinHeight}) +
           entryLine("kind", pin.kind);
}

// No right edge is kept, since only the left, top and bottom are needed to place things.
struct Box {
    double left = 0, top = 0, bottom = 0;
};

// The selected modules' lines, moved so that the box about them starts
// below the row of Inlets, and that box (before they moved).
bool movedModuleLines(PatchDocument& document, const std::set<std::string>& selected, std::string& lines,
                      Box& box, std::string& reason) {
    std::vector<JModuleObj*> modules;
    for (const std::string& name : selected) {
        modules.push_back(document.patch.find(name));
        if (!modules.back()) {
            reason = "no module named '" + name + "'";
            return false;
        }
    }
    // Starts from the first module, so the selection must hold at least one.
    box = {modules[0]->x, modules[0]->y, modules[0]->y + modules[0]->height};
    for (JModuleObj* module : modules) {
        box.left = std::min<double>(box.left, module->x);
        box.top = std::min<double>(box.top, module->y);
        box.bottom = std::max<double>(box.bottom, module->y + module->height);
    }
    // Goes through the patch and not the set, so the modules keep the patch's order in the new
    // file instead of an alphabetical one.
    for (JModuleObj* module : document.patch.modules()) {
        if (!selected.count(hostSide(*module).name())) continue;
        JOutputStream content;
        if (!moduleContent(document, *module, content, reason)) return false;
        PatchPlace place = placeOf(*module);
        // The same shift for all keeps their layout. With the box at left 200 and top 150, a
        // module at 260, 150 goes to 70, 80.
        place.x += margin - box.left;
        place.y += pinRowHeight + margin - box.top;
        lines += moduleLine(hostSide(*module).name(), module->className(), place);
        for (const auto& [key, value] : content.entries()) lines += entryLine(key, value);
    }
    return true;
}

// Only reads the document; the changes wait in the draft. Links are sorted by which of their ends
// are selected, and those with neither end selected are left alone.
bool draftOf(PatchDocument& document, const std::vector<std::string>& names, const std::string& className,
             const std::string& instance, Draft& draft, std::string& reason) {
    const std::set<std::string> selected(names.begin(), names.end());
    std::string lines, links;
    Box box;
    if (!movedModuleLines(document, selected, lines, box, reason)) return false;
    std::vector<CrossingPin> inlets, outlets;
    std::vector<std::unique_ptr<PatchEdit>> relinks;
    for (const auto& link : document.patch.links()) {
        const bool fromInside = selected.count(hostSide(*link->from).name()) > 0;
        const bool toInside = selected.count(hostSide(*link->to).name()) > 0;
        const PatchPin from{hostSide(*link->from).name(), pinTag(*link->from, link->output, true)};
        const PatchPin to{hostSide(*link->to).name(), pinTag(*link->to, link->input, false)};
        bool isNew = false;
        if (fromInside && toInside) {
            links += linkLine(from, to);
        } else if (toInside) {
            // An output outside that feeds several modules inside feeds one Inlet.
            CrossingPin* inlet =
                crossingPin(inlets, *link->from, link->output, "in", selected, isNew, reason);
            if (!inlet) return false;
            // Each receiving module gets its own line from the Inlet, but the outer link is made
            // only with a new Inlet. One output feeding two selected modules gives two lines
            // inside and one link outside.
            links += linkLine({inlet->tag, "out"}, to);
            if (isNew)
                relinks.push_back(
                    linkEdit(word(from.module + "." + from.pin), word(instance + "." + inlet->tag)));
        } else if (fromInside) {
            CrossingPin* outlet =
                crossingPin(outlets, *link->from, link->output, "out", selected, isNew, reason);
            if (!outlet) return false;
            // The mirror of the Inlet case: one line into the Outlet inside, and a link outside
            // for each module it feeds.
            if (isNew) links += linkLine(from, {outlet->tag, "in"});
            relinks.push_back(linkEdit(word(instance + "." + outlet->tag), word(to.module + "." + to.pin)));
        }
    }
    // Pins and modules are written before the links, so that a link line follows the modules it
    // names.
    for (size_t n = 0; n < inlets.size(); ++n)
        draft.text += pinModuleText(inlets[n], "Inlet", margin + pinSpacing * n, margin);
    draft.text += lines;
    // Puts the Outlets 40 below the moved box. A box 100 high runs from 80 to 180, and the row
    // stands at 70 + 10 + 100 + 40 = 220.
    const double outletRow = pinRowHeight + margin + (box.bottom - box.top) + margin * 4;
    for (size_t n = 0; n < outlets.size(); ++n)
        draft.text += pinModuleText(outlets[n], "Outlet", margin + pinSpacing * n, outletRow);
    draft.text += links;
    // The order matters: the modules go, the instance comes, and only then can the new links name
    // it.
    for (const std::string& name : names) draft.replacement.push_back(removeModuleEdit(name));
    draft.replacement.push_back(addModuleEdit(className, instance, box.left, box.top));
    for (auto& relink : relinks) draft.replacement.push_back(std::move(relink));
    return true;
}

// The new file's path beside the patch's own; false with the reason.
bool newFilePath(const PatchDocument& document, const std::string& className, std::string& path,
                 std::string& reason) {
    if (className.find('/') != std::string::npos || className.find("..") != std::string::npos ||
        !isSubpatchClassName(className)) {
        reason = "a subpatch's class name may not be empty nor hold '/' or '..'";
        return false;
    }
    if (!isBareKey(className)) {
        reason = "a subpatch's class name must be one word without spaces, quotes or control bytes";
        return false;
    }
    // A registered class would be taken before the file of the same name.
    if (JObject::isRegistered(className)) {
        reason = "'" + className + "' is a built-in or plug-in class";
        return false;
    }
    if (document.filePath.empty()) {
        reason = "the patch has no file, beside which a subpatch's file would go";
        return false;
    }
    // For a patch "songs/tune.patch" and the class "filter" this is "songs/filter.patch", in the
    // folder that is searched first for that patch.
    path = (std::filesystem::path(document.filePath).parent_path() / (className + ".patch")).string();
    std::error_code ignored;
    // symlink_status does not follow links, so a link whose target is missing also counts as
    // there. A status that cannot be read is refused as well.
    if (std::filesystem::symlink_status(path, ignored).type() != std::filesystem::file_type::not_found) {
        reason = "the file " + path + " exists already";
        return false;
    }
    return true;
}

// Made anew, never over a file (nor through a link) that is there already.
bool writeNewFile(const std::string& path, const std::string& text, std::string& reason) {
    // O_EXCL makes the test and the making one step, so a file that appeared after newFilePath
    // looked is not overwritten.
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (file < 0) {
        reason = "cannot make " + path + ": " + std::strerror(errno);
        return false;
    }
    size_t written = 0;
    while (written < text.size()) {
        // write may take only part of the text, so the loop goes on from what was taken; a call
        // interrupted by a signal is tried again.
        const ssize_t part = ::write(file, text.data() + written, text.size() - written);
        if (part < 0 && errno == EINTR) continue;
        if (part < 0) break;
        written += static_cast<size_t>(part);
    }
    const bool wrote = written == text.size();
    // close stands first so that it runs even after a failed write, and its own failure counts as
    // one.
    const bool whole = ::close(file) == 0 && wrote;
    if (!whole) {
        reason = "cannot write " + path + ": " + std::strerror(errno);
        std::error_code ignored;
        // The part-written file is this call's own, since O_EXCL let it be made, and would
        // otherwise block the next try.
        std::filesystem::remove(path, ignored);
    }
    return whole;
}

// The file goes only while it holds what the host wrote.
void removeIfAsWritten(const std::string& path, const std::string& text) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream now;
    now << file.rdbuf();
    std::error_code ignored;
    // A file that cannot be opened, or that was changed since, stays where it is.
    if (file && now.str() == text) std::filesystem::remove(path, ignored);
}

// What is needed to make the edit again: the undo carries a copy, from which it builds the redo.
struct Selection {
    std::vector<std::string> modules;
    std::string className;
    std::string instance;
    PatchEdit::Scope scope;
};

class SubpatchFromSelection : public PatchEdit {
public:
    explicit SubpatchFromSelection(Selection selection) : selection_(std::move(selection)) {}

    bool apply(PatchDocument& document, std::unique_ptr<PatchEdit>& undo, std::string& reason) override;
    Scope scope() const override { return selection_.scope; }

private:
    Selection selection_;
};

// The undo of SubpatchFromSelection. It keeps the text that was written, to tell whether the file
// is still the host's own.
class TakeBackSubpatch : public PatchEdit {
public:
    TakeBackSubpatch(Selection selection, std::unique_ptr<PatchEdit> replacementUndo, std::string path,
                     std::string text)
        : selection_(std::move(selection)),
          replacementUndo_(std::move(replacementUndo)),
          path_(std::move(path)),
          text_(std::move(text)) {}

    bool apply(PatchDocument& document, std::unique_ptr<PatchEdit>& undo, std::string& reason) override {
        std::unique_ptr<PatchEdit> replacement;
        // The outer patch is restored before the file goes: if that fails, the instance still
        // stands and needs its file.
        if (!replacementUndo_->apply(document, replacement, reason)) return false;
        // If the file stays because it was changed, a redo is refused by newFilePath, as the name
        // is then taken.
        removeIfAsWritten(path_, text_);
        undo = std::make_unique<SubpatchFromSelection>(selection_);
        return true;
    }
    Scope scope() const override { return selection_.scope; }

private:
    Selection selection_;
    std::unique_ptr<PatchEdit> replacementUndo_;
    std::string path_, text_;
};

bool SubpatchFromSelection::apply(PatchDocument& document, std::unique_ptr<PatchEdit>& undo,
                                  std::string& reason) {
    std::string path;
    Draft draft;
    // Writing comes last, so a refused name or draft leaves nothing on disk. It still comes before
    // the replacement, whose new instance needs the file to find its class.
    if (!newFilePath(document, selection_.className, path, reason) ||
        !draftOf(document, selection_.modules, selection_.className, selection_.instance, draft, reason) ||
        !writeNewFile(path, draft.text, reason))
        return false;
    std::unique_ptr<PatchEdit> replacementUndo;
    // The edits are moved out of the draft here, while its text stays for the comparison before
    // removal.
    if (!groupEdit(std::move(draft.replacement))->apply(document, replacementUndo, reason)) {
        removeIfAsWritten(path, draft.text);
        return false;
    }
    undo = std::make_unique<TakeBackSubpatch>(selection_, std::move(replacementUndo), path, draft.text);
    return true;
}

}  // namespace

// Changes nothing yet: it picks the instance's name, handed back through instance, and works out
// the scope while the links are still there to read.
std::unique_ptr<PatchEdit> subpatchFromSelectionEdit(const JPatch& patch, std::vector<std::string> modules,
                                                     std::string className, std::string& instance) {
    // Must come before className is moved into the selection.
    instance = freeModuleName(patch, className);
    Selection selection{std::move(modules), std::move(className), instance, {}};
    selection.scope.modules = selection.modules;
    selection.scope.modules.push_back(instance);
    std::set<std::string> ends(selection.scope.modules.begin(), selection.scope.modules.end());
    const std::set<std::string> selected(selection.modules.begin(), selection.modules.end());
    for (const auto& link : patch.links()) {
        const std::string from = hostSide(*link->from).name(), to = hostSide(*link->to).name();
        // Both ends are taken, since relinking also touches modules outside. With "osc" selected,
        // a link from "lfo" to "osc" adds "lfo"; the set keeps each name once.
        if (selected.count(from) || selected.count(to)) ends.insert({from, to});
    }
    selection.scope.linkEnds.assign(ends.begin(), ends.end());
    return std::make_unique<SubpatchFromSelection>(std::move(selection));
}

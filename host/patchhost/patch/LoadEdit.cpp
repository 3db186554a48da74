/*
 * Adds a plug-in to the patch's list of load statements, loading its library first where needed,
 * and takes it off again. The two edits are each other's undo: applying one makes the other with
 * the same name and folders, so undo and redo can alternate without end.
 */
#include "patch/LoadEdit.h"

#include <algorithm>

#include "fundor/JPlugin.h"
#include "patch/Plugins.h"

namespace {

bool isLoadedBy(const PatchDocument& document, const std::string& plugin) {
    return std::find(document.plugins.begin(), document.plugins.end(), plugin) != document.plugins.end();
}

class LoadEdit : public PatchEdit {
public:
    LoadEdit(std::string plugin, std::vector<std::string> folders)
        : plugin_(std::move(plugin)), folders_(std::move(folders)) {}

    bool apply(PatchDocument& document, std::unique_ptr<PatchEdit>& undo, std::string& reason) override;
    // Names no module, link end or note, so the history's listener is told of a change with empty
    // lists.
    Scope scope() const override { return {}; }

private:
    // The library's file; empty with the reason for a name that the
    // folders hold no plug-in of.
    std::string libraryPath(std::string& reason) const {
        const std::vector<std::string> held = pluginsIn(folders_);
        // The name must equal one that the folders list, so text that is not in that list never
        // gets as far as pluginPath.
        if (std::find(held.begin(), held.end(), plugin_) == held.end()) {
            reason = "no plug-in named '" + plugin_ + "' in the plug-in folders";
            return std::string();
        }
        return pluginPath(plugin_, folders_);
    }

    std::string plugin_;
    std::vector<std::string> folders_;
};

// Made only as the undo of a LoadEdit. It touches the list and not the library.
class UnloadEdit : public PatchEdit {
public:
    UnloadEdit(std::string plugin, std::vector<std::string> folders)
        : plugin_(std::move(plugin)), folders_(std::move(folders)) {}

    bool apply(PatchDocument& document, std::unique_ptr<PatchEdit>& undo, std::string&) override {
        // Takes out each entry equal to the name, and does nothing when there is none. The load
        // that undoes this puts the name at the end of the list.
        document.plugins.erase(std::remove(document.plugins.begin(), document.plugins.end(), plugin_),
                               document.plugins.end());
        undo = std::make_unique<LoadEdit>(plugin_, folders_);
        return true;
    }
    Scope scope() const override { return {}; }

private:
    std::string plugin_;
    std::vector<std::string> folders_;
};

// Defined down here because it makes an UnloadEdit, whose own apply makes a LoadEdit. The list is
// changed last, so a name that is listed already, not found or fails to load leaves the document
// as it was.
bool LoadEdit::apply(PatchDocument& document, std::unique_ptr<PatchEdit>& undo, std::string& reason) {
    if (isLoadedBy(document, plugin_)) {
        reason = "the patch loads '" + plugin_ + "' already";
        return false;
    }
    const std::string path = libraryPath(reason);
    if (path.empty()) return false;
    std::string failure;
    // After an undo the library is still in the process, so a redo finds it loaded and only puts
    // the statement back.
    if (!isPluginLoaded(path) && !loadPlugin(path, failure)) {
        reason = "cannot load plug-in '" + plugin_ + "': " + failure;
        return false;
    }
    document.plugins.push_back(plugin_);
    undo = std::make_unique<UnloadEdit>(plugin_, folders_);
    return true;
}

}  // namespace

std::unique_ptr<PatchEdit> loadEdit(std::string plugin, std::vector<std::string> folders) {
    return std::make_unique<LoadEdit>(std::move(plugin), std::move(folders));
}

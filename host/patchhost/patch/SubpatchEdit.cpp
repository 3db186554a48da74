/*
 * Carries an edit into the document of a patch file used as a class, then has the instances of
 * that file follow. The two steps stand or fall together: if the instances cannot follow, the
 * inner edit is undone and they follow the restored file. The undo wraps the inner undo under the
 * same key, so redo takes the same path.
 */
#include "patch/SubpatchEdit.h"

#include "patch/SubpatchFile.h"

namespace {

class SubpatchEdit : public PatchEdit {
public:
    SubpatchEdit(std::string file, std::unique_ptr<PatchEdit> inside)
        : file_(std::move(file)), inside_(std::move(inside)) {}

    bool apply(PatchDocument& document, std::unique_ptr<PatchEdit>& undo, std::string& reason) override {
        auto found = document.subpatchFiles.find(file_);
        if (found == document.subpatchFiles.end()) {
            reason = "the patch file " + file_ + " is no longer read";
            return false;
        }
        SubpatchFile& file = *found->second;
        std::unique_ptr<PatchEdit> insideUndo;
        if (!inside_->apply(file.model, insideUndo, reason)) return false;
        if (!followSubpatchFile(document, file, reason)) {
            // Taken back, and every instance reads the file as it was.
            std::unique_ptr<PatchEdit> redo;
            // A separate string, so that the caller gets the reason of the first failure and not
            // one from the taking back.
            std::string ignored;
            insideUndo->apply(file.model, redo, ignored);
            followSubpatchFile(document, file, ignored);
            return false;
        }
        undo = std::make_unique<SubpatchEdit>(file_, std::move(insideUndo));
        return true;
    }

    // The outer patch's modules and links stay as they are: an instance
    // keeps its pins.
    Scope scope() const override { return {}; }

private:
    std::string file_;
    std::unique_ptr<PatchEdit> inside_;
};

}  // namespace

std::unique_ptr<PatchEdit> subpatchEdit(std::string file, std::unique_ptr<PatchEdit> inside) {
    return std::make_unique<SubpatchEdit>(std::move(file), std::move(inside));
}

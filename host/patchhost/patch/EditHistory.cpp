#include "patch/EditHistory.h"

#include "fundor/JPatchLock.h"

bool EditHistory::perform(std::unique_ptr<PatchEdit> edit, std::string& reason) {
    JPatchLock::Hold patch;
    std::unique_ptr<PatchEdit> undo;
    if (!edit->apply(document_, undo, reason)) return false;
    redoable_.clear();
    undoable_.push_back(std::move(undo));
    if (undoable_.size() > editsKept) undoable_.erase(undoable_.begin());
    tell(edit->changedModule());
    return true;
}

bool EditHistory::undo(std::string& reason) {
    return replay(undoable_, redoable_, "nothing to undo", reason);
}

bool EditHistory::redo(std::string& reason) {
    return replay(redoable_, undoable_, "nothing to redo", reason);
}

void EditHistory::changed() const { tell(std::string()); }

bool EditHistory::replay(std::vector<std::unique_ptr<PatchEdit>>& from,
                         std::vector<std::unique_ptr<PatchEdit>>& to, const char* nothing,
                         std::string& reason) {
    JPatchLock::Hold patch;
    if (from.empty()) {
        reason = nothing;
        return false;
    }
    // Taken off first: the edit may let go of the patch lock while it runs.
    std::unique_ptr<PatchEdit> edit = std::move(from.back());
    from.pop_back();
    std::unique_ptr<PatchEdit> inverse;
    if (!edit->apply(document_, inverse, reason)) return false;
    to.push_back(std::move(inverse));
    tell(edit->changedModule());
    return true;
}

void EditHistory::tell(const std::string& changedModule) const {
    if (listener_) listener_(changedModule);
}

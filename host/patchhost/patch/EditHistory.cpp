#include "patch/EditHistory.h"

#include <algorithm>

#include "fundor/JPatchLock.h"

bool EditHistory::perform(std::unique_ptr<PatchEdit> edit, std::string& reason) {
    JPatchLock::Hold patch;
    std::unique_ptr<PatchEdit> undo;
    uint64_t before = state_;
    state_ = ++lastState_;
    if (!applyAndTell(*edit, undo, reason)) {
        state_ = before;
        return false;
    }
    redoable_.clear();
    undoable_.push_back(Kept{std::move(undo), before});
    if (undoable_.size() > editsKept) undoable_.erase(undoable_.begin());
    return true;
}

bool EditHistory::undo(std::string& reason) {
    return replay(undoable_, redoable_, "nothing to undo", reason);
}

bool EditHistory::redo(std::string& reason) {
    return replay(redoable_, undoable_, "nothing to redo", reason);
}

void EditHistory::saved() {
    savedState_ = state_;
    if (savedListener_) savedListener_();
}

void EditHistory::changed() {
    state_ = ++lastState_;
    PatchChange change;
    change.whole = true;
    tell(change);
}

void EditHistory::readAgain() {
    JPatchLock::Hold patch;
    undoable_.clear();
    redoable_.clear();
    changed();
    saved();
}

bool EditHistory::replay(std::vector<Kept>& from, std::vector<Kept>& to, const char* nothing,
                         std::string& reason) {
    JPatchLock::Hold patch;
    if (from.empty()) {
        reason = nothing;
        return false;
    }
    // Taken off first: the edit may let go of the patch lock while it runs.
    Kept kept = std::move(from.back());
    from.pop_back();
    std::unique_ptr<PatchEdit> inverse;
    uint64_t before = state_;
    state_ = kept.state;
    if (!applyAndTell(*kept.edit, inverse, reason)) {
        state_ = before;
        return false;
    }
    to.push_back(Kept{std::move(inverse), before});
    return true;
}

bool EditHistory::applyAndTell(PatchEdit& edit, std::unique_ptr<PatchEdit>& inverse, std::string& reason) {
    PatchEdit::Scope scope = edit.scope();
    std::set<LinkName> before = linksAt(document_.patch, scope.linkEnds);
    if (!edit.apply(document_, inverse, reason)) return false;
    std::set<LinkName> after = linksAt(document_.patch, scope.linkEnds);
    PatchChange change;
    for (const std::string& name : scope.modules)
        if (std::find(change.modules.begin(), change.modules.end(), name) == change.modules.end())
            change.modules.push_back(name);
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(),
                        std::back_inserter(change.linked));
    std::set_difference(before.begin(), before.end(), after.begin(), after.end(),
                        std::back_inserter(change.unlinked));
    tell(change);
    return true;
}

void EditHistory::tell(const PatchChange& change) const {
    if (listener_) listener_(change);
}

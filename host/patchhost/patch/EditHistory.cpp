/*
 * Applies edits to a patch document and keeps, for each one that succeeds, the inverse edit that
 * takes it back. New edits, undo and redo all pass through applyAndTell, which compares the links
 * before and after and hands the listener the difference. An undo moves a step from one list to
 * the other with its inverse swapped in. Each kept step carries the number of the state it leads
 * to, so going back to the saved state brings the saved number back.
 */
#include "patch/EditHistory.h"

#include <algorithm>
#include <unordered_set>

#include "fundor/JPatchLock.h"

bool EditHistory::perform(std::unique_ptr<PatchEdit> edit, std::string& reason, std::string label) {
    JPatchLock::Hold patch;
    std::unique_ptr<PatchEdit> undo;
    uint64_t before = state_;
    // Set before the edit runs, so a listener told during it already sees the new state. From a
    // saved state 0 this gives 1 and keeps 0 with the undo; undoing returns to 0, and the next new
    // edit gets 2, not 1 again.
    state_ = ++lastState_;
    if (!applyAndTell(*edit, undo, reason)) {
        state_ = before;
        return false;
    }
    // Cleared only once the edit has succeeded: a refused edit leaves the redo steps usable.
    redoable_.clear();
    undoable_.push_back(Kept{std::move(undo), before, label.empty() ? "an edit" : std::move(label)});
    forgetBeyondBounds();
    return true;
}

// An estimate from the names in the scope: three modules with names of 5 bytes count as the base
// object plus 3 * (sizeof(std::string) + 5).
std::size_t EditHistory::heldBytes(const PatchEdit& edit) {
    const PatchEdit::Scope scope = edit.scope();
    std::size_t bytes = sizeof edit;
    for (const auto* names : {&scope.modules, &scope.linkEnds, &scope.notes})
        for (const std::string& name : *names) bytes += sizeof name + name.size();
    return bytes;
}

// Counts from the oldest step on and erases once at the end, so the rest shift only once. The
// newest step stays even when it alone is over the byte bound.
void EditHistory::forgetBeyondBounds() {
    std::size_t bytes = 0;
    for (const Kept& kept : undoable_) bytes += kept.bytes;
    size_t forgotten = 0;
    while (undoable_.size() - forgotten > 1 &&
           (undoable_.size() - forgotten > mostEditsKept || bytes > mostEditBytesKept))
        bytes -= undoable_[forgotten++].bytes;
    undoable_.erase(undoable_.begin(), undoable_.begin() + static_cast<std::ptrdiff_t>(forgotten));
}

bool EditHistory::undo(std::string& reason, std::string* label) {
    return replay(undoable_, redoable_, "nothing to undo", reason, label);
}

bool EditHistory::redo(std::string& reason, std::string* label) {
    return replay(redoable_, undoable_, "nothing to redo", reason, label);
}

std::vector<EditHistory::Step> EditHistory::steps() const {
    JPatchLock::Hold patch;
    std::vector<Step> all;
    for (const Kept& kept : undoable_) all.push_back(Step{kept.label, true});
    // The back of redoable_ is the next step to redo, so reading it backwards carries on in the
    // order of the steps.
    for (auto kept = redoable_.rbegin(); kept != redoable_.rend(); ++kept)
        all.push_back(Step{kept->label, false});
    return all;
}

bool EditHistory::goTo(size_t done, std::vector<std::string>& taken, std::string& reason) {
    JPatchLock::Hold patch;
    if (done > undoable_.size() + redoable_.size()) {
        reason = "the history has " + std::to_string(undoable_.size() + redoable_.size()) + " steps";
        return false;
    }
    // With 3 steps done and 2 redoable, a target of 4 redoes one and a target of 0 undoes three.
    while (undoable_.size() != done) {
        std::string label;
        const bool back = undoable_.size() > done;
        if (!(back ? undo(reason, &label) : redo(reason, &label))) return false;
        taken.push_back(label);
    }
    return true;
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
    // Before saved(), which then takes the new number as the saved one; the other way round the
    // patch would count as unsaved.
    changed();
    saved();
}

bool EditHistory::replay(std::vector<Kept>& from, std::vector<Kept>& to, const char* nothing,
                         std::string& reason, std::string* label) {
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
    // Copied before the next statement moves the label away.
    if (label) *label = kept.label;
    to.push_back(Kept{std::move(inverse), before, std::move(kept.label)});
    return true;
}

bool EditHistory::applyAndTell(PatchEdit& edit, std::unique_ptr<PatchEdit>& inverse, std::string& reason) {
    PatchEdit::Scope scope = edit.scope();
    // Must be read before the edit runs, as a link it removes can no longer be found afterwards.
    std::set<LinkName> before = linksAt(document_.patch, scope.linkEnds);
    if (!edit.apply(document_, inverse, reason)) return false;
    std::set<LinkName> after = linksAt(document_.patch, scope.linkEnds);
    PatchChange change;
    // A set of those taken: a move of 20,000 modules names each once.
    std::unordered_set<std::string> taken;
    for (const std::string& name : scope.modules)
        if (taken.insert(name).second) change.modules.push_back(name);
    std::unordered_set<std::string> takenNotes;
    for (const std::string& name : scope.notes)
        if (takenNotes.insert(name).second) change.notes.push_back(name);
    // Both sets are sorted, as set_difference needs. With links A and B before, B and C after, C
    // is linked and A unlinked.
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

#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "patch/PatchEdits.h"

// The edits made to a document, for undo and redo, and who hears of them.
// The console and every tab of the canvas share one history: an undo takes
// back the last edit that is not taken back yet, wherever it was made. The
// patch lock guards it: call it holding the lock (it is taken here too).
class EditHistory {
public:
    // Hears of every change to the patch, after it was made: the edit's
    // changedModule(), or empty when more than one module may have changed.
    using Listener = std::function<void(const std::string& changedModule)>;

    static constexpr size_t editsKept = 1000;

    explicit EditHistory(PatchDocument& document) : document_(document) {}

    // Set once, before any edit.
    void setListener(Listener listener) { listener_ = std::move(listener); }

    // Applies the edit and keeps it for undo; what could be redone is
    // forgotten. False with the reason, nothing changed.
    bool perform(std::unique_ptr<PatchEdit> edit, std::string& reason);
    // False with the reason when there is nothing to take back, or the edit
    // that would take it back failed (a module was removed meanwhile).
    bool undo(std::string& reason);
    bool redo(std::string& reason);
    // Tells the listener of a change made without an edit (a patch
    // statement at the console).
    void changed() const;

private:
    bool replay(std::vector<std::unique_ptr<PatchEdit>>& from, std::vector<std::unique_ptr<PatchEdit>>& to,
                const char* nothing, std::string& reason);
    void tell(const std::string& changedModule) const;

    PatchDocument& document_;
    Listener listener_;
    std::vector<std::unique_ptr<PatchEdit>> undoable_;
    std::vector<std::unique_ptr<PatchEdit>> redoable_;
};

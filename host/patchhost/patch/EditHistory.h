#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "patch/PatchChange.h"
#include "patch/PatchEdits.h"
#include "patch/PatchLimits.h"

// The edits made to a document, for undo and redo, and who hears of them.
// The console and every tab of the canvas share one history: an undo takes
// back the last edit that is not taken back yet, wherever it was made. The
// patch lock guards it: call it holding the lock (it is taken here too).
class EditHistory {
public:
    // Hears of every change to the patch, after it was made, holding the
    // patch lock: what changed.
    using Listener = std::function<void(const PatchChange& change)>;
    // Hears that the patch was saved as it is now, holding the patch lock.
    using SavedListener = std::function<void()>;

    explicit EditHistory(PatchDocument& document) : document_(document) {}

    // Set once, before any edit.
    void setListener(Listener listener) { listener_ = std::move(listener); }
    void setSavedListener(SavedListener listener) { savedListener_ = std::move(listener); }

    // Applies the edit and keeps it for undo under the label, which says
    // what it did ("move of 3 modules"); what could be redone is forgotten.
    // False with the reason, nothing changed.
    bool perform(std::unique_ptr<PatchEdit> edit, std::string& reason, std::string label = "");
    // False with the reason when there is nothing to take back, or the edit
    // that would take it back failed (a module was removed meanwhile). The
    // label of the step taken back or made again goes in label.
    bool undo(std::string& reason, std::string* label = nullptr);
    bool redo(std::string& reason, std::string* label = nullptr);

    // A step of the history, oldest first: done, or undone and redoable.
    struct Step {
        std::string label;
        bool done;
    };
    std::vector<Step> steps() const;
    // Undoes or redoes until the first `done` steps of steps() are done, the
    // labels of those taken back or made again in taken, in order. False with
    // the reason when done is beyond the steps, or a step fails (those before
    // it stay taken).
    bool goTo(size_t done, std::vector<std::string>& taken, std::string& reason);
    // Tells the listener of a change made without an edit (a patch
    // statement at the console).
    void changed();
    // The document was read again from its file: nothing is left to undo or
    // redo, it is as saved, and the listeners hear of the whole patch.
    void readAgain();

    // Whether the patch differs from what was last saved (or read), by the
    // history: undoing back to the saved state makes it the same again. A
    // change made without an edit leaves it differing.
    bool unsaved() const { return state_ != savedState_; }
    // The patch was written to its own file as it is now: tells the saved
    // listener.
    void saved();

private:
    struct Kept;
    bool replay(std::vector<Kept>& from, std::vector<Kept>& to, const char* nothing, std::string& reason,
                std::string* label);
    // Applies the edit, telling the listener what it changed.
    bool applyAndTell(PatchEdit& edit, std::unique_ptr<PatchEdit>& inverse, std::string& reason);
    void tell(const PatchChange& change) const;

    // An edit in a list with the state of the patch it takes back to, and
    // the label of the step that it undoes or redoes.
    struct Kept {
        std::unique_ptr<PatchEdit> edit;
        uint64_t state;
        std::string label;
        // What the edit holds, about: the names it names.
        std::size_t bytes = heldBytes(*edit);
    };
    static std::size_t heldBytes(const PatchEdit& edit);
    // Lets the oldest edits go while more are kept than the bounds allow.
    void forgetBeyondBounds();

    PatchDocument& document_;
    Listener listener_;
    SavedListener savedListener_;
    std::vector<Kept> undoable_;
    std::vector<Kept> redoable_;
    // Each state of the patch has a number of its own; a new edit, or a
    // change made without one, gives a new one.
    uint64_t state_ = 0;
    uint64_t savedState_ = 0;
    uint64_t lastState_ = 0;
};

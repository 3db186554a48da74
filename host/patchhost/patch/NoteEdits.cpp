/*
 * Adds, removes and changes the notes of a patch document, as edits that the history can take
 * back. Adding and removing are each other's undo, and a change is undone by another change that
 * holds the old values. Each edit makes its checks before it touches the notes, so one that is
 * refused leaves them as they were, with the reason given.
 */
#include "patch/NoteEdits.h"

#include <algorithm>

namespace {

// The pointer goes into document.notes, so it holds only until a note is inserted or erased.
NamedNote* existingNote(PatchDocument& document, const std::string& name, std::string& reason) {
    NamedNote* note = findNote(document.notes, name);
    if (!note) reason = "no note named '" + name + "'";
    return note;
}

// Whether a patch file holds the note as it is to be; false with the reason.
bool isKeepableNote(const PatchNote& note, std::string& reason) {
    // Counts bytes, not characters: an accented letter in UTF-8 takes two or more. A text of
    // exactly mostNoteBytes is kept.
    if (note.text.size() > mostNoteBytes) {
        reason = "a note holds at most " + std::to_string(mostNoteBytes) + " bytes of text";
        return false;
    }
    return isReadablePlace(note.place, reason);
}

// The note put at the index among the others (at the end when beyond them).
class NotePut : public PatchEdit {
public:
    NotePut(std::string name, PatchNote note, size_t index)
        : name_(std::move(name)), note_(std::move(note)), index_(index) {}

    bool apply(PatchDocument& document, std::unique_ptr<PatchEdit>& undo, std::string& reason) override {
        // Names are unique, as the other edits find their note by name alone. A removed note that
        // an undo puts back passes these same checks.
        if (name_.empty() || findNote(document.notes, name_)) {
            reason = name_.empty() ? "a note needs a name" : "a note is named '" + name_ + "' already";
            return false;
        }
        if (document.notes.size() >= mostNotes) {
            reason = "a patch holds at most " + std::to_string(mostNotes) + " notes";
            return false;
        }
        if (!isKeepableNote(note_, reason)) return false;
        // With 3 notes, the size_t(-1) of a new note becomes 3, the end; a note taken from index 1
        // goes back to 1.
        const size_t index = std::min(index_, document.notes.size());
        document.notes.insert(document.notes.begin() + long(index), NamedNote{name_, note_});
        undo = removeNoteEdit(name_);
        return true;
    }
    Scope scope() const override { return {{}, {}, {name_}}; }

private:
    std::string name_;
    PatchNote note_;
    size_t index_;
};

// Remembers where the note stood as well as what it held, so that its undo restores the order of
// the notes too.
class NoteTakeOut : public PatchEdit {
public:
    explicit NoteTakeOut(std::string name) : name_(std::move(name)) {}

    bool apply(PatchDocument& document, std::unique_ptr<PatchEdit>& undo, std::string& reason) override {
        NamedNote* note = existingNote(document, name_, reason);
        if (!note) return false;
        const size_t index = size_t(note - document.notes.data());
        // Made before the erase, which moves the later notes down and would leave the pointer at
        // another note or past the end.
        undo = std::make_unique<NotePut>(name_, note->note, index);
        document.notes.erase(document.notes.begin() + long(index));
        return true;
    }
    Scope scope() const override { return {{}, {}, {name_}}; }

private:
    std::string name_;
};

class NoteSet : public PatchEdit {
public:
    NoteSet(std::string name, NoteChange change) : name_(std::move(name)), change_(std::move(change)) {}

    bool apply(PatchDocument& document, std::unique_ptr<PatchEdit>& undo, std::string& reason) override {
        NamedNote* note = existingNote(document, name_, reason);
        if (!note) return false;
        const PatchNote before = note->note;
        // Changed on a copy and checked as a whole, so a good x with a text that is too long
        // changes neither.
        PatchNote after = before;
        // A value left out falls back to the present one: x 40 given to a note at 10, 20 puts it
        // at 40, 20.
        after.place.x = change_.x.value_or(after.place.x);
        after.place.y = change_.y.value_or(after.place.y);
        after.place.width = change_.width.value_or(after.place.width);
        after.place.height = change_.height.value_or(after.place.height);
        after.text = change_.text.value_or(after.text);
        if (!isKeepableNote(after, reason)) return false;
        note->note = after;
        // Gives all five values, also those the change left alone, so the undo brings back the
        // whole note.
        undo = changeNoteEdit(
            name_, {before.place.x, before.place.y, before.place.width, before.place.height, before.text});
        return true;
    }
    Scope scope() const override { return {{}, {}, {name_}}; }

private:
    std::string name_;
    NoteChange change_;
};

}  // namespace

std::unique_ptr<PatchEdit> addNoteEdit(std::string name, PatchNote note) {
    // The largest size_t, which apply brings down to the number of notes there are by then.
    return std::make_unique<NotePut>(std::move(name), std::move(note), size_t(-1));
}

std::unique_ptr<PatchEdit> removeNoteEdit(std::string name) {
    return std::make_unique<NoteTakeOut>(std::move(name));
}

std::unique_ptr<PatchEdit> changeNoteEdit(std::string name, NoteChange change) {
    return std::make_unique<NoteSet>(std::move(name), std::move(change));
}

#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fundor/PatchText.h"
#include "patch/PatchLimits.h"

// A note on the canvas: a box of text that a person placed there. A patch
// file keeps each as a comment line of one shape, which a host that knows
// no notes reads as the comment it is:
//   # note X Y WIDTH HEIGHT "TEXT"
// at the start of the line, the place as a module's, the text quoted and
// escaped as a patch file's texts are (a newline is \n). Any other comment,
// "# note to self" among them, is an ordinary comment.
struct PatchNote {
    PatchPlace place;
    std::string text;
};

bool operator==(const PatchNote& a, const PatchNote& b);

// A note of the document, by the name the canvas knows it by ("note1"): the
// file keeps no names, so a note read has the number of its place among the
// file's notes.
struct NamedNote {
    std::string name;
    PatchNote note;
};

// Whether the line is a note's line (a comment of the shape above whose
// place a patch file holds); note is then what it says.
bool readNoteLine(std::string_view line, PatchNote& note);
// The note's line, ending in '\n'; readNoteLine reads it back as the same note.
std::string noteLine(const PatchNote& note);

// The note of the name among the notes, or null.
NamedNote* findNote(std::vector<NamedNote>& notes, const std::string& name);
// The names of the notes.
std::set<std::string> noteNames(const std::vector<NamedNote>& notes);
// "note" with the first number, from `from` on, that is not among the
// names taken; from is left past it, for the next of several.
std::string freeNoteName(const std::set<std::string>& taken, size_t& from);

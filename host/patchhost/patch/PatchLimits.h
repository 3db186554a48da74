#pragma once

#include <cstddef>

// The bounds of the patch library, in one place: each says what it bounds
// and why it is the figure it is.

// The bytes of a note's text that an edit gives it (NoteEdits.h): a note is
// a few lines, and the canvas's page holds every note in the patch.
constexpr std::size_t mostNoteBytes = 10000;
// The notes that edits give a patch, for the same reason.
constexpr std::size_t mostNotes = 1000;

// The edits that the history keeps for undo: the oldest goes first, so that
// a patch edited for hours keeps a history of bounded size.
constexpr std::size_t mostEditsKept = 1000;
// The bytes of the names that the edits kept for undo hold, about: an edit
// of a selection holds each module's name, and a thousand drags of 20,000
// modules would hold gigabytes. The oldest go first, the last edit stays.
constexpr std::size_t mostEditBytesKept = 32 * 1024 * 1024;

// The symbolic links in a row that a patch file's name is followed through
// before it counts as a loop (TextFile.cpp), as the kernel counts them.
constexpr int mostLinksFollowed = 40;

// The pins that a message about a pin not found lists of the module's
// (PatchReader.cpp): enough to see the one meant, short enough to read.
constexpr std::size_t mostPinsListed = 12;

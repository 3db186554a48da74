/*
 * Shortens text in place as if it were read in pieces, each ending at a line end or after
 * pieceLength characters, and each losing everything from its first NUL on, line end included: ab,
 * NUL, cd, newline, ef becomes abef. A piece may span two calls, so the state is kept between
 * them, and the text before from must be what earlier calls left.
 */
#include "texttap/PieceCutter.h"

#include <algorithm>
#include <cstring>

void PieceCutter::cut(std::string& text, std::size_t from) {
    char* data = text.data();
    const std::size_t end = text.size();
    std::size_t read = from;
    std::size_t kept = from;
    while (read < end) {
        if (dropping) {
            const std::size_t span = std::min(end - read, leftInPiece);
            const void* lineEnd = std::memchr(data + read, '\n', span);
            if (lineEnd) {
                read = static_cast<const char*>(lineEnd) - data + 1;
                pieceEndsAt(kept);
            } else {
                read += span;
                leftInPiece -= span;
                if (leftInPiece == 0) pieceEndsAt(kept);
            }
            continue;
        }
        // Text without NULs is kept whole, wherever its pieces end.
        const void* nul = std::memchr(data + read, '\0', end - read);
        const std::size_t stop = nul ? static_cast<const char*>(nul) - data : end;
        if (kept != read) std::memmove(data + kept, data + read, stop - read);
        kept += stop - read;
        read = stop;
        if (nul) startDropping(text, kept);
    }
    text.resize(kept);
}

std::size_t PieceCutter::placeInPiece(const std::string& text, std::size_t at) const {
    // Most lines are short, so the last line end is found a few characters back.
    std::size_t lineStart = at;
    while (lineStart > knownPieceStart && text[lineStart - 1] != '\n') --lineStart;
    // With pieceLength 9998, a NUL after 10000 characters of a line is at place 2, so
    // startDropping sets 9996 to drop, the NUL included.
    return (at - lineStart) % pieceLength;
}

void PieceCutter::startDropping(const std::string& text, std::size_t at) {
    leftInPiece = pieceLength - placeInPiece(text, at);
    dropping = true;
}

void PieceCutter::pieceEndsAt(std::size_t at) {
    dropping = false;
    // The cut piece lost its line end, so placeInPiece must stop here or it would count that
    // piece's characters too.
    knownPieceStart = at;
}

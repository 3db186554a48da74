#pragma once

#include <cstddef>
#include <string>

// Makes from large blocks of a stream the text that reading it piece by
// piece with fgets gives: a piece ends after a line end or after
// pieceLength characters, and only its characters before its first NUL are
// text. The blocks are cut in place, at the end of the text, in the order
// they were read; the stream must stand at the start of a piece when the
// first block is read. One cutter serves one read.
class PieceCutter {
public:
    // fgets given a buffer of 9999 characters reads at most 9998.
    static constexpr std::size_t pieceLength = 9998;

    // Cuts the characters from `from` to the end of text, which were just
    // read: those that no piece keeps go, the rest close up behind them.
    void cut(std::string& text, std::size_t from);

private:
    // Where in the current piece the character at text[at] stands.
    std::size_t placeInPiece(const std::string& text, std::size_t at) const;
    void startDropping(const std::string& text, std::size_t at);
    void pieceEndsAt(std::size_t at);

    // Where the last piece that met a NUL ended, or the read began: a piece
    // starts there. Every character after it was kept, so the last line end
    // between there and a NUL, or there, tells where the NUL's piece starts.
    std::size_t knownPieceStart = 0;
    // While a piece that met a NUL goes on: its characters still to come,
    // which are dropped up to and including its line end.
    bool dropping = false;
    std::size_t leftInPiece = 0;
};

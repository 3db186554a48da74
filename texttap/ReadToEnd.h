#pragma once

#include <cstdio>
#include <string>

// How a read of a stream to its end came out.
enum class ReadEnd {
    whole,      // the text holds the rest of the stream
    failed,     // the stream could not be read to its end
    abandoned,  // memory ran out, or the stream went on past any file's end
};

// Reads stream from where it stands to its end into text, which starts
// empty: the text that reading it piece by piece with fgets and joining the
// pieces would give (see PieceCutter), read in large blocks. The stream must
// stand at the start of a piece. What text holds is the rest of the stream
// only when the result is ReadEnd::whole.
ReadEnd readToEnd(std::FILE* stream, std::string& text);

// The reading engine: the values that arrive on the inputs, and the reading
// of the file piece by piece, one piece per tick or the whole file at once.
#include <sys/stat.h>

#include <new>
#include <string>
#include <vector>

#include "tarnel/JDataType.h"
#include "tarnel/JLinkObj.h"
#include "texttap/JTextTapObj.h"

namespace {

// fgets reads at most one character fewer than it is given, so a piece holds
// at most 9998 characters and lineBuffer keeps one place to spare.
constexpr int pieceReadSize = JTextTapObj::lineBufferSize - 1;

// The pieces held before they are joined to the text.
constexpr std::size_t pieceTableSize = 1000;

// The pieces read since the last join, each a copy of its own of the piece
// up to its first NUL. Joining appends them at the end of the text and
// empties the table, so a file of any number of pieces is read whole while
// the table never holds more than pieceTableSize of them.
class PieceTable {
public:
    PieceTable() { pieces.reserve(pieceTableSize); }

    bool full() const { return pieces.size() == pieceTableSize; }
    // Throws std::bad_alloc when memory for the copy cannot be had.
    void add(const char* piece) { pieces.emplace_back(piece); }
    void joinTo(std::string& text) {
        for (const std::string& piece : pieces) text += piece;
        pieces.clear();
    }

private:
    std::vector<std::string> pieces;
};

// The characters from the stream's position to its end, for a regular file;
// 0 for anything else, whose end says nothing of what it holds (a folder
// reports an end far beyond any memory). Reserving them keeps the joined
// text from growing by doubling, which would hold up to twice the file.
std::size_t charactersLeft(std::FILE* stream) {
    struct stat status;
    if (fstat(fileno(stream), &status) != 0 || !S_ISREG(status.st_mode)) return 0;
    const long position = std::ftell(stream);
    if (position < 0 || status.st_size <= position) return 0;
    return static_cast<std::size_t>(status.st_size - position);
}

}  // namespace

void JTextTapObj::engine(int input, JLinkObj& link) {
    if (input == fileNameInput) {
        // The new name is used by the next value on "enabled".
        link.access(JStringData(fileName));
    } else if (input == enabledInput) {
        link.access(JIntegerData(enabled));
        file.reset();
        if (enabled != 0 && fileName.length() > 0) file.reset(std::fopen(fileName, "r"));
        fileIsOpen = file ? 1 : 0;
        broadcast(fileIsOpenOutput);
        // A tick that came back during the broadcast may have read on in the
        // file, or closed it; so the file is looked at again after each one.
        if (file) tapFile();
        file.reset();
    } else if (input == tickInput) {
        link.access(JIntegerData(tick));
        if (tick == 0 || enabled == 0 || !file) return;
        if (readLine(file.get())) {
            processLine();
        } else {
            file.reset();
            fileIsOpen = 0;
            broadcast(fileIsOpenOutput);
        }
    }
}

bool JTextTapObj::readLine(std::FILE* stream) {
    if (!std::fgets(lineBuffer.data(), pieceReadSize, stream)) return false;
    lineBuffer.back() = '\0';
    return true;
}

void JTextTapObj::processLine() {
    text = JString(lineBuffer.data(), lineTextMode);
    broadcast(textOutput);
}

void JTextTapObj::tapFile() {
    try {
        std::string joined;
        joined.reserve(charactersLeft(file.get()));
        PieceTable pieces;
        while (readLine(file.get())) {
            if (pieces.full()) pieces.joinTo(joined);
            pieces.add(lineBuffer.data());
        }
        // A read that failed part way would send a text cut short as if it
        // were the file.
        if (std::ferror(file.get())) return;
        pieces.joinTo(joined);
        text = JString(joined.c_str(), plainTextMode);
    } catch (const std::bad_alloc&) {
        // The read is abandoned: text keeps its value and nothing is sent.
        return;
    }
    // The pieces and the joined text are gone before the receivers run.
    broadcast(textOutput);
}

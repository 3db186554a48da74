// The reading engine: the values that arrive on the inputs, and the reading
// of the file piece by piece, one piece per tick or the whole file at once.
#include <string>
#include <utility>

#include "tarnel/JDataType.h"
#include "tarnel/JLinkObj.h"
#include "texttap/JTextTapObj.h"
#include "texttap/PieceCutter.h"
#include "texttap/ReadToEnd.h"
#include "texttap/RegularFile.h"

namespace {

// fgets reads at most one character fewer than it is given, so a piece holds
// at most 9998 characters and lineBuffer keeps one place to spare.
constexpr int pieceReadSize = JTextTapObj::lineBufferSize - 1;
// The whole-file read cuts the pieces that readLine reads.
static_assert(PieceCutter::pieceLength == pieceReadSize - 1);

}  // namespace

void JTextTapObj::engine(int input, JLinkObj& link) {
    if (input == fileNameInput) {
        // The new name is used by the next value on "enabled".
        link.access(JStringData(fileName));
    } else if (input == enabledInput) {
        link.access(JIntegerData(enabled));
        file.reset();
        if (enabled != 0 && fileName.length() > 0) file.reset(openRegularFile(fileName));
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
    std::string rest;
    switch (readToEnd(file.get(), rest)) {
        case ReadEnd::whole:
            break;
        case ReadEnd::failed:
            // The 1 already sent said that a text would come; it will not.
            file.reset();
            fileIsOpen = 0;
            broadcast(fileIsOpenOutput);
            return;
        case ReadEnd::abandoned:
            return;
    }
    // Moved, not copied: the old text goes only now that the new one is whole.
    text = JString(std::move(rest));
    broadcast(textOutput);
}

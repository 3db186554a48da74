#include "texttap/ReadToEnd.h"

#include <algorithm>
#include <new>
#include <stdexcept>

#include "texttap/PieceCutter.h"

namespace {

// Large enough that the calls cost nothing beside the copying, small enough
// that a block is still in the cache when it is cut.
constexpr std::size_t blockSize = std::size_t(1) << 20;

// A device that never ends (/dev/zero, /dev/urandom) is read this far, or
// as far as the size of the stream's rest when that is larger, so a regular
// file is read whole whatever its size.
constexpr std::size_t endlessStreamLimit = std::size_t(1) << 30;

// The characters from where the stream stands to its end, when it can tell:
// 0 for a pipe or a device. False when it could not be set back.
bool sizeOfRest(std::FILE* stream, std::size_t& rest) {
    rest = 0;
    const long position = std::ftell(stream);
    if (position < 0 || std::fseek(stream, 0, SEEK_END) != 0) return true;
    const long end = std::ftell(stream);
    if (end > position) rest = static_cast<std::size_t>(end - position);
    return std::fseek(stream, position, SEEK_SET) == 0;
}

// The size is a guess: a sparse file or a folder may claim more than memory
// holds, and the read goes on without the room.
void reserveGuess(std::string& text, std::size_t size) {
    try {
        text.reserve(size);
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
}

// Throws std::bad_alloc when the room cannot be had.
void makeRoom(std::string& text, std::size_t more) {
    if (text.capacity() - text.size() >= more) return;
    text.reserve(std::max(text.size() + more, 2 * text.capacity()));
}

}  // namespace

ReadEnd readToEnd(std::FILE* stream, std::string& text) {
    std::size_t expected = 0;
    if (!sizeOfRest(stream, expected)) return ReadEnd::failed;
    const std::size_t limit = std::max(expected, endlessStreamLimit);
    // One more than expected, so that the end of a file of the expected size
    // is met without growing the text.
    reserveGuess(text, expected + 1);
    PieceCutter cutter;
    std::size_t consumed = 0;
    try {
        for (;;) {
            const std::size_t request =
                consumed <= expected ? std::min(blockSize, expected - consumed + 1) : blockSize;
            makeRoom(text, request);
            const std::size_t from = text.size();
            text.resize(from + request);
            const std::size_t got = std::fread(&text[from], 1, request, stream);
            text.resize(from + got);
            consumed += got;
            cutter.cut(text, from);
            if (got < request) break;
            if (consumed > limit) return ReadEnd::abandoned;
        }
        if (std::ferror(stream)) return ReadEnd::failed;
        // Room that the guess reserved and NULs left unused goes back.
        if (text.size() < text.capacity() / 2) text.shrink_to_fit();
    } catch (const std::bad_alloc&) {
        return ReadEnd::abandoned;
    }
    return ReadEnd::whole;
}

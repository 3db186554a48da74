#pragma once

#include <cstddef>
#include <string_view>

// The one UTF-8 decoder of the host and the modules' text: every escaper
// that keeps valid UTF-8 and treats the rest otherwise asks it. Depends on
// nothing.

struct Utf8Sequence {
    // The bytes of the valid sequence (1 for an ASCII byte), or 0 when none
    // starts there: an overlong form, a surrogate, a code point past
    // U+10FFFF, a stray continuation byte, or a sequence that the end of the
    // text cuts off.
    size_t length;
    // Where length is 0, the bytes that one replacement character stands
    // for: the longest start of a valid sequence there, at least 1.
    size_t invalidLength;
};

// The sequence that starts at text[at]; at < text.size().
Utf8Sequence utf8SequenceAt(std::string_view text, size_t at);

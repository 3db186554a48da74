/*
 * The lead byte sets the length and the range of the second byte; the loop then checks the
 * following bytes and stops at the first that is missing or does not fit.
 */
#include "basis/Utf8.h"

Utf8Sequence utf8SequenceAt(std::string_view text, size_t at) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) return {1, 0};
    size_t length = 0;
    unsigned char low = 0x80, high = 0xbf;  // the range of the second byte
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        if (lead == 0xe0) low = 0xa0;   // no overlong form
        if (lead == 0xed) high = 0x9f;  // no surrogate
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        if (lead == 0xf0) low = 0x90;   // no overlong form
        if (lead == 0xf4) high = 0x8f;  // nothing above U+10FFFF
    } else {
        // Leads 80 to c1 and f5 to ff start no valid sequence.
        return {0, 1};
    }
    for (size_t k = 1; k < length; ++k) {
        // Tested before the read, so that nothing past the view is touched; e2 82 at the end gives
        // {0, 2}.
        if (at + k >= text.size()) return {0, k};
        const unsigned char next = byte(at + k);
        const bool fits = k == 1 ? next >= low && next <= high : next >= 0x80 && next <= 0xbf;
        if (!fits) return {0, k};
    }
    return {length, 0};
}

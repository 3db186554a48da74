/*
 * Cuts a text at a byte count without splitting a UTF-8 character.
 */
#include "canvasserver/ShortenedText.h"

std::string shortenedText(const std::string& text, size_t length) {
    // length must not exceed the text's size; "aé" cut at 2 steps back to 1.
    size_t end = length;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xc0) == 0x80) --end;
    return text.substr(0, end) + "\u2026";
}

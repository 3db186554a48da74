#pragma once

#include <string>

// A text as the canvas's events carry it when it is long: its first length
// bytes at most, cut at the start of a UTF-8 sequence, and an ellipsis. The
// page shows no more of a value or a log line, and an event that carried
// them whole would cost their size again for every tab and every stream
// that opens.
std::string shortenedText(const std::string& text, size_t length);

#pragma once

#include <string>
#include <string_view>

// The text with every control byte written escaped: \n, \r and \t, \xHH for
// the other C0 bytes, DEL, and the C1 controls, raw (0x80 to 0x9f outside a
// valid UTF-8 sequence) or encoded in UTF-8 (U+0080 to U+009F, both bytes
// escaped: \xc2\x9b); every other byte, valid UTF-8 among them, stays as it
// is. The result is one line that cannot drive a terminal, and escaping it
// again changes nothing. Every line of the host's stdout and stderr, the
// debug log and error messages show outside text through it.
std::string escapeControlBytes(std::string_view text);

// Whether escapeControlBytes would change the text; plain ASCII text is
// looked through at the speed of memory.
bool hasControlBytes(std::string_view text);

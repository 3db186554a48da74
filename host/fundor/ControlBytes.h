#pragma once

#include <string>
#include <string_view>

// The text with every control byte (below 0x20, and DEL) written escaped: \n,
// \r and \t, \xHH for the others; every other byte stays as it is. The result
// is one line that cannot drive a terminal, and escaping it again changes
// nothing. The debug log and error messages show outside text through it.
std::string escapeControlBytes(std::string_view text);

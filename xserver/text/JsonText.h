#pragma once

// The values of the module as JSON, which a page's script can read: numbers
// that read back to the same double, strings that any JSON parser takes.

#include <string>
#include <string_view>
#include <vector>

namespace xservertext {

// The route "/json" and the start of "/json?QUERY", whose query is read as a
// "/set?" query is.
constexpr std::string_view jsonPath = "/json";
constexpr std::string_view jsonQueryPrefix = "/json?";

// The shortest number that reads back to the same double; null for an
// infinity or a NaN, which JSON cannot write.
std::string jsonNumber(double value);

// A JSON string in its quotes: every control byte (below 0x20, DEL and the C1
// controls) escaped, and each piece of text that is not UTF-8 replaced by
// U+FFFD.
std::string jsonString(std::string_view text);

// The values of one side of the module, each kind in index order.
struct ValueLists {
    std::vector<int> ints;
    std::vector<double> reals;
    std::vector<std::string> strings;
};

// {"inputs":{"int":[...],"real":[...],"string":[...]},"outputs":{...}}
std::string valuesJson(const ValueLists& inputs, const ValueLists& outputs);

// The whole reply: the status line, its headers and the body.
std::string jsonReply(const std::string& body);

}  // namespace xservertext

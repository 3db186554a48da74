#pragma once

// The query of a "/set?" path: parameters such as i3=42, r3=2.5 and s3=hello,
// separated by "&", each assigning one output value.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace xservertext {

constexpr std::string_view setPrefix = "/set?";
// The module's output values of each kind; a query reaches the first ten.
constexpr int outputValueCount = 100;
// A string value keeps at most this many characters.
constexpr size_t stringValueLimit = 99;

// One parameter read: which output value it sets, and to what. Only the
// member of its kind is meaningful.
struct SetAssignment {
    // The id of its kind, a row of basis/ValueKinds.h.
    int kind;
    int index;
    int integer;
    double real;
    std::string string;
};

// The parameter "d=value" that follows the letter of its kind (the first of
// its short name: i, r or s), the rest of
// the query after it; none when the parameter does not have that form.
// Integers wrap modulo 2^32; reals are read apart from the C locale.
std::optional<SetAssignment> parseSetParameter(int kind, std::string_view parameter);

// Every assignment of a query, the text after the "?" of its path, in order.
std::vector<SetAssignment> parseQuery(std::string_view query);

// Every assignment of a "/set?" path, in the order of the query; none for a
// path without the prefix.
std::vector<SetAssignment> parseSetQuery(std::string_view path);

}  // namespace xservertext

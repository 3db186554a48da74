#pragma once

// The HTML template: compiled once when it arrives into a format text with
// one "%s" per reference and a table of what each shows, and expanded into
// the page from the texts of the values of the moment.
//
// Limits, so that nothing is written or read outside a buffer: the compiled
// text and the page hold at most templateSize - 1 characters (1999) and are
// cut there, the compiled text only between whole pieces; a reference's text
// holds at most variableTextSize - 1 (49); a template has at most
// variableCount references (100), and those past it show nothing. The index
// of a reference is the one digit after its letter, so it always lies inside
// the value arrays. A literal "%" is kept in the compiled text as "%%", so it
// reaches the page unchanged.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace xservertext {

constexpr int templateSize = 2000;    // a compiled text or a page, with its NUL
constexpr int variableCount = 100;    // references a template may hold
constexpr int variableTextSize = 50;  // one reference's text, with its NUL
// How much of the template after an unknown reference its log line shows.
constexpr size_t unknownReferenceShown = 60;

// The kind codes of a reference.
enum VariableKind { unknownVariable = 0, integerVariable = 1, realVariable = 2, stringVariable = 3 };

struct Reference {
    int kind;
    int index;
};

// The reference whose text follows its "$": its kind by the letter, its
// index by the one digit after it (0 without one).
Reference parseReference(std::string_view text);

struct CompiledTemplate {
    std::string format;                     // at most templateSize - 1 characters
    std::vector<Reference> references;      // at most variableCount, in the order of their "%s"
    std::vector<std::string> unknownTexts;  // what follows each unknown reference's "$", cut
};

CompiledTemplate compileTemplate(std::string_view text);

// The value of one output, each kind as a reference to it may show it.
struct OutputValue {
    int integer;
    double real;
    std::string_view string;
};

// The text that a reference of this kind shows for the value, cut to
// variableTextSize - 1 characters; empty for an unknown kind.
std::string referenceText(int kind, const OutputValue& value);

// The page: the format with each "%s" replaced by the next slot's text (a
// "%s" past the slots shows nothing) and each "%%" by "%", cut to
// templateSize - 1 characters.
std::string expandFormat(std::string_view format, const std::vector<std::string_view>& slots);

}  // namespace xservertext

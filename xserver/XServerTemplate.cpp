// The HTML template: compiled once when it arrives into a format text with
// one "%s" per reference and a table of what each shows, and expanded into
// the page from the output values of the moment.
//
// Limits, so that nothing is written or read outside a buffer: the compiled
// text and the page hold at most templateSize - 1 characters (1999) and are
// cut there, the compiled text only between whole pieces; a reference's text
// holds at most variableTextSize - 1 (49); a template has at most
// variableCount references (100), and those past it show nothing. The index
// of a reference is the one digit after its letter, so it always lies inside
// the value arrays. A literal "%" is kept in the compiled text as "%%", so it
// reaches the page unchanged.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>

#include "XServer.h"
#include "pictel/JComponent.h"

namespace {

// variableKind codes.
constexpr int unknownVariable = 0;
constexpr int integerVariable = 1;
constexpr int realVariable = 2;
constexpr int stringVariable = 3;

constexpr std::string_view placeholder = "%s";
// How much of the template after an unknown reference its log line shows.
constexpr size_t unknownReferenceShown = 60;
constexpr std::string_view escapedPercent = "%%";

bool isDigit(char c) { return c >= '0' && c <= '9'; }

int kindOfLetter(char letter) {
    switch (letter) {
        case 'i':
        case 'I':
            return integerVariable;
        case 'r':
        case 'R':
            return realVariable;
        case 's':
        case 'S':
            return stringVariable;
        default:
            return unknownVariable;
    }
}

// How much of the text a reference takes: its "$", the kind letter whatever
// it is, and one digit if one follows. Longer numbers stay in the text.
size_t referenceLength(std::string_view reference) {
    size_t length = 1;
    if (length < reference.size()) ++length;
    if (length < reference.size() && isDigit(reference[length])) ++length;
    return length;
}

// A text built into a fixed buffer, which always ends in NUL inside it.
class BoundedText {
public:
    BoundedText(char* buffer, size_t size) : buffer_(buffer), capacity_(size - 1) { buffer_[0] = '\0'; }

    // All of piece, or nothing: a compiled text must never end in half of a
    // "%s" or a "%%". After the first piece that does not fit, nothing more.
    bool appendWhole(std::string_view piece) {
        if (closed_ || piece.size() > capacity_ - used_) {
            closed_ = true;
            return false;
        }
        append(piece);
        return true;
    }

    // As much of piece as fits.
    void appendCut(std::string_view piece) { append(piece.substr(0, capacity_ - used_)); }

private:
    void append(std::string_view piece) {
        std::memcpy(buffer_ + used_, piece.data(), piece.size());
        used_ += piece.size();
        buffer_[used_] = '\0';
    }

    char* buffer_;
    size_t capacity_;
    size_t used_ = 0;
    bool closed_ = false;
};

}  // namespace

void XServer::compileTemplate() {
    // Compiled apart from the members and stored whole, so that valueLock is
    // not held while parseVariable writes to the debug log.
    std::string text;
    {
        std::lock_guard<JCriticalSection> hold(valueLock);
        text = static_cast<const char*>(templateText);
    }
    char format[templateSize] = {};
    int kinds[variableCount] = {};
    int indexes[variableCount] = {};
    BoundedText compiled(format, sizeof format);

    int references = 0;
    bool dollarStartsReference = true;
    size_t at = 0;
    while (at < text.size()) {
        const char c = text[at];
        if (c == '\\') {
            // Dropped; it keeps a "$" right after it from starting a reference.
            dollarStartsReference = false;
            ++at;
        } else if (c == '$' && dollarStartsReference) {
            int kind = unknownVariable;
            int index = 0;
            parseVariable(&kind, &index, text.c_str() + at + 1);
            at += referenceLength(std::string_view(text).substr(at));
            if (references < variableCount && compiled.appendWhole(placeholder)) {
                kinds[references] = kind;
                indexes[references] = index;
                ++references;
            }
        } else {
            compiled.appendWhole(c == '%' ? escapedPercent : std::string_view(text).substr(at, 1));
            dollarStartsReference = true;
            ++at;
        }
    }

    std::lock_guard<JCriticalSection> hold(valueLock);
    std::memcpy(templateFormat, format, sizeof format);
    std::copy(std::begin(kinds), std::end(kinds), variableKind);
    std::copy(std::begin(indexes), std::end(indexes), variableIndex);
}

void XServer::expandTemplate() {
    const bool traced = debug;
    std::string page;
    {
        std::lock_guard<JCriticalSection> hold(valueLock);
        for (int n = 0; n < variableCount; ++n)
            formatVariable(variableKind[n], variableIndex[n], variableText[n]);

        BoundedText out(htmlPage, sizeof htmlPage);
        const std::string_view format(templateFormat);
        int slot = 0;
        for (size_t at = 0; at < format.size(); ++at) {
            const std::string_view rest = format.substr(at);
            if (rest.substr(0, placeholder.size()) == placeholder) {
                if (slot < variableCount) out.appendCut(variableText[slot++]);
                at += placeholder.size() - 1;
            } else if (rest.substr(0, escapedPercent.size()) == escapedPercent) {
                out.appendCut("%");
                at += escapedPercent.size() - 1;
            } else {
                out.appendCut(rest.substr(0, 1));
            }
        }
        if (traced) page = htmlPage;
    }
    if (traced) {
        JComponent::debug("ServerOutput:");
        JComponent::debug(page.c_str());
    }
}

void XServer::parseVariable(int* kind, int* index, const char* text) {
    *kind = kindOfLetter(text[0]);
    *index = 0;
    if (*kind == unknownVariable) {
        JComponent::debug("Unknown variable referenced in template:");
        JComponent::debug(JString(std::string(text, strnlen(text, unknownReferenceShown))));
        return;
    }
    // One digit only: the scan of the template takes no more.
    if (isDigit(text[1])) *index = text[1] - '0';
}

void XServer::formatVariable(int kind, int index, char* text) {
    text[0] = '\0';
    if (index < 0 || index >= outputValueCount) return;
    std::lock_guard<JCriticalSection> hold(valueLock);
    switch (kind) {
        case integerVariable:
            std::snprintf(text, variableTextSize, "%d", outputInts[index]);
            break;
        case realVariable:
            std::snprintf(text, variableTextSize, "%f", outputReals[index]);
            break;
        case stringVariable:
            std::snprintf(text, variableTextSize, "%s", static_cast<const char*>(outputStrings[index]));
            break;
    }
}

#include "TemplateText.h"

#include <cstdio>

namespace xservertext {

namespace {

constexpr std::string_view placeholder = "%s";
constexpr std::string_view escapedPercent = "%%";
constexpr size_t textLimit = templateSize - 1;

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

// A text with a limit on its length.
class BoundedText {
public:
    // All of piece, or nothing: a compiled text must never end in half of a
    // "%s" or a "%%". After the first piece that does not fit, nothing more.
    bool appendWhole(std::string_view piece) {
        if (closed_ || piece.size() > textLimit - text_.size()) {
            closed_ = true;
            return false;
        }
        text_ += piece;
        return true;
    }

    // As much of piece as fits.
    void appendCut(std::string_view piece) { text_ += piece.substr(0, textLimit - text_.size()); }

    std::string take() { return std::move(text_); }

private:
    std::string text_;
    bool closed_ = false;
};

// One value as printf's format gives it, cut to a reference's text.
template <typename Value>
std::string formatted(const char* format, Value value) {
    char text[variableTextSize];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

}  // namespace

Reference parseReference(std::string_view text) {
    const char letter = text.empty() ? '\0' : text[0];
    Reference reference{kindOfLetter(letter), 0};
    // One digit only: the scan of the template takes no more.
    if (reference.kind != unknownVariable && text.size() > 1 && isDigit(text[1]))
        reference.index = text[1] - '0';
    return reference;
}

CompiledTemplate compileTemplate(std::string_view text) {
    CompiledTemplate compiled;
    BoundedText format;
    bool dollarStartsReference = true;
    size_t at = 0;
    while (at < text.size()) {
        const char c = text[at];
        if (c == '\\') {
            // Dropped; it keeps a "$" right after it from starting a reference.
            dollarStartsReference = false;
            ++at;
        } else if (c == '$' && dollarStartsReference) {
            const std::string_view after = text.substr(at + 1);
            const Reference reference = parseReference(after);
            if (reference.kind == unknownVariable)
                compiled.unknownTexts.emplace_back(after.substr(0, unknownReferenceShown));
            at += referenceLength(text.substr(at));
            if (compiled.references.size() < static_cast<size_t>(variableCount) &&
                format.appendWhole(placeholder))
                compiled.references.push_back(reference);
        } else {
            format.appendWhole(c == '%' ? escapedPercent : text.substr(at, 1));
            dollarStartsReference = true;
            ++at;
        }
    }
    compiled.format = format.take();
    return compiled;
}

std::string referenceText(int kind, const OutputValue& value) {
    switch (kind) {
        case integerVariable:
            return formatted("%d", value.integer);
        case realVariable:
            return formatted("%f", value.real);
        case stringVariable:
            return std::string(value.string.substr(0, variableTextSize - 1));
        default:
            return {};
    }
}

std::string expandFormat(std::string_view format, const std::vector<std::string_view>& slots) {
    BoundedText page;
    size_t slot = 0;
    for (size_t at = 0; at < format.size(); ++at) {
        const std::string_view rest = format.substr(at);
        if (rest.substr(0, placeholder.size()) == placeholder) {
            if (slot < slots.size()) page.appendCut(slots[slot++]);
            at += placeholder.size() - 1;
        } else if (rest.substr(0, escapedPercent.size()) == escapedPercent) {
            page.appendCut("%");
            at += escapedPercent.size() - 1;
        } else {
            page.appendCut(rest.substr(0, 1));
        }
    }
    return page.take();
}

}  // namespace xservertext

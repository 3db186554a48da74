// The HTML template: its compiled text, its references and the page that it
// expands to keep their limits, whatever the template and the values.

#include <cfloat>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Property.h"
#include "text/TemplateText.h"

namespace {

constexpr size_t textLimit = xservertext::templateSize - 1;
constexpr size_t referenceTextLimit = xservertext::variableTextSize - 1;

// The number of "%s" in a compiled text, read as the expansion reads it.
size_t placeholders(std::string_view format) {
    size_t count = 0;
    for (size_t at = 0; at + 1 < format.size(); ++at) {
        if (format[at] != '%') continue;
        count += format[at + 1] == 's';
        ++at;
    }
    return count;
}

// The widest values of each kind, and a string from the input itself.
xservertext::OutputValue valueFor(size_t slot, std::string_view input) {
    const bool low = slot % 2 == 0;
    return {low ? INT_MIN : INT_MAX, low ? -DBL_MAX : DBL_MAX, input};
}

void checkCompiled(const xservertext::CompiledTemplate& compiled) {
    require(compiled.format.size() <= textLimit, "a compiled template keeps its limit");
    require(compiled.references.size() <= static_cast<size_t>(xservertext::variableCount),
            "a template keeps at most variableCount references");
    require(placeholders(compiled.format) == compiled.references.size(), "each reference has its one \"%s\"");
    for (const xservertext::Reference& reference : compiled.references) {
        require(
            reference.kind >= xservertext::unknownVariable && reference.kind <= xservertext::stringVariable,
            "a reference has a kind");
        require(reference.index >= 0 && reference.index <= 9, "a reference's index is one digit");
    }
    for (const std::string& unknown : compiled.unknownTexts)
        require(unknown.size() <= xservertext::unknownReferenceShown, "an unknown reference's text is cut");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const xservertext::CompiledTemplate compiled = xservertext::compileTemplate(input);
    checkCompiled(compiled);

    std::vector<std::string> texts;
    for (size_t slot = 0; slot < compiled.references.size(); ++slot) {
        const xservertext::Reference& reference = compiled.references[slot];
        texts.push_back(xservertext::referenceText(reference.kind, valueFor(slot, input)));
        require(texts.back().size() <= referenceTextLimit, "a reference's text keeps its limit");
    }
    const std::vector<std::string_view> slots(texts.begin(), texts.end());
    require(xservertext::expandFormat(compiled.format, slots).size() <= textLimit,
            "an expanded page never exceeds its limit");
    // Any format at all, with the input's text in every slot.
    const std::vector<std::string_view> inputSlots(xservertext::variableCount, input);
    require(xservertext::expandFormat(input, inputSlots).size() <= textLimit,
            "an expanded page never exceeds its limit");
    return 0;
}

// The HTML template of the module: the compiled text and the page in their
// members, under valueLock; the text handling itself is text/TemplateText.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "XServer.h"
#include "pictel/JComponent.h"
#include "text/TemplateText.h"

namespace {

void logUnknownReference(const std::string& text) {
    JComponent::debug("Unknown variable referenced in template:");
    JComponent::debug(JString(text));
}

// Copies text into a buffer of size characters, which it fills up with NULs.
void store(std::string_view text, char* buffer, size_t size) {
    std::memset(buffer, 0, size);
    std::memcpy(buffer, text.data(), std::min(text.size(), size - 1));
}

}  // namespace

void XServer::compileTemplate() {
    // Compiled apart from the members and stored whole, so that valueLock is
    // not held while the unknown references are written to the debug log.
    std::string text;
    {
        std::lock_guard<JCriticalSection> hold(valueLock);
        text = static_cast<const char*>(templateText);
    }
    const xservertext::CompiledTemplate compiled = xservertext::compileTemplate(text);
    for (const std::string& unknown : compiled.unknownTexts) logUnknownReference(unknown);

    std::lock_guard<JCriticalSection> hold(valueLock);
    store(compiled.format, templateFormat, sizeof templateFormat);
    std::fill(std::begin(variableKind), std::end(variableKind), xservertext::unknownVariable);
    std::fill(std::begin(variableIndex), std::end(variableIndex), 0);
    for (size_t n = 0; n < compiled.references.size(); ++n) {
        variableKind[n] = compiled.references[n].kind;
        variableIndex[n] = compiled.references[n].index;
    }
}

void XServer::expandTemplate() {
    const bool traced = debug;
    std::string page;
    {
        std::lock_guard<JCriticalSection> hold(valueLock);
        std::vector<std::string_view> slots;
        for (int n = 0; n < variableCount; ++n) {
            formatVariable(variableKind[n], variableIndex[n], variableText[n]);
            slots.emplace_back(variableText[n]);
        }
        page = xservertext::expandFormat(templateFormat, slots);
        store(page, htmlPage, sizeof htmlPage);
    }
    if (traced) {
        JComponent::debug("ServerOutput:");
        JComponent::debug(page.c_str());
    }
}

void XServer::parseVariable(int* kind, int* index, const char* text) {
    const xservertext::Reference reference = xservertext::parseReference(text);
    *kind = reference.kind;
    *index = reference.index;
    if (reference.kind == xservertext::unknownVariable)
        logUnknownReference(std::string(text, strnlen(text, xservertext::unknownReferenceShown)));
}

void XServer::formatVariable(int kind, int index, char* text) {
    text[0] = '\0';
    if (index < 0 || index >= outputValueCount) return;
    std::lock_guard<JCriticalSection> hold(valueLock);
    const xservertext::OutputValue value{outputInts[index], outputReals[index], outputStrings[index].str()};
    store(xservertext::referenceText(kind, value), text, variableTextSize);
}

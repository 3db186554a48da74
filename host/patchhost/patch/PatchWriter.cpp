#include "patch/PatchWriter.h"

#include "fundor/PatchFormat.h"
#include "fundor/PatchText.h"
#include "hostside/JModuleHostSide.h"
#include "hostside/JPinNames.h"
#include "patch/TextFile.h"

namespace {

PatchPin pinOf(JModuleObj& module, int pin, bool isOutput) {
    return PatchPin{hostSide(module).name(), pinTag(module, pin, isOutput)};
}

bool moduleText(PatchDocument& document, JModuleObj& module, std::string& text, std::string& error) {
    text = moduleLine(hostSide(module).name(), module.className(),
                      PatchPlace{module.x, module.y, module.width, module.height});
    JOutputStream content;
    saveContent(module, content);
    const JDictionary& given = document.givenEntries[hostSide(module).name()];
    for (const std::string& key : given.keys())
        if (!content.has(key)) content.put(key, formatValue(*given.get(key)));
    // Checked after the kept entries too: none may be dropped without a word.
    if (!content.refusals().empty()) {
        error = "module '" + hostSide(module).name() + "' cannot be saved: " + content.refusals().front();
        return false;
    }
    for (const auto& [key, value] : content.entries()) text += entryLine(key, value);
    return true;
}

}  // namespace

bool patchText(PatchDocument& document, std::string& text, std::string& error) {
    text.clear();
    for (const std::string& plugin : document.plugins) text += loadLine(plugin);
    for (JModuleObj* module : document.patch.modules()) {
        std::string moduleLines;
        if (!moduleText(document, *module, moduleLines, error)) return false;
        text += moduleLines;
    }
    for (const auto& link : document.patch.links())
        text += linkLine(pinOf(*link->from, link->output, true), pinOf(*link->to, link->input, false));
    return true;
}

bool writePatchFile(PatchDocument& document, const std::string& path, std::string& error) {
    std::string text;
    if (!patchText(document, text, error)) {
        error = path + ": not saved: " + error;
        return false;
    }
    return writeTextFile(path, text, error);
}

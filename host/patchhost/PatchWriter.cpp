/*
 * Turns a patch document into text and puts it in a file. patchText writes the load lines first,
 * then each module with its content, then the links, which refer to modules by name. The whole
 * text is built in memory before writePatchFile hands it on, so a module that refuses to be saved
 * leaves the file on disk untouched.
 */
#include "PatchWriter.h"

#include <cmath>

#include "TextFile.h"
#include "fundor/PatchFormat.h"
#include "hostside/JModuleHostSide.h"

namespace {

const std::string contentIndent = "  ";

// A load argument or a module name as a word: bare when it reads back as
// itself, else quoted.
std::string asWord(const std::string& text) {
    std::vector<JWord> words;
    std::string ignored;
    bool bare =
        splitWords(text, words, ignored) && words.size() == 1 && !words[0].quoted && words[0].text == text;
    return bare ? text : quoteText(text);
}

// Canvas numbers as a person writes them: 40, not 40.0.
std::string coordinate(double value) {
    // The bound keeps the cast within long long and sends infinity to formatReal; NaN fails the
    // first test and goes there too.
    if (value == std::floor(value) && std::fabs(value) < 1e9)
        return std::to_string(static_cast<long long>(value));
    return formatReal(value);
}

// A pin by its tag when the tag finds that same pin again, else by number.
std::string pinName(JModuleObj& module, int pin, bool isOutput) {
    std::string tag = (isOutput ? module.outputTag(pin) : module.inputTag(pin)).str();
    int found = isOutput ? JPatch::findOutput(module, tag) : JPatch::findInput(module, tag);
    // When two pins share a tag, the search finds one of them and the other is written by number.
    // A blank, a quote or a '#' in the tag would change how the link line splits into words.
    bool usable = found == pin && tag.find_first_of(" \t\"#") == std::string::npos;
    return hostSide(module).name() + "." + (usable ? tag : std::to_string(pin));
}

bool moduleText(PatchDocument& document, JModuleObj& module, std::string& text, std::string& error) {
    text = "module " + hostSide(module).name() + " " + module.className() + " " + coordinate(module.x) + " " +
           coordinate(module.y) + " " + coordinate(module.width) + " " + coordinate(module.height) + "\n";
    JOutputStream content;
    saveContent(module, content);
    if (!content.refusals().empty()) {
        error = "module '" + hostSide(module).name() + "' cannot be saved: " + content.refusals().front();
        return false;
    }
    const JDictionary& given = document.givenEntries[hostSide(module).name()];
    // What the module saved itself wins: with port 5 saved and port 1 and size 2 given, the result
    // is port 5 and size 2.
    for (const std::string& key : given.keys())
        if (!content.has(key)) content.put(key, formatValue(*given.get(key)));
    text += content.text(contentIndent);
    return true;
}

}  // namespace

// On false, text may already hold the lines of earlier modules, so it is of use only after true.
bool patchText(PatchDocument& document, std::string& text, std::string& error) {
    text.clear();
    for (const std::string& plugin : document.plugins) text += "load " + asWord(plugin) + "\n";
    for (JModuleObj* module : document.patch.modules()) {
        std::string moduleLines;
        if (!moduleText(document, *module, moduleLines, error)) return false;
        text += moduleLines;
    }
    for (const auto& link : document.patch.links())
        text += "link " + pinName(*link->from, link->output, true) + " " +
                pinName(*link->to, link->input, false) + "\n";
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

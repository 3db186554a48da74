/*
 * Reads a patch file line by line into a PatchDocument. An unindented line is a statement that
 * loads a plug-in, adds a module or links two pins; an indented one is a KEY VALUE entry of the
 * module above it. Entries are first collected in givenEntries and reach the module together in
 * applyContent, which runs at the next statement or, for the last module, at the end of readFile.
 * The first bad line ends the reading with its file name, line number and reason, and what was
 * read before it is not undone.
 */
#include "PatchReader.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "Plugins.h"
#include "SettingCheck.h"
#include "fundor/ControlBytes.h"
#include "fundor/JPlugin.h"
#include "hostside/JModuleHostSide.h"

namespace {

bool isIndented(std::string_view line) { return !line.empty() && (line[0] == ' ' || line[0] == '\t'); }

const char* kindName(const JObject* value) {
    if (dynamic_cast<const JInteger*>(value)) return "an integer";
    if (dynamic_cast<const JReal*>(value)) return "a real";
    return "a text";
}

// Whether a value given in the file may stand for a module's default: an
// integer reads as a real too, but a text never reads as a number (the
// module would silently get 0 instead of what was written).
bool fitsDefault(const JObject& given, const JObject& defaultValue) {
    // A default of 2.5 takes 3 as well as 3.5, but a default of 2 refuses 2.5, and neither takes a
    // text.
    if (dynamic_cast<const JReal*>(&defaultValue))
        return dynamic_cast<const JReal*>(&given) || dynamic_cast<const JInteger*>(&given);
    // One side is made a std::string so that the texts are compared; == on two const char* would
    // compare addresses.
    return std::string(kindName(&given)) == kindName(&defaultValue);
}

// The canvas reaches this far from 0 each way, and no module is larger:
// drawing works in int device units, scaled, and must not overflow.
constexpr double canvasLimit = 1000000;

bool parseCoordinate(const JWord& word, double& value) {
    // An empty word must be caught here: strtod would read nothing, leave end on the terminating
    // zero and let it pass as 0.
    if (word.quoted || word.text.empty()) return false;
    char* end = nullptr;
    value = std::strtod(word.text.c_str(), &end);
    // The whole word has to be a number, so "12px" fails at the p. strtod also reads "inf" and
    // "nan", which are refused here, while "1e6" is just within the limit.
    return *end == '\0' && std::isfinite(value) && std::fabs(value) <= canvasLimit;
}

}  // namespace

PatchReader::PatchReader(PatchDocument& document, std::string fileName, std::string pluginFolder)
    : document_(document), fileName_(std::move(fileName)), pluginFolder_(std::move(pluginFolder)) {}

bool PatchReader::readLine(std::string_view line, int lineNumber, std::string& error) {
    std::vector<JWord> words;
    std::string reason;
    bool read = splitWords(line, words, reason);
    // A line without words changes nothing, so a blank line between two entries does not end the
    // module's block.
    if (read && !words.empty()) {
        if (isIndented(line) && words.size() != 2) {
            reason = "expected KEY VALUE";
            read = false;
        } else if (isIndented(line)) {
            std::string warning;
            read = readEntry(words[0], words[1], reason, warning);
            if (read && !warning.empty()) warn(lineNumber, warning);
        } else {
            // The module above is complete once a statement follows, so its entries are loaded
            // first and a link after it meets the module with its content. With current_ cleared,
            // an indented line after a load or link is refused; only readModule sets it again.
            applyContent();
            current_ = nullptr;
            read = readStatement(words, reason);
        }
    }
    // The reason may quote the line: its control bytes are shown escaped.
    if (!read) error = fileName_ + ":" + std::to_string(lineNumber) + ": " + escapeControlBytes(reason);
    return read;
}

// Lays the entries of the file over the module's defaults and loads the result in one go: with a
// default factor of 2 and "factor 3" in the file, the module gets 3 and its defaults for the other
// keys. The values are cloned because the document keeps its own. Without a new entry since the
// module was added or last loaded, nothing happens.
void PatchReader::applyContent() {
    if (!current_ || !contentPending_) return;
    JDictionary content(currentDefaults_);
    const JDictionary& given = document_.givenEntries[hostSide(*current_).name()];
    for (const std::string& key : given.keys())
        content.put(key, std::unique_ptr<JObject>(given.get(key)->clone()));
    loadContent(*current_, content);
    contentPending_ = false;
}

bool PatchReader::readFile(PatchDocument& document, const std::string& path, const std::string& pluginFolder,
                           std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = path + ": cannot read the patch: " + std::strerror(errno);
        return false;
    }
    PatchReader reader(document, path, pluginFolder);
    std::string line;
    for (int lineNumber = 1; std::getline(file, line); ++lineNumber)
        if (!reader.readLine(line, lineNumber, error)) return false;
    // getline stops in the same way at the end of the file and on a read error; bad() tells the
    // error apart, so that a patch read in part is not taken as whole.
    if (file.bad()) {
        error = path + ": cannot read the patch: " + std::strerror(errno);
        return false;
    }
    // No statement follows the last module, so its entries are loaded here.
    reader.applyContent();
    return true;
}

bool PatchReader::readStatement(const std::vector<JWord>& words, std::string& reason) {
    // A quoted first word is no keyword: it counts as empty and ends in the error below, which
    // still shows its text. The conditional makes a temporary string, which the const reference
    // keeps alive to the end of the method.
    const std::string& keyword = words[0].quoted ? std::string() : words[0].text;
    if (keyword == "load") return readLoad(words, reason);
    if (keyword == "module") return readModule(words, reason);
    if (keyword == "link") return readLink(words, reason);
    reason = "unknown statement '" + words[0].text + "'";
    return false;
}

// A warning does not stop the reading, and its entry is kept.
void PatchReader::warn(int lineNumber, const std::string& warning) const {
    const std::string line = fileName_ + ":" + std::to_string(lineNumber) + ": " + warning;
    std::fprintf(stderr, "%s\n", escapeControlBytes(line).c_str());
}

bool PatchReader::readEntry(const JWord& key, const JWord& value, std::string& reason, std::string& warning) {
    if (!current_) {
        reason = "an indented entry outside a module";
        return false;
    }
    if (key.quoted) {
        reason = "expected KEY VALUE";
        return false;
    }
    std::unique_ptr<JObject> parsed = parseValue(value, reason);
    if (!parsed) return false;
    // A key that has no default passes this check, as there is no kind to compare it with.
    if (JObject* defaultValue = currentDefaults_.get(key.text);
        defaultValue && !fitsDefault(*parsed, *defaultValue)) {
        reason = "'" + key.text + "' of " + current_->className() + " takes " + kindName(defaultValue) +
                 ", not " + kindName(parsed.get());
        return false;
    }
    // This has to come before the move below, which leaves parsed empty.
    warning = settingWarning(current_->className(), currentDefaults_, key.text, *parsed);
    document_.givenEntries[hostSide(*current_).name()].put(key.text, std::move(parsed));
    contentPending_ = true;
    return true;
}

bool PatchReader::readLoad(const std::vector<JWord>& words, std::string& reason) {
    if (words.size() != 2) {
        reason = "load takes one plug-in name or path";
        return false;
    }
    const std::string& plugin = words[1].text;
    std::string failure;
    if (!loadPlugin(pluginPath(plugin, pluginFolder_), failure)) {
        reason = "cannot load plug-in '" + plugin + "': " + failure;
        return false;
    }
    // Plug-ins are listed as the file writes them, each spelling once: a repeated load adds
    // nothing, but a name and a path to the same plug-in make two entries.
    for (const std::string& loaded : document_.plugins)
        if (loaded == plugin) return true;
    document_.plugins.push_back(plugin);
    return true;
}

bool PatchReader::readModule(const std::vector<JWord>& words, std::string& reason) {
    if ((words.size() != 3 && words.size() != 7) || words[1].quoted || words[2].quoted) {
        reason = "module takes NAME CLASS and optionally X Y WIDTH HEIGHT";
        return false;
    }
    double place[4] = {0, 0, 0, 0};
    bool placed = words.size() == 7;
    // The numbers are checked before the module is added, so a bad one leaves no module behind. x
    // and y may be 0 or negative; width and height (n of 2 and 3) must be above 0.
    for (int n = 0; placed && n < 4; ++n) {
        if (!parseCoordinate(words[3 + n], place[n]) || (n >= 2 && place[n] <= 0)) {
            reason = "bad " +
                     std::string(n == 0   ? "x"
                                 : n == 1 ? "y"
                                 : n == 2 ? "width"
                                          : "height") +
                     " '" + words[3 + n].text + "' (a number from -" + std::to_string(int(canvasLimit)) +
                     " to " + std::to_string(int(canvasLimit)) + "; width and height above 0)";
            return false;
        }
    }
    JModuleObj* module = document_.patch.add(words[1].text, words[2].text, reason);
    if (!module) return false;
    if (placed) {
        module->x = place[0];
        module->y = place[1];
        module->width = place[2];
        module->height = place[3];
    }
    // What a new module saves before any entry reaches it serves as its defaults. readEntry checks
    // the kind of each value against them, and applyContent starts from them.
    JOutputStream defaults;
    saveContent(*module, defaults);
    currentDefaults_ = JDictionary();
    currentDefaults_.putAll(defaults);
    document_.givenEntries[hostSide(*module).name()] = JDictionary();
    current_ = module;
    contentPending_ = false;
    return true;
}

bool PatchReader::readLink(const std::vector<JWord>& words, std::string& reason) {
    if (words.size() != 3) {
        reason = "link takes MODULE.OUTPUT MODULE.INPUT";
        return false;
    }
    JModuleObj* from = nullptr;
    JModuleObj* to = nullptr;
    int output = -1, input = -1;
    JPatch& patch = document_.patch;
    // The steps run from left to right and stop at the first failure, so reason belongs to that
    // step and link is called only with both pins found.
    return findPin(patch, words[1], true, from, output, reason) &&
           findPin(patch, words[2], false, to, input, reason) &&
           document_.patch.link(*from, output, *to, input, reason);
}

bool PatchReader::findPin(JPatch& patch, const JWord& word, bool isOutput, JModuleObj*& module, int& pin,
                          std::string& reason) {
    size_t dot = word.text.find('.');
    // Both parts must have text, so ".out" and "osc." are refused. A pin name may hold dots
    // itself: "osc.out.left" is the pin "out.left" of "osc".
    if (word.quoted || dot == std::string::npos || dot == 0 || dot + 1 == word.text.size()) {
        reason = "expected MODULE.PIN, not '" + word.text + "'";
        return false;
    }
    // Module names hold no dot, so the first one ends the name.
    std::string moduleName = word.text.substr(0, dot);
    std::string pinName = word.text.substr(dot + 1);
    module = patch.find(moduleName);
    if (!module) {
        reason = "no module named '" + moduleName + "'";
        return false;
    }
    pin = isOutput ? JPatch::findOutput(*module, pinName) : JPatch::findInput(*module, pinName);
    if (pin < 0) {
        reason =
            "module '" + moduleName + "' has no " + (isOutput ? "output" : "input") + " '" + pinName + "'";
        return false;
    }
    return true;
}

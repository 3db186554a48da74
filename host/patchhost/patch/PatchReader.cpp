/*
 * Turns parsed patch statements into a running document, from a whole file, a console line or a
 * patch file used as a class. All three go through applyStatement, which keeps one module open at
 * a time: its entries are only collected, and applyContent hands them over together once another
 * statement or the end of the input closes the block. An instance of a subpatch is built at that
 * point too, since it needs its settings first. A fault in a module's own code leaves that module
 * and its links out with a warning, while a wrong statement stops the reading with an error.
 */
#include "patch/PatchReader.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "fundor/ControlBytes.h"
#include "fundor/JClassRegistry.h"
#include "fundor/JLineQueue.h"
#include "fundor/JPlugin.h"
#include "hostside/GuardedCalls.h"
#include "hostside/JModuleHostSide.h"
#include "hostside/JPinNames.h"
#include "patch/PatchLimits.h"
#include "patch/Plugins.h"
#include "patch/SettingCheck.h"
#include "patch/SubpatchObj.h"
#include "patch/Suggestions.h"
#include "tarnel/JValue.h"

namespace {

// The kind of a value that a patch file gives: a text unless it is a number.
int kindOfSaved(const JObject& value) {
    if (dynamic_cast<const JInteger*>(&value)) return JIntegerData::id;
    if (dynamic_cast<const JReal*>(&value)) return JRealData::id;
    return JStringData::id;
}

// Whether a value given in the file may stand for a module's default: an
// integer reads as a real too, but a text never reads as a number (the
// module would silently get 0 instead of what was written).
bool fitsDefault(const JObject& given, const JObject& defaultValue) {
    // A real default such as 1.5 takes a given 2, but an integer default of 2 refuses 2.5. A text
    // default refuses numbers as well, since the kinds must then be equal.
    if (dynamic_cast<const JReal*>(&defaultValue))
        return dynamic_cast<const JReal*>(&given) || dynamic_cast<const JInteger*>(&given);
    return kindOfSaved(given) == kindOfSaved(defaultValue);
}

std::vector<std::string> tagsOf(JModuleObj& module, bool outputs) {
    std::vector<std::string> tags;
    const int count = outputs ? module.outputCount : module.inputCount;
    for (int n = 0; n < count; ++n)
        tags.push_back((outputs ? module.outputTag(n) : module.inputTag(n)).str());
    // Outputs numbered past outputCount can be named in a link too, so they are offered as
    // suggestions along with the counted ones.
    if (outputs)
        for (int n : module.outputsPastCount()) tags.push_back(module.outputTag(n).str());
    return tags;
}

// The pins a module has, for a pin that was not found among them, named as
// a patch file may name them: "; its inputs are int, real, string", the
// first mostPinsListed of them.
std::string pinList(JModuleObj& module, bool outputs) {
    std::vector<int> pins;
    for (int n = 0; n < (outputs ? module.outputCount : module.inputCount); ++n) pins.push_back(n);
    if (outputs)
        for (int n : module.outputsPastCount()) pins.push_back(n);
    const char* kind = outputs ? "outputs" : "inputs";
    if (pins.empty()) return std::string("; it has no ") + kind;
    std::string list = std::string("; its ") + kind + " are ";
    // Pins beyond the limit are only counted: seven pins with a limit of five would list five and
    // end in " and 2 more".
    for (size_t n = 0; n < pins.size() && n < mostPinsListed; ++n)
        list += (n ? ", " : "") + pinTag(module, pins[n], outputs);
    if (pins.size() > mostPinsListed)
        list += " and " + std::to_string(pins.size() - mostPinsListed) + " more";
    return list;
}

// What the pin that was not found may have been meant as: a pin of the
// other direction (a link written backwards), or a tag of a slip of the keys.
std::string pinSuggestion(JModuleObj& module, const PatchPin& word, bool isOutput) {
    // The other direction is tried before the spelling: an exact match there explains the mistake
    // better than a similar tag. The full list of pins comes last, when no tag is near enough.
    const int other = isOutput ? JPatch::findInput(module, word.pin) : JPatch::findOutput(module, word.pin);
    if (other >= 0)
        return " ('" + word.pin + (isOutput ? "' is an input" : "' is an output") + " of '" + word.module +
               "')";
    const std::string nearest = didYouMean(word.pin, tagsOf(module, isOutput));
    return nearest.empty() ? pinList(module, isOutput) : nearest;
}

// The module and pin number of a MODULE.PIN of the patch.
bool findPinOf(JPatch& patch, const PatchPin& word, bool isOutput, JModuleObj*& module, int& pin,
               std::string& reason, bool inside = false) {
    // With inside, the name may reach into an instance of a subpatch. Links are looked up without
    // it, so they join only modules of the patch itself.
    module = inside ? patch.findInside(word.module) : patch.find(word.module);
    if (!module) {
        reason = "no module named '" + word.module + "'";
        return false;
    }
    pin = isOutput ? JPatch::findOutput(*module, word.pin) : JPatch::findInput(*module, word.pin);
    if (pin < 0) {
        reason = "module '" + word.module + "' has no " + (isOutput ? "output" : "input") + " '" + word.pin +
                 "'" + pinSuggestion(*module, word, isOutput);
        return false;
    }
    return true;
}

// The folders as a message lists them: "a, b, c".
std::string joined(const std::vector<std::string>& folders) {
    std::string list;
    for (const std::string& folder : folders) list += (list.empty() ? "" : ", ") + folder;
    return list;
}

}  // namespace

PatchReader::PatchReader(PatchDocument& document, std::string fileName,
                         std::vector<std::string> pluginFolders)
    : document_(document), fileName_(std::move(fileName)), pluginFolders_(std::move(pluginFolders)) {
    // The chain starts with the outermost file, and its last entry decides the folders searched
    // for subpatch files. A document without a path, as at a console, uses the source's name in
    // its place.
    scope_.chain = {document.filePath.empty() ? fileName_ : document.filePath};
    // The console's reader finds what the file's found.
    if (!document.subpatchClasses) document.subpatchClasses = std::make_shared<SubpatchClasses>();
    scope_.classes = document.subpatchClasses;
}

bool PatchReader::readLine(std::string_view line, int lineNumber, std::string& error) {
    // A statement ends the module before it even when it does not read.
    if (startsStatement(line)) endModule();
    std::optional<PatchStatement> statement;
    std::string reason;
    // An indented line counts as an entry only while a block is open. The block of a module that
    // was left out still counts, so that its entries are read and passed over rather than refused
    // as out of place.
    if (!readPatchLine(line, current_ != nullptr || skippingEntries_, statement, reason)) {
        error = lineError(lineNumber, reason);
        return false;
    }
    return !statement || apply(PatchLine{lineNumber, std::move(*statement)}, error);
}

void PatchReader::applyContent() {
    if (!current_) return;
    if (contentPending_) {
        // The module gets the full set each time: its defaults with every entry given so far laid
        // over them, not just the newest. The values are cloned because givenEntries keeps its
        // own, which a save and a later call still need.
        JDictionary content(currentDefaults_);
        const JDictionary& given = document_.givenEntries[hostSide(*current_).name()];
        for (const std::string& key : given.keys())
            content.put(key, std::unique_ptr<JObject>(given.get(key)->clone()));
        contentPending_ = false;
        std::string fault;
        if (!readModuleContent(*current_, content, fault)) {
            leaveOut(fault);
            return;
        }
    }
    // Outside the pending check, so that an instance with no entries is built as well. On failure
    // buildInstance has already left the module out and current_ is null, so nothing below may
    // touch it.
    if (!buildInstance(*current_)) return;
    // A module typed at the console into a running patch starts once it
    // has what was typed with it; entries after that reach it as edits.
    document_.patch.startModule(*current_);
}

void PatchReader::leaveOut(const std::string& fault) {
    warn(currentLine_, fault + "; the module is left out");
    // The name is copied before the module is removed, as it is needed for the records by name.
    // leftOut_ lets applyLink pass over links to it, and givenEntries must not keep entries for a
    // module that is gone.
    const std::string name = hostSide(*current_).name();
    leftOut_.insert(name);
    document_.givenEntries.erase(name);
    document_.patch.remove(*current_);
    current_ = nullptr;
    // The block is still open in the text: entries that follow belong to the module just removed
    // and are ignored until endModule clears this.
    skippingEntries_ = true;
}

bool PatchReader::readFile(PatchDocument& document, const std::string& path,
                           const std::vector<std::string>& pluginFolders, std::string& error) {
    return read(document, path, pluginFolders, true, error);
}

bool PatchReader::read(PatchDocument& document, const std::string& path,
                       const std::vector<std::string>& pluginFolders, bool warns, std::string& error) {
    // Looked at before it is read: a write after the look changes the
    // look too, and is then seen.
    struct stat looked {};
    const bool lookedAt = ::stat(path.c_str(), &looked) == 0;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = path + ": cannot read the patch: " + std::strerror(errno);
        return false;
    }
    // Every byte as it is: a save writes the text again.
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) {
        error = path + ": cannot read the patch: " + std::strerror(errno);
        return false;
    }
    PatchSource source;
    PatchTextError textError;
    // The result is held back, not returned at once, so that the statements before the unreadable
    // line can be applied first.
    const bool read = source.read(text, textError);
    // The lines before one that does not read are applied first: an error
    // among them is the first one in the file.
    document.filePath = path;
    document.pluginFolders = pluginFolders;
    PatchReader reader(document, path, pluginFolders);
    reader.warns_ = warns;
    // A failure here returns with what the earlier lines made still in the document, which is why
    // readFileAgain first tries the file on a separate one.
    for (const PatchLine& line : source.statements())
        if (!reader.apply(line, error)) return false;
    if (!read) {
        error = reader.lineError(textError.line, textError.reason);
        return false;
    }
    // No statement follows the last module to close its block, so its entries are handed over
    // here. This must come before keepOrigin, which records each module's content as it now
    // stands.
    reader.applyContent();
    document.leftOut.insert(reader.leftOut_.begin(), reader.leftOut_.end());
    keepOrigin(document, std::move(source));
    // The stamp joins the look taken before reading with the text that was read. If the look
    // failed, an empty stamp is kept.
    document.fileStamp = lookedAt ? stampOf(looked, text) : FileStamp();
    return true;
}

bool PatchReader::readFileAgain(PatchDocument& document, const std::string& path,
                                const std::vector<std::string>& pluginFolders, std::string& error) {
    // Its warnings are said once, as the document reads it.
    if (PatchDocument apart; !read(apart, path, pluginFolders, false, error)) return false;
    while (!document.patch.modules().empty()) document.patch.remove(*document.patch.modules().back());
    // What was recorded for the old modules goes with them, or their entries and saved content
    // would pass to new modules of the same names. Resetting subpatchClasses makes the next reader
    // create a new set instead of reusing the classes already found. The notes are cleared by
    // keepOrigin.
    document.plugins.clear();
    document.givenEntries.clear();
    document.leftOut.clear();
    document.savedContent.clear();
    document.subpatchFiles.clear();
    document.subpatchClasses.reset();
    document.origin = PatchOrigin();
    if (!readFile(document, path, pluginFolders, error)) return false;
    document.patch.start();
    return true;
}

// Unlike a file read at the top, an instance gets no origin and no stamp.
bool PatchReader::readSubpatch(PatchDocument& document, const SubpatchClass& subpatchClass,
                               SubpatchScope scope, const std::vector<std::string>& pluginFolders, bool warns,
                               std::string& error) {
    document.filePath = subpatchClass.path;
    document.pluginFolders = pluginFolders;
    PatchReader reader(document, subpatchClass.path, pluginFolders);
    reader.warns_ = warns;
    // Replaces the scope that the constructor set up, so it must happen before the first
    // statement: names, settings and class lookups all depend on it.
    reader.scope_ = std::move(scope);
    for (const PatchLine& line : subpatchClass.statements)
        if (!reader.apply(line, error)) return false;
    reader.applyContent();
    document.leftOut.insert(reader.leftOut_.begin(), reader.leftOut_.end());
    return true;
}

bool PatchReader::buildInstance(JModuleObj& module) {
    auto* instance = dynamic_cast<SubpatchObj*>(&module);
    // Other classes have nothing to build, and an instance that has its inner patch is not built
    // twice when more entries arrive at the console.
    if (!instance || instance->innerPatch()) return true;
    std::string error;
    if (instance->build(error)) return true;
    leaveOut(hostSide(module).name() + " (" + module.className() + "): " + error);
    return false;
}

bool PatchReader::findPin(JPatch& patch, const JWord& word, bool isOutput, JModuleObj*& module, int& pin,
                          std::string& reason) {
    PatchPin named;
    return readPinWord(word, named, reason) && findPinOf(patch, named, isOutput, module, pin, reason);
}

bool PatchReader::findPinInside(JPatch& patch, const PatchPin& named, bool isOutput, JModuleObj*& module,
                                int& pin, std::string& reason) {
    return findPinOf(patch, named, isOutput, module, pin, reason, true);
}

bool PatchReader::apply(const PatchLine& line, std::string& error) {
    std::string reason;
    if (!applyStatement(line.statement, line.number, reason)) {
        error = lineError(line.number, reason);
        return false;
    }
    return true;
}

bool PatchReader::applyStatement(const PatchStatement& statement, int lineNumber, std::string& reason) {
    // Entries are dealt with before endModule, because they belong to the block that every other
    // statement closes.
    if (auto* entry = std::get_if<PatchEntry>(&statement)) {
        if (skippingEntries_) return true;
        std::string warning;
        if (!applyEntry(*entry, reason, warning)) return false;
        if (!warning.empty()) warn(lineNumber, warning);
        return true;
    }
    // readLine may have ended the module already; a second call finds current_ null and changes
    // nothing. Statements from a file come straight here and rely on this one.
    endModule();
    if (auto* load = std::get_if<PatchLoad>(&statement)) return applyLoad(*load, lineNumber, reason);
    if (auto* module = std::get_if<PatchModule>(&statement)) return applyModule(*module, lineNumber, reason);
    return applyLink(std::get<PatchLink>(statement), lineNumber, reason);
}

void PatchReader::endModule() {
    applyContent();
    current_ = nullptr;
    skippingEntries_ = false;
}

std::string PatchReader::lineError(int lineNumber, const std::string& reason) const {
    // The reason may quote the line: its control bytes are shown escaped.
    return fileName_ + ":" + std::to_string(lineNumber) + ": " + escapeControlBytes(reason);
}

void PatchReader::warn(int lineNumber, const std::string& warning) const {
    if (!warns_) return;
    JLineQueue::standardError().writeLine(fileName_ + ":" + std::to_string(lineNumber) + ": " + warning);
}

bool PatchReader::applyEntry(const PatchEntry& given, std::string& reason, std::string& warning) {
    // Settings are put into a copy. The statement itself must keep its "$NAME", as the statements
    // of a subpatch's class are read again for each instance with other values.
    PatchEntry entry = given;
    if (!substituteSetting(scope_, entry, reason)) return false;
    // readPatchLine reads an entry only in the block of a module that was made.
    const bool label = isChoiceLabel(*current_, entry.key, *entry.value);
    if (!label && dynamic_cast<const JBareWord*>(entry.value.get())) {
        reason = bareWordReason(formatValue(*entry.value));
        return false;
    }
    // Only keys that the module writes by default have a kind to compare with. An unknown key gets
    // past this and is left to settingWarning, which does not stop it from being kept.
    if (JObject* defaultValue = currentDefaults_.get(entry.key);
        defaultValue && !label && !fitsDefault(*entry.value, *defaultValue)) {
        reason = "'" + entry.key + "' of " + current_->className() + " takes " +
                 kindWithArticle(kindOfSaved(*defaultValue)) + ", not " +
                 kindWithArticle(kindOfSaved(*entry.value));
        return false;
    }
    warning = settingWarning(*current_, currentDefaults_, entry.key, *entry.value);
    document_.givenEntries[hostSide(*current_).name()].put(entry.key,
                                                           std::unique_ptr<JObject>(entry.value->clone()));
    // The module itself has seen nothing yet: applyContent hands over the whole block, so the
    // order of its entries does not make it run with half of them.
    contentPending_ = true;
    return true;
}

bool PatchReader::applyLoad(const PatchLoad& load, int lineNumber, std::string& reason) {
    const std::string path = pluginPath(load.plugin, pluginFolders_);
    std::string failure;
    std::vector<std::string> warnings;
    if (path.empty()) {
        reason = "cannot load plug-in '" + load.plugin + "': no " + load.plugin + ".so in " +
                 joined(pluginFolders_);
        return false;
    }
    // A library that the outer patch or another instance loaded is no news
    // to a subpatch.
    const bool loadedAlready = scope_.insideSubpatch && isPluginLoaded(path);
    // At the top, loadPlugin is called even for a library that is already loaded, so its warnings
    // are heard there. Only inside a subpatch is the call skipped, which leaves warnings empty.
    if (!loadedAlready && !loadPlugin(path, failure, warnings)) {
        reason = "cannot load plug-in '" + load.plugin + "': " + failure;
        return false;
    }
    for (const std::string& warning : warnings) warn(lineNumber, warning);
    // A plug-in is listed once, however many load statements name it, since a save writes a load
    // line for each name in the list.
    for (const std::string& loaded : document_.plugins)
        if (loaded == load.plugin) return true;
    document_.plugins.push_back(load.plugin);
    return true;
}

std::unique_ptr<JModuleObj> PatchReader::makeModuleOf(const PatchModule& statement, int lineNumber,
                                                      bool& threw, std::string& reason) {
    const std::string name = scope_.prefix + statement.name;
    // A registered class wins over a patch file of the same name; the file is then only mentioned
    // in a warning.
    if (JObject::isRegistered(statement.className)) {
        warnOfUnusedFile(statement.className, lineNumber);
        return makeModule(name, statement.className, reason, &threw);
    }
    std::shared_ptr<const SubpatchClass> subpatch =
        scope_.classes->find(statement.className, scope_, pluginFolders_, reason);
    if (subpatch) return std::make_unique<SubpatchObj>(subpatch, scope_, pluginFolders_);
    // An empty reason means that no patch file was found for the class. A file that was found but
    // could not be used has left its own reason, which must not be overwritten.
    if (reason.empty()) reason = unknownClassReason(statement.className, pluginFolders_);
    return nullptr;
}

void PatchReader::warnOfUnusedFile(const std::string& className, int lineNumber) {
    // The insert fails for a class seen before, so this reader looks for its file on disk only
    // once, however many modules use the class.
    if (!classesLookedFor_.insert(className).second) return;
    const std::string file = subpatchFile(className, subpatchFolders(scope_.chain.back(), pluginFolders_));
    if (file.empty()) return;
    const std::string holder = classHolder(className);
    warn(lineNumber, file + " is not used as a class: '" + className + "' is " +
                         (holder.empty() ? "the host's own class" : "a class of " + holder));
}

bool PatchReader::applyModule(const PatchModule& statement, int lineNumber, std::string& reason) {
    if (statement.name.find('/') != std::string::npos)
        warn(lineNumber,
             "the module name '" + statement.name +
                 "' holds a '/', which names the modules inside a subpatch: give it a name without '/'");
    const std::string name = scope_.prefix + statement.name;
    bool threw = false;
    std::unique_ptr<JModuleObj> made = makeModuleOf(statement, lineNumber, threw, reason);
    // A class that threw costs only its module, and the reading goes on with true. A class that is
    // unknown, or a name that the patch refuses, falls through to the null check below and is an
    // error.
    if (threw) {
        warn(lineNumber, reason + "; the module is left out");
        // Kept with the scope's prefix, the form in which applyLink asks for it.
        leftOut_.insert(name);
        skippingEntries_ = true;
        return true;
    }
    JModuleObj* module = made ? document_.patch.add(name, std::move(made), reason) : nullptr;
    if (!module) return false;
    if (statement.place) {
        module->x = statement.place->x;
        module->y = statement.place->y;
        module->width = statement.place->width;
        module->height = statement.place->height;
    }
    // Set before the defaults are written, because leaveOut works on current_ and currentLine_ and
    // would otherwise act on the wrong module.
    current_ = module;
    currentLine_ = lineNumber;
    contentPending_ = false;
    // Taken while the module is still untouched by the file, so that these are its class's
    // defaults. They serve both as the base of its content and as the kinds its entries are
    // checked against.
    JOutputStream defaults;
    std::string fault;
    if (!writeModuleContent(*module, defaults, fault)) {
        leaveOut(fault);
        return true;
    }
    currentDefaults_ = JDictionary();
    currentDefaults_.putAll(defaults);
    // Starts empty even when the name was used before: entries of an earlier module of that name
    // must not reach this one.
    document_.givenEntries[hostSide(*module).name()] = JDictionary();
    return true;
}

bool PatchReader::applyLink(const PatchLink& link, int lineNumber, std::string& reason) {
    // Within an instance whose prefix is "f1/", a link from osc.out is looked up as module
    // "f1/osc" with pin "out".
    const PatchPin source{scope_.prefix + link.from.module, link.from.pin};
    const PatchPin target{scope_.prefix + link.to.module, link.to.pin};
    // Asked before the pins are looked up: a module left out is no longer in the patch, and the
    // lookup would turn its links into errors that stop the whole file.
    for (const std::string& end : {source.module, target.module})
        if (leftOut_.count(end)) {
            warn(lineNumber, "the link is left out: module '" + end + "' was left out");
            return true;
        }
    JModuleObj* from = nullptr;
    JModuleObj* to = nullptr;
    int output = -1, input = -1;
    JPatch& patch = document_.patch;
    // The first step that fails ends the chain, so reason tells of the source before the target,
    // and link is called only with two modules and pins that were found.
    return findPinOf(patch, source, true, from, output, reason) &&
           findPinOf(patch, target, false, to, input, reason) &&
           patch.link(*from, output, *to, input, reason);
}

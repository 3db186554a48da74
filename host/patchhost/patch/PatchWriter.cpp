#include "patch/PatchWriter.h"

#include <sys/stat.h>

#include <algorithm>
#include <deque>
#include <map>
#include <set>
#include <tuple>

#include "fundor/PatchFormat.h"
#include "hostside/GuardedCalls.h"
#include "hostside/JModuleHostSide.h"
#include "hostside/JPinNames.h"
#include "patch/TextFile.h"

namespace {

PatchPin pinOf(JModuleObj& module, int pin, bool isOutput) {
    return PatchPin{hostSide(module).name(), pinTag(module, pin, isOutput)};
}

// A module in full: its statement with its place, then its whole content.
bool moduleText(PatchDocument& document, JModuleObj& module, std::string& text, std::string& error) {
    JOutputStream content;
    if (!moduleContent(document, module, content, error)) return false;
    text = moduleLine(hostSide(module).name(), module.className(), placeOf(module));
    for (const auto& [key, value] : content.entries()) text += entryLine(key, value);
    return true;
}

std::string linkText(const JLinkObj& link) {
    return linkLine(pinOf(*link.from, link.output, true), pinOf(*link.to, link.input, false));
}

// A link by the names of the modules it joins and their pin numbers.
using LinkEnds = std::tuple<std::string, int, std::string, int>;

LinkEnds endsOf(const JLinkObj& link) {
    return {hostSide(*link.from).name(), link.output, hostSide(*link.to).name(), link.input};
}

// The origin's text with what changed since it was read rewritten: every
// rewrite goes into one PatchRewrite, each at its place in the file.
class InPlaceText {
public:
    explicit InPlaceText(PatchDocument& document)
        : document_(document),
          source_(document.origin.source),
          rewrite_(source_),
          namesNow_(namesNow(document.origin)) {
        for (const auto& [name, read] : document.origin.notes) noteLines_.insert(read.line);
    }

    bool write(std::string& text, std::string& error) {
        const size_t loadsEnd = newLoadsPlace();
        const size_t modulesEnd = std::max(newModulesPlace(), loadsEnd);
        const size_t linksEnd = std::max(newLinksPlace(), modulesEnd);
        addLoads(loadsEnd);
        if (!rewriteModules(error) || !addModules(modulesEnd, error)) return false;
        rewriteLinks(linksEnd);
        rewriteNotes();
        text = rewrite_.text();
        return true;
    }

private:
    template <typename Statement>
    bool holds(size_t line) const {
        const auto& statement = source_.lines()[line].statement;
        return statement && std::holds_alternative<Statement>(*statement);
    }

    // After the last line that holds the statement, or npos.
    template <typename Statement>
    size_t afterLast() const {
        for (size_t n = source_.lines().size(); n-- > 0;)
            if (holds<Statement>(n)) return n + 1;
        return std::string::npos;
    }

    // After the last load, or before the first statement.
    size_t newLoadsPlace() const {
        const size_t after = afterLast<PatchLoad>();
        if (after != std::string::npos) return after;
        for (size_t n = 0; n < source_.lines().size(); ++n)
            if (source_.lines()[n].statement) return n;
        return source_.lines().size();
    }

    // After the last module's entries, or before the first link.
    size_t newModulesPlace() const {
        const size_t after = afterLast<PatchModule>();
        if (after != std::string::npos) return source_.blockEnd(after - 1) + 1;
        for (size_t n = 0; n < source_.lines().size(); ++n)
            if (holds<PatchLink>(n)) return n;
        return source_.lines().size();
    }

    size_t newLinksPlace() const {
        const size_t after = afterLast<PatchLink>();
        return after != std::string::npos ? after : source_.lines().size();
    }

    void addLoads(size_t place) {
        std::set<std::string> written;
        for (const PatchSourceLine& line : source_.lines())
            if (line.statement && std::holds_alternative<PatchLoad>(*line.statement))
                written.insert(std::get<PatchLoad>(*line.statement).plugin);
        for (const std::string& plugin : document_.plugins)
            if (!written.count(plugin)) rewrite_.insertBefore(place, loadLine(plugin));
    }

    // The name now of the file's module; empty when no module has it.
    std::string nameNow(const std::string& fileName) const {
        const auto now = namesNow_.find(fileName);
        return now == namesNow_.end() ? std::string() : now->second;
    }

    // The modules of the file: kept with their changes, or taken out.
    bool rewriteModules(std::string& error) {
        for (const auto& [fileName, read] : document_.origin.modules) {
            const std::string name = nameNow(fileName);
            JModuleObj* module = name.empty() ? nullptr : document_.patch.find(name);
            const size_t end = source_.blockEnd(read.line);
            if (!module || read.className != module->className()) {
                for (size_t n = source_.commentsAbove(read.line); n <= end; ++n) removeUnlessNote(n);
                continue;
            }
            kept_.insert(name);
            if (name != fileName) rewrite_.renameModule(read.line, fileName, name);
            if (!(placeOf(*module) == read.place)) rewrite_.setPlace(read.line, placeOf(*module));
            if (!rewriteContent(*module, read, end, error)) return false;
        }
        return true;
    }

    bool rewriteContent(JModuleObj& module, const ReadModule& read, size_t end, std::string& error) {
        JOutputStream content;
        if (!moduleContent(document_, module, content, error)) return false;
        std::string added;
        const std::map<std::string, size_t> entryLines = entryLinesOf(read.line, end);
        for (const auto& [key, value] : lastOfEachKey(content)) {
            const auto was = read.content.find(key);
            if (was != read.content.end() && was->second == value) continue;
            const auto line = entryLines.find(key);
            if (line != entryLines.end())
                rewrite_.setValue(line->second, value);
            else
                added += entryIndent(read.line, end) + key + " " + value + "\n";
        }
        // Under the last entry, above the module's notes.
        if (!added.empty()) rewrite_.insertBefore(lastEntryOf(read.line, end) + 1, added);
        return true;
    }

    // The last entry line of the block, or the module's own line.
    size_t lastEntryOf(size_t moduleLine, size_t end) const {
        for (size_t n = end; n > moduleLine; --n)
            if (holds<PatchEntry>(n)) return n;
        return moduleLine;
    }

    static std::vector<std::pair<std::string, std::string>> lastOfEachKey(const JOutputStream& content) {
        std::vector<std::pair<std::string, std::string>> entries;
        std::map<std::string, size_t> placeOfKey;
        for (const auto& entry : content.entries()) {
            const auto [same, isNew] = placeOfKey.emplace(entry.first, entries.size());
            if (isNew)
                entries.push_back(entry);
            else
                entries[same->second].second = entry.second;
        }
        return entries;
    }

    // By key, the last entry line of the key in the block, which is the one read.
    std::map<std::string, size_t> entryLinesOf(size_t moduleLine, size_t end) const {
        std::map<std::string, size_t> lines;
        for (size_t n = moduleLine + 1; n <= end; ++n)
            if (holds<PatchEntry>(n)) lines[std::get<PatchEntry>(*source_.lines()[n].statement).key] = n;
        return lines;
    }

    // The indent of the block's first entry, for an entry added to it.
    std::string entryIndent(size_t moduleLine, size_t end) const {
        for (size_t n = moduleLine + 1; n <= end; ++n)
            if (holds<PatchEntry>(n)) {
                const std::string& text = source_.lines()[n].text;
                return text.substr(0, text.find_first_not_of(" \t"));
            }
        return "  ";
    }

    bool addModules(size_t place, std::string& error) {
        std::string added;
        for (JModuleObj* module : document_.patch.modules()) {
            if (kept_.count(hostSide(*module).name())) continue;
            std::string text;
            if (!moduleText(document_, *module, text, error)) return false;
            added += text;
        }
        if (!added.empty()) rewrite_.insertBefore(place, added);
        return true;
    }

    // The links of the file that still are, between modules the file still
    // holds, stay on their lines; the others go, and new ones are added.
    void rewriteLinks(size_t place) {
        const auto& links = document_.patch.links();
        std::vector<bool> written(links.size(), false);
        // The links not written yet, by their ends, first in patch order.
        std::map<LinkEnds, std::deque<size_t>> unwritten;
        for (size_t n = 0; n < links.size(); ++n) unwritten[endsOf(*links[n])].push_back(n);
        for (const ReadLink& read : document_.origin.links) {
            const std::string from = nameNow(read.from), to = nameNow(read.to);
            auto same = unwritten.find({from, read.output, to, read.input});
            const bool stays =
                kept_.count(from) && kept_.count(to) && same != unwritten.end() && !same->second.empty();
            if (!stays) {
                for (size_t n = source_.commentsAbove(read.line); n <= read.line; ++n) removeUnlessNote(n);
                continue;
            }
            if (from != read.from) rewrite_.renameModule(read.line, read.from, from);
            if (to != read.to) rewrite_.renameModule(read.line, read.to, to);
            written[same->second.front()] = true;
            same->second.pop_front();
        }
        std::string added;
        for (size_t n = 0; n < links.size(); ++n)
            if (!written[n]) added += linkText(*links[n]);
        if (!added.empty()) rewrite_.insertBefore(place, added);
    }

    // A note's line is the note's: a module or link that goes takes the
    // comments above it, but not a note among them.
    void removeUnlessNote(size_t line) {
        if (!noteLines_.count(line)) rewrite_.remove(line);
    }

    // The notes of the file stay on their lines, rewritten when changed;
    // those gone take their lines, and new ones go at the end.
    void rewriteNotes() {
        std::set<std::string> ofTheFile;
        for (const auto& [name, read] : document_.origin.notes) {
            const NamedNote* now = findNote(document_.notes, name);
            if (now && now->note == read.note) {
                ofTheFile.insert(name);
                continue;
            }
            rewrite_.remove(read.line);
            if (!now) continue;
            ofTheFile.insert(name);
            rewrite_.insertBefore(read.line, noteLine(now->note));
        }
        for (const NamedNote& note : document_.notes)
            if (!ofTheFile.count(note.name))
                rewrite_.insertBefore(source_.lines().size(), noteLine(note.note));
    }

    PatchDocument& document_;
    const PatchSource& source_;
    PatchRewrite rewrite_;
    // By the file's name of each of its modules, its name now.
    const std::map<std::string, std::string> namesNow_;
    // The modules of the file that the document still holds, by their names now.
    std::set<std::string> kept_;
    std::set<size_t> noteLines_;
};

}  // namespace

PatchPlace placeOf(const JModuleObj& module) {
    return PatchPlace{module.x, module.y, module.width, module.height};
}

bool moduleContent(PatchDocument& document, JModuleObj& module, JOutputStream& content, std::string& error) {
    const auto saved = document.savedContent.find(hostSide(module).name());
    if (saved == document.savedContent.end()) return liveContent(document, module, content, error);
    content = saved->second;
    return true;
}

std::map<std::string, std::string> unsavedLiveValues(PatchDocument& document, JModuleObj& module) {
    JOutputStream saved, live;
    std::string ignored;
    std::map<std::string, std::string> differing, liveByKey;
    if (!moduleContent(document, module, saved, ignored) || !liveContent(document, module, live, ignored))
        return differing;
    for (const auto& [key, value] : live.entries()) liveByKey[key] = value;
    for (const auto& [key, value] : saved.entries())
        if (liveByKey.count(key) && liveByKey[key] != value) differing[key] = value;
    return differing;
}

bool liveContent(PatchDocument& document, JModuleObj& module, JOutputStream& content, std::string& error) {
    std::string fault;
    if (!writeModuleContent(module, content, fault)) {
        error = "module '" + hostSide(module).name() + "' cannot be saved: " + fault;
        return false;
    }
    const JDictionary& given = document.givenEntries[hostSide(module).name()];
    for (const std::string& key : given.keys())
        if (!content.has(key)) content.put(key, formatValue(*given.get(key)));
    // Checked after the kept entries too: none may be dropped without a word.
    if (!content.refusals().empty()) {
        error = "module '" + hostSide(module).name() + "' cannot be saved: " + content.refusals().front();
        return false;
    }
    return true;
}

bool patchText(PatchDocument& document, std::string& text, std::string& error) {
    return InPlaceText(document).write(text, error);
}

bool canonicalPatchText(PatchDocument& document, std::string& text, std::string& error) {
    text.clear();
    if (!document.leftOut.empty()) {
        error = "module '" + *document.leftOut.begin() +
                "' was left out when the patch was read, and saving would lose it";
        return false;
    }
    for (const std::string& plugin : document.plugins) text += loadLine(plugin);
    for (JModuleObj* module : document.patch.modules()) {
        std::string moduleLines;
        if (!moduleText(document, *module, moduleLines, error)) return false;
        text += moduleLines;
    }
    for (const auto& link : document.patch.links()) text += linkText(*link);
    for (const NamedNote& note : document.notes) text += noteLine(note.note);
    return true;
}

namespace {

bool savedText(PatchDocument& document, const std::string& path, std::string& text, std::string& error) {
    if (patchText(document, text, error)) return true;
    error = path + ": not saved: " + error;
    return false;
}

}  // namespace

bool writePatchFile(PatchDocument& document, const std::string& path, std::string& error) {
    std::string text;
    return savedText(document, path, text, error) && writeTextFile(path, text, error);
}

OwnFileSave saveOwnFile(PatchDocument& document, const std::string& path, bool overwrite,
                        std::string& error) {
    FileStamp now;
    if (changedSince(path, document.fileStamp, now) && !overwrite) {
        error = changedOnDiskReason(path);
        return OwnFileSave::changedOnDisk;
    }
    std::string text;
    if (!savedText(document, path, text, error) || !writeTextFile(path, text, error))
        return OwnFileSave::failed;
    struct stat written;
    document.fileStamp = ::stat(path.c_str(), &written) == 0 ? stampOf(written, text) : FileStamp();
    return OwnFileSave::saved;
}

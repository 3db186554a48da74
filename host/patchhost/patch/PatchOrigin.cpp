/*
 * Ties a document to the text it was read from, so that a save can tell which lines still hold.
 * keepOrigin walks the source's lines once and records, by line index, what each module, link and
 * note was at that moment. Later renames and removals leave those records alone: they only change
 * the small map from current names to the file's names, which namesNow turns round for the writer.
 * Each change to that map hands back the earlier entries, and restoreRenamed swaps them in again
 * for undo and redo.
 */
#include "patch/PatchOrigin.h"

#include "patch/PatchDocument.h"
#include "patch/PatchWriter.h"

namespace {

// Gives -1 when the module is not in the patch. Links are kept by pin number, the form in which
// the writer compares them with the patch's links.
int pinOf(JPatch& patch, const PatchPin& pin, bool isOutput) {
    JModuleObj* module = patch.find(pin.module);
    if (!module) return -1;
    return isOutput ? JPatch::findOutput(*module, pin.pin) : JPatch::findInput(*module, pin.pin);
}

// The file's name of the module of the name, whether the file has one or not.
std::string fileNameOf(const PatchOrigin& origin, const std::string& name) {
    const auto renamed = origin.renamed.find(name);
    return renamed == origin.renamed.end() ? name : renamed->second;
}

// No value and a value equal to the name both erase the entry, so the map holds only names that
// differ from the file's. An empty text is stored as such: it marks a name that no module of the
// file has any more.
void setFileName(PatchOrigin& origin, const std::string& name, const std::optional<std::string>& fileName) {
    if (!fileName || *fileName == name)
        origin.renamed.erase(name);
    else
        origin.renamed[name] = *fileName;
}

RenamedNames renamedOf(const PatchOrigin& origin, const RenamedNames& names) {
    RenamedNames now;
    for (const auto& [name, unused] : names) {
        const auto renamed = origin.renamed.find(name);
        now[name] = renamed == origin.renamed.end() ? std::nullopt : std::optional(renamed->second);
    }
    return now;
}

}  // namespace

void keepOrigin(PatchDocument& document, PatchSource source) {
    PatchOrigin origin;
    const std::vector<PatchSourceLine>& lines = source.lines();
    document.notes.clear();
    for (size_t n = 0; n < lines.size(); ++n) {
        if (PatchNote note; !lines[n].statement && readNoteLine(lines[n].text, note)) {
            const std::string name = "note" + std::to_string(document.notes.size() + 1);
            // The document takes a copy here, because the next line moves the note into the
            // origin. The two start equal, and a later difference means the note was edited.
            document.notes.push_back({name, note});
            origin.notes[name] = {n, std::move(note)};
        }
        if (!lines[n].statement) continue;
        if (auto* statement = std::get_if<PatchModule>(&*lines[n].statement)) {
            JModuleObj* module = document.patch.find(statement->name);
            if (!module) continue;
            ReadModule read{module->className(), n, placeOf(*module), {}};
            JOutputStream content;
            std::string refused;
            // A content that cannot be saved fails the save itself.
            liveContent(document, *module, content, refused);
            // Copied by key before the content itself is moved into savedContent; a key that comes
            // twice keeps its last value.
            for (const auto& [key, value] : content.entries()) read.content[key] = value;
            origin.modules[statement->name] = std::move(read);
            document.savedContent[statement->name] = std::move(content);
        } else if (auto* link = std::get_if<PatchLink>(&*lines[n].statement)) {
            // A link to a module that was left out was not made either: its
            // line stays as it was written, as do the module's.
            if (!document.patch.find(link->from.module) || !document.patch.find(link->to.module)) continue;
            origin.links.push_back({n, link->from.module, pinOf(document.patch, link->from, true),
                                    link->to.module, pinOf(document.patch, link->to, false)});
        }
    }
    origin.source = std::move(source);
    document.origin = std::move(origin);
}

std::map<std::string, std::string> namesNow(const PatchOrigin& origin) {
    // With modules a and b in the file and a renamed to c, renamed holds c as "a" and a as "". The
    // first loop then gives b its own name, and the second gives a the name c; the "" matches no
    // module and adds nothing.
    std::map<std::string, std::string> now;
    for (const auto& [name, read] : origin.modules)
        if (!origin.renamed.count(name)) now[name] = name;
    for (const auto& [name, fileName] : origin.renamed)
        if (origin.modules.count(fileName)) now[fileName] = name;
    return now;
}

// The old state is read before either name changes. newName must take its file name before the old
// name is blanked, or it would inherit the blank and the module would lose its lines.
RenamedNames keepRename(PatchOrigin& origin, const std::string& name, const std::string& newName) {
    RenamedNames before = renamedOf(origin, {{name, std::nullopt}, {newName, std::nullopt}});
    setFileName(origin, newName, fileNameOf(origin, name));
    setFileName(origin, name, std::string());
    return before;
}

RenamedNames keepRemoval(PatchOrigin& origin, const std::string& name) {
    RenamedNames before = renamedOf(origin, {{name, std::nullopt}});
    setFileName(origin, name, std::string());
    return before;
}

RenamedNames restoreRenamed(PatchOrigin& origin, const RenamedNames& names) {
    RenamedNames before = renamedOf(origin, names);
    for (const auto& [name, fileName] : names) setFileName(origin, name, fileName);
    return before;
}

/*
 * Reads a patch file as a class that other patches can use as a module, and finds such files by
 * class name. Text passes through takeSettings, which collects the leading setting lines and
 * blanks them, then through PatchSource, and takePins derives the inputs and outputs from the
 * statements. The class keeps the blanked text, and withSettingLines puts the setting lines back.
 * For lookup, subpatchFolders gives the search order and subpatchFile takes the first match.
 */
#include "patch/SubpatchClass.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "fundor/JPersistence.h"
#include "fundor/JString.h"
#include "fundor/PatchFormat.h"
#include "fundor/PatchSource.h"
#include "patch/SubpatchPins.h"

namespace {

constexpr const char* settingForm =
    "a setting of a patch file is 'setting NAME DEFAULT', its default a number or a text in double quotes";

// "lib/amp.patch" gives "lib", "/amp.patch" gives "/" rather than an empty text, and a bare
// "amp.patch" gives ".".
std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}

bool isBlankOrComment(std::string_view line) {
    const size_t first = line.find_first_not_of(" \t\r");
    return first == std::string_view::npos || line[first] == '#';
}

// A line "setting NAME DEFAULT" read into the class; reason says what is
// wrong with one that begins so and does not read.
bool readSetting(std::string_view line, SubpatchClass& made, std::string& reason) {
    std::vector<JWord> words;
    if (!splitWords(line, words, reason)) return false;
    // The name must be a bare key; only the default may be quoted.
    if (words.size() != 3 || words[1].quoted || !isBareKey(words[1].text)) {
        reason = settingForm;
        return false;
    }
    std::unique_ptr<JObject> value = parseValue(words[2], reason);
    if (!value) return false;
    // Duplicates are refused, so a name stands for one default.
    for (const SubpatchSetting& setting : made.settings)
        if (setting.name == words[1].text) {
            reason = "the setting '" + setting.name + "' is declared twice";
            return false;
        }
    made.settings.push_back({words[1].text, std::shared_ptr<const JObject>(std::move(value))});
    return true;
}

// The blank after the word is required, so "settings 1" does not count, nor does an indented line.
bool startsWithSetting(std::string_view line) {
    return line.substr(0, 8) == "setting " || line.substr(0, 8) == "setting\t";
}

// Reads the settings at the top of the text and blanks their lines, so that
// the rest reads as any patch does, each line keeping its number.
bool takeSettings(std::string& text, SubpatchClass& made, std::string& error) {
    // A byte order mark is stepped over, or the first line would not be seen to start with
    // "setting".
    size_t begin = text.compare(0, byteOrderMark.size(), byteOrderMark) == 0 ? byteOrderMark.size() : 0;
    for (int number = 1; begin < text.size(); ++number) {
        size_t end = text.find('\n', begin);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + begin, end - begin);
        // The carriage return stays out of the line, so blanking leaves it in the text.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (startsWithSetting(line)) {
            std::string reason;
            if (!readSetting(line, made, reason)) {
                error = made.path + ":" + std::to_string(number) + ": " + reason;
                return false;
            }
            // Copied before the overwriting below, because line is a view into text.
            made.settingLines.emplace_back(line);
            // A comment of the same length in its place.
            text[begin] = '#';
            // "setting gain 5" becomes '#' and 13 spaces. The text keeps its length, so end and
            // the line numbers in later errors still hold.
            std::fill(text.begin() + begin + 1, text.begin() + begin + line.size(), ' ');
        } else if (!isBlankOrComment(line)) {
            // The first real statement ends the settings; a setting line further down is left for
            // the patch reader.
            return true;
        }
        begin = end + 1;
    }
    return true;
}

// The choice of "kind" that the entry gives, as the Inlet reads it.
int kindChoice(const JObject& value) {
    // A number is passed on unchecked. A word that subpatchPinKinds does not list gives 0, the
    // choice a pin also has when no "kind" is written.
    if (auto* number = dynamic_cast<const JInteger*>(&value)) return number->value;
    std::string word;
    if (auto* bare = dynamic_cast<const JBareWord*>(&value)) word = bare->text();
    if (auto* text = dynamic_cast<const JString*>(&value)) word = text->str();
    auto found = std::find(subpatchPinKinds.begin(), subpatchPinKinds.end(), word);
    return found == subpatchPinKinds.end() ? 0 : int(found - subpatchPinKinds.begin());
}

// A pin with its horizontal place, which is needed only until the pins are sorted.
struct PlacedPin {
    SubpatchPin pin;
    double x;
};

void takePins(SubpatchClass& made) {
    std::vector<PlacedPin> inputs, outputs;
    // The list that the current module's pin went into, or null when the entries being read do not
    // belong to an Inlet or Outlet.
    std::vector<PlacedPin>* side = nullptr;
    for (const PatchLine& line : made.statements) {
        if (auto* module = std::get_if<PatchModule>(&line.statement)) {
            side = module->className == "Inlet"    ? &inputs
                   : module->className == "Outlet" ? &outputs
                                                   : nullptr;
            // Every pin starts with kind 0, and one without a place counts as x 0.
            if (side)
                side->push_back({{module->name, subpatchPinKind(0)}, module->place ? module->place->x : 0});
        } else if (auto* entry = std::get_if<PatchEntry>(&line.statement)) {
            // side is set only together with a push, so back() exists. A later "kind" entry of the
            // same module replaces an earlier one.
            if (side && entry->key == "kind")
                side->back().pin.kind = subpatchPinKind(kindChoice(*entry->value));
        } else {
            side = nullptr;
        }
    }
    for (auto [placed, pins] : {std::pair{&inputs, &made.inputs}, std::pair{&outputs, &made.outputs}}) {
        // Pins are numbered from left to right, not in file order: Inlets at x 200 and 40 come out
        // with the second one first. The stable sort keeps file order for equal x, so the
        // numbering does not vary between reads.
        std::stable_sort(placed->begin(), placed->end(),
                         [](const PlacedPin& a, const PlacedPin& b) { return a.x < b.x; });
        for (const PlacedPin& pin : *placed) pins->push_back(pin.pin);
    }
}

}  // namespace

// Reads the whole file into memory and leaves the parsing to readSubpatchText; made is untouched
// when the file cannot be read.
bool readSubpatchClass(const std::string& name, const std::string& path, SubpatchClass& made,
                       std::string& error) {
    std::ifstream file(path, std::ios::binary);
    std::string text;
    if (file) text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    if (!file || file.bad()) {
        error = path + ": cannot read the patch: " + std::strerror(errno);
        return false;
    }
    return readSubpatchText(name, path, std::move(text), made, error);
}

// made should be new: settings and pins are appended, so a second read into it would report its
// settings as declared twice. After a failure it may be partly filled. text is taken by value
// because its setting lines are blanked in place.
bool readSubpatchText(const std::string& name, const std::string& path, std::string text, SubpatchClass& made,
                      std::string& error) {
    made.name = name;
    made.path = path;
    // Must come before the read, so that PatchSource meets comments where the settings stood.
    if (!takeSettings(text, made, error)) return false;
    PatchSource source;
    PatchTextError textError;
    if (!source.read(text, textError)) {
        error = path + ":" + std::to_string(textError.line) + ": " + textError.reason;
        return false;
    }
    made.statements = source.statements();
    // This is the blanked text; the original setting lines live on in settingLines.
    made.text = std::move(text);
    takePins(made);
    return true;
}

// Undoes the blanking of takeSettings in a text that still has the placeholder comments. A setting
// whose placeholder is not found is left out, and the next is looked for from the same position.
std::string withSettingLines(const SubpatchClass& subpatchClass, std::string text) {
    size_t from = 0;
    for (const std::string& line : subpatchClass.settingLines) {
        // Rebuilt from the length alone; the size is at least 8, as a kept line begins with
        // "setting" and a blank.
        const std::string blanked = "#" + std::string(line.size() - 1, ' ');
        for (size_t at = text.find(blanked, from); at != std::string::npos; at = text.find(blanked, at + 1)) {
            const size_t end = at + blanked.size();
            // The first line may begin right after a byte order mark instead of at 0.
            const bool lineStart = at == 0 || text[at - 1] == '\n' ||
                                   (at == byteOrderMark.size() && text.compare(0, at, byteOrderMark) == 0);
            // The end is checked because a short placeholder is also the beginning of a longer
            // one: 11 characters would match inside a line blanked to 14.
            const bool wholeLine =
                lineStart && (end == text.size() || text[end] == '\n' || text[end] == '\r');
            if (!wholeLine) continue;
            text.replace(at, blanked.size(), line);
            // Searching on from here keeps the order of settings of equal length, such as "setting
            // a 1" and "setting b 2", whose placeholders are identical.
            from = at + line.size();
            break;
        }
    }
    return text;
}

// The name becomes part of a file name, so it must not lead into another folder or end early at a
// null character. The length 2 is given because the null would otherwise cut the list of
// characters short.
bool isSubpatchClassName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string("/\0", 2)) == std::string::npos;
}

// Earlier folders win in subpatchFile: first the folder of the using file, then the plug-in
// folders, then those of PATCHHOST_PATCH_PATH, separated by colons.
std::vector<std::string> subpatchFolders(const std::string& usingFile,
                                         const std::vector<std::string>& pluginFolders) {
    std::vector<std::string> folders;
    if (!usingFile.empty()) folders.push_back(folderOf(usingFile));
    folders.insert(folders.end(), pluginFolders.begin(), pluginFolders.end());
    if (const char* searchPath = std::getenv("PATCHHOST_PATCH_PATH")) {
        std::string_view rest(searchPath);
        while (!rest.empty()) {
            // Without a further colon the entry runs to the end. Empty entries are dropped, so
            // "a::b" gives a and b.
            const size_t colon = std::min(rest.find(':'), rest.size());
            if (colon > 0) folders.emplace_back(rest.substr(0, colon));
            // Capped, because removing more than the view holds is undefined.
            rest.remove_prefix(std::min(colon + 1, rest.size()));
        }
    }
    return folders;
}

std::string subpatchFile(const std::string& className, const std::vector<std::string>& folders) {
    if (!isSubpatchClassName(className)) return std::string();
    for (const std::string& folder : folders) {
        const bool slashed = !folder.empty() && folder.back() == '/';
        // The current folder adds no prefix, so "amp" gives "amp.patch" there and "lib/amp.patch"
        // in "lib".
        const std::string path = (folder == "." ? ""
                                  : slashed     ? folder
                                                : folder + "/") +
                                 className + ".patch";
        struct stat found {};
        // stat follows links, so a link to a regular file counts, while a folder of that name is
        // passed over.
        if (::stat(path.c_str(), &found) == 0 && S_ISREG(found.st_mode)) return path;
    }
    return std::string();
}

// The set sorts the names and keeps one of each, even when several folders hold the same class.
std::vector<std::string> subpatchClassNames(const std::vector<std::string>& folders) {
    std::set<std::string> names;
    for (const std::string& folder : folders) {
        std::error_code failed;
        for (const auto& entry : std::filesystem::directory_iterator(folder, failed)) {
            const std::filesystem::path& path = entry.path();
            // A file named just ".patch" has no extension by the library's rules and is left out;
            // "a.b.patch" gives "a.b".
            if (path.extension() == ".patch" && entry.is_regular_file(failed) &&
                isSubpatchClassName(path.stem().string()))
                names.insert(path.stem().string());
        }
    }
    return {names.begin(), names.end()};
}

// Resolves links and dots so that different spellings of one file can compare equal. The weak form
// also accepts a path whose last parts do not exist yet; on an error the path comes back as given.
std::string canonicalPatchPath(const std::string& path) {
    std::error_code failed;
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(path, failed);
    return failed ? path : canonical.string();
}

/*
 * Runs what is typed at the console, a line at a time. runLine looks up the first word in the
 * statements table and calls its method; any other line goes to reader_ as a line of a patch file.
 * prop, unlink, remove and move make their changes through history_.perform, history_ is told of
 * the reader's changes afterwards, and send goes straight to the module. A method that fails
 * returns false with a reason, which runLine prints with the line's number, and the run goes on
 * until quit_ is set.
 */
#include "console/Console.h"

#include <algorithm>
#include <filesystem>

#include "console/Watch.h"
#include "drawing/SvgDrawing.h"
#include "fundor/JLineQueue.h"
#include "hostside/GuardedCalls.h"
#include "hostside/JModuleHostSide.h"
#include "hostside/JPinNames.h"
#include "patch/PatchWriter.h"
#include "patch/PropertyWords.h"
#include "tarnel/JValue.h"

namespace {

// Takes the place of a file's name, for the reader and in the messages: an error in the third line
// begins "console:3: ".
const char* const consoleName = "console";

const char* const helpLines[] = {
    "send MODULE.INPUT VALUE   deliver a value into an input, parsed by the input's kind",
    "get MODULE.OUTPUT         print the output's value",
    "props MODULE              list the module's properties",
    "prop MODULE NAME VALUE    change a property, within its range",
    "unlink FROM.OUT TO.IN     remove a link",
    "remove MODULE             remove a module and its links",
    "move MODULE X Y           move a module on the canvas",
    "watch NAME                print the module's broadcasts from now on",
    "save FILE, draw FILE      write the patch, or its SVG picture (save! FILE: over another's change)",
    "help                      this list",
    "quit                      end the run (so does the end of input)",
    "load, module (with indented settings), link: as in a patch file",
};

// A label that is not a JString gives an empty text, so its choice is still listed by its number.
std::string labelOf(JObject& label) {
    auto* text = dynamic_cast<JString*>(&label);
    return text ? text->str() : std::string();
}

// The comment of a property's line: its range or choices, after its label
// when it has one of its own ("smoothing factor: 0.0 to 1.0").
std::string propertyComment(JObject& object, const std::string& range) {
    auto& property = static_cast<JProperty&>(object);
    const JString label = property.getLabel();
    return "  # " + (label == property.getName() ? range : label.str() + ": " + range);
}

// Writes a property as a patch file's setting with a comment behind it: a port of 8080 within 1 to
// 65535 gives "port 8080  # 1 to 65535". An object of none of these four kinds gives an empty
// line.
std::string propertyLine(JObject& object) {
    if (auto* number = dynamic_cast<JIntegerProperty*>(&object))
        return number->getName().str() + " " + std::to_string(number->value) +
               propertyComment(object,
                               std::to_string(number->minimum) + " to " + std::to_string(number->maximum));
    if (auto* real = dynamic_cast<JRealProperty*>(&object)) {
        return real->getName().str() + " " + patchReal(real->value) +
               propertyComment(object, isAnyReal(real->minimum, real->maximum)
                                           ? "any real"
                                           : patchReal(real->minimum) + " to " + patchReal(real->maximum));
    }
    if (auto* choice = dynamic_cast<JIntegerListProperty*>(&object)) {
        std::string labels;
        // Each choice is shown with the number that stands for it, since the value is set by
        // number: "0 off, 1 on".
        for (int n = 0; n < choice->labels.size(); ++n)
            labels += (n ? ", " : "") + std::to_string(n) + " " + labelOf(choice->labels[n]);
        return choice->getName().str() + " " + std::to_string(choice->value) +
               propertyComment(object, labels);
    }
    if (auto* text = dynamic_cast<JStringProperty*>(&object)) {
        const std::string line = text->getName().str() + " " + quoteText(text->value.str());
        // A text has no range, so its comment is the label alone, and is left out when the label
        // only repeats the name.
        return text->getLabel() == text->getName() ? line : line + "  # " + text->getLabel().str();
    }
    return std::string();
}

// What a refused value of a setting may still do: the property sheet keeps
// an integer within its range, but a patch file's entry is taken as written.
std::string beyondTheSheet(JModuleObj& module, const std::string& name, const JWord& word) {
    JValue value;
    JOutputStream settings;
    std::string fault;
    // The module writes its settings as for a patch file, which shows whether this name is saved
    // there at all. If it cannot write them, there is no note.
    if (!writeModuleContent(module, settings, fault)) return std::string();
    const auto& entries = settings.entries();
    const bool saved =
        std::any_of(entries.begin(), entries.end(), [&](const auto& e) { return e.first == name; });
    // Only a whole number gets the note; this check also makes std::get<int> below valid.
    if (!valueOfWord(word, JIntegerData::id, value) || !saved) return std::string();
    // A declared setting's range holds for a patch file too, unless it is wider there.
    for (const JSetting& setting : module.declaredSettings())
        if (setting.name() == name && !setting.savedValueWarning(JInteger(std::get<int>(value))).empty())
            return std::string();
    // Begins with a colon because prop appends it to the reason of the refusal.
    std::string note = ": that is the property sheet's range, a patch file's `" + name + " " + word.text +
                       "` is taken as written";
    // A server listens on the port it was started on.
    if (name == "port") note += "; a port change takes effect at the next start";
    return note;
}

}  // namespace

// The words that the console handles itself. save, save! and draw share one method, which tells
// them apart by words[0]; load, module and link are absent and so reach the patch reader.
const Console::Statement Console::statements[] = {
    {"send", &Console::send},   {"get", &Console::get},       {"props", &Console::props},
    {"prop", &Console::prop},   {"unlink", &Console::unlink}, {"remove", &Console::remove},
    {"move", &Console::move},   {"watch", &Console::watch},   {"save", &Console::write},
    {"save!", &Console::write}, {"draw", &Console::write},    {"help", &Console::help},
    {"quit", &Console::quit},
};

Console::Console(PatchDocument& document, EditHistory& history, std::string patchFile,
                 const std::vector<std::string>& pluginFolders)
    : document_(document),
      history_(history),
      patchFile_(std::move(patchFile)),
      reader_(document, consoleName, pluginFolders) {}

// Returns false once quit has run, which ends the run; a line that fails is reported and still
// gives true.
bool Console::runLine(std::string_view line) {
    ++lineNumber_;
    std::vector<JWord> words;
    std::string reason;
    // An indented line is a setting of a module in a patch file, so it goes to the reader even
    // when its first word is also a statement, such as "  move 1".
    bool indented = !line.empty() && (line[0] == ' ' || line[0] == '\t');
    const Statement* own = nullptr;
    // A line that cannot be split into words is no statement either: it falls to the reader, and
    // the reason set here is not printed. Quotes around the first word also keep it from being
    // taken as a statement.
    if (!indented && splitWords(line, words, reason) && !words.empty() && !words[0].quoted)
        for (const Statement& statement : statements)
            if (words[0].text == statement.word) own = &statement;
    std::string error;
    if (own) {
        // Settings that the reader still holds are applied first, so that the statement meets the
        // module as it was typed so far.
        reader_.applyContent();
        if (!(this->*own->run)(words, reason))
            error = std::string(consoleName) + ":" + std::to_string(lineNumber_) + ": " + reason;
    } else if (reader_.readLine(line, lineNumber_, error)) {
        // An entry typed at the console takes effect at once.
        reader_.applyContent();
        // The reader changes the document without going through perform, so the history has to be
        // told.
        history_.changed();
        error.clear();
    }
    if (!error.empty()) JLineQueue::standardError().writeLine(error);
    return !quit_;
}

bool Console::help(const std::vector<JWord>&, std::string&) {
    for (const char* line : helpLines) printLine(line);
    return true;
}

bool Console::quit(const std::vector<JWord>&, std::string&) {
    quit_ = true;
    return true;
}

bool Console::findStatementPin(const std::vector<JWord>& words, const char* usage, bool isOutput,
                               JModuleObj*& module, int& pin, PatchPin& named, std::string& reason) {
    // The count includes the statement's own word: two for get m.out, three for send m.in 5. It is
    // checked before words[1] is read.
    if (words.size() != (isOutput ? 2 : 3)) {
        reason = usage;
        return false;
    }
    // The order matters: readPinWord fills named, which the search then uses, and the search is
    // skipped when the word is not a pin.
    return readPinWord(words[1], named, reason) &&
           PatchReader::findPinInside(document_.patch, named, isOutput, module, pin, reason);
}

bool Console::send(const std::vector<JWord>& words, std::string& reason) {
    JModuleObj* module = nullptr;
    int input = -1;
    PatchPin named;
    if (!findStatementPin(words, "send takes MODULE.INPUT VALUE", false, module, input, named, reason))
        return false;
    int kind = module->inputType(input);
    JValue value;
    // The word is parsed by the kind of the input before anything is sent, so a refused value does
    // not reach the module.
    if (!valueOfWord(words[2], kind, value)) {
        reason = words[1].text + " takes " + kindWithArticle(kind) + ", not '" + words[2].text + "'";
        return false;
    }
    JPatch::send(*module, input, value);
    return true;
}

bool Console::get(const std::vector<JWord>& words, std::string& reason) {
    JModuleObj* module = nullptr;
    int output = -1;
    PatchPin named;
    if (!findStatementPin(words, "get takes MODULE.OUTPUT", true, module, output, named, reason))
        return false;
    // The output is printed under its full tag, which may differ from what was typed.
    std::string line = fullTag(*module, output, true) + " " + formatJValue(readOutput(*module, output));
    // get reads outputs only; a name that is an input too says so.
    int input = JPatch::findInput(*module, named.pin);
    // The same name may belong to an input as well; then the line ends, for instance, with "#
    // output 0, not input 1".
    if (input >= 0) line += "  # output " + std::to_string(output) + ", not input " + std::to_string(input);
    printLine(std::move(line));
    return true;
}

bool Console::props(const std::vector<JWord>& words, std::string& reason) {
    if (words.size() != 2) {
        reason = "props takes MODULE";
        return false;
    }
    JModuleObj* module = findModule(words[1], reason);
    if (!module) return false;
    // The list is filled before the first line is printed, so a module that cannot give its
    // properties prints none.
    JArray properties;
    if (!moduleProperties(*module, properties, reason)) return false;
    for (int n = 0; n < properties.size(); ++n) printLine(propertyLine(properties[n]));
    return true;
}

bool Console::prop(const std::vector<JWord>& words, std::string& reason) {
    if (words.size() != 4) {
        reason = "prop takes MODULE NAME VALUE";
        return false;
    }
    // The label has the form that editLabel gives a property changed on the canvas: "srv.port =
    // 8081".
    if (history_.perform(propertyEdit(words[1].text, words[2].text, words[3]), reason,
                         words[1].text + "." + words[2].text + " = " + words[3].text))
        return true;
    // The note is added only to a reason that begins with the property's name and " takes ", so it
    // depends on the wording of that refusal; a change to the wording would silently drop the
    // note.
    JModuleObj* module = document_.patch.find(words[1].text);
    // A value outside the sheet's range may still be one for the patch file.
    if (module && reason.rfind(words[2].text + " takes ", 0) == 0)
        reason += beyondTheSheet(*module, words[2].text, words[3]);
    return false;
}

bool Console::unlink(const std::vector<JWord>& words, std::string& reason) {
    if (words.size() != 3) {
        reason = "unlink takes FROM.OUTPUT TO.INPUT";
        return false;
    }
    // The two words are handed on whole and are not taken apart here; a malformed pin is for the
    // edit to refuse.
    return history_.perform(unlinkEdit(words[1], words[2]), reason,
                            "unlink " + words[1].text + " " + words[2].text);
}

bool Console::remove(const std::vector<JWord>& words, std::string& reason) {
    if (words.size() != 2) {
        reason = "remove takes MODULE";
        return false;
    }
    return history_.perform(removeModuleEdit(words[1].text), reason, "removal of " + words[1].text);
}

bool Console::move(const std::vector<JWord>& words, std::string& reason) {
    JValue x, y;
    // The count is tested first, since words[2] and words[3] may not exist. Both are parsed as
    // reals, which is what std::get<double> below needs; a word that is no number gets the usage
    // text as its reason.
    if (words.size() != 4 || !valueOfWord(words[2], JRealData::id, x) ||
        !valueOfWord(words[3], JRealData::id, y)) {
        reason = "move takes MODULE X Y";
        return false;
    }
    return history_.perform(moveEdit(words[1].text, std::get<double>(x), std::get<double>(y)), reason,
                            "move of " + words[1].text);
}

bool Console::watch(const std::vector<JWord>& words, std::string& reason) {
    if (words.size() != 2) {
        reason = "watch takes MODULE";
        return false;
    }
    // findInside, as for a SubpatchObj's instances in the canvas's API, where props and prop look
    // a module up with find.
    JModuleObj* module = document_.patch.findInside(words[1].text);
    if (!module) reason = "no module named '" + words[1].text + "'";
    if (module) watchModule(*module);
    return module != nullptr;
}

bool Console::write(const std::vector<JWord>& words, std::string& reason) {
    if (words.size() != 2) {
        reason = words[0].text + " takes FILE";
        return false;
    }
    // A picture goes its own way and does not mark the patch as saved.
    if (words[0].text == "draw") return writeSvgFile(document_.patch, words[1].text, reason);
    // Only the exclamation mark lets save write over a file that changed on disk.
    return save(words[1].text, words[0].text == "save!", reason);
}

bool Console::save(const std::string& file, bool overwrite, std::string& reason) {
    // Another spelling of the patch's path, or a link to it, is the patch's
    // file too; so is its path once the file is gone.
    std::error_code unknown;
    // The overloads with an error code give false for a path that does not exist where the others
    // would throw; the code itself is not looked at.
    const bool patchFile = std::filesystem::equivalent(file, patchFile_, unknown) ||
                           (!std::filesystem::exists(file, unknown) &&
                            std::filesystem::weakly_canonical(file, unknown) ==
                                std::filesystem::weakly_canonical(patchFile_, unknown));
    // A copy under another name returns here, before history_.saved(), so changes not yet in the
    // patch's own file still count as unsaved.
    if (!patchFile) return writePatchFile(document_, file, reason);
    switch (saveOwnFile(document_, file, overwrite, reason)) {
        case OwnFileSave::changedOnDisk:
            // The hint repeats the file as it was typed, so the line it shows can be entered as it
            // stands.
            reason += "; `save! " + file + "` writes over it";
            return false;
        case OwnFileSave::failed:
            return false;
        case OwnFileSave::saved:
            break;
    }
    // Reached only when the patch's own file was written, as the other two results have returned.
    history_.saved();
    return true;
}

// Gives null and fills reason when the patch has no such module; the caller returns false with
// that reason.
JModuleObj* Console::findModule(const JWord& word, std::string& reason) {
    JModuleObj* module = document_.patch.find(word.text);
    if (!module) reason = "no module named '" + word.text + "'";
    return module;
}

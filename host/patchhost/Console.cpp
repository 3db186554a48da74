/*
 * Carries out typed lines on a patch, one at a time. runLine looks the first word up in the table
 * of statements and calls the handler found there; any other line goes to a PatchReader, so the
 * console also understands what a patch file may hold. A handler returns true, or false with a
 * reason, which runLine writes to standard error behind the console's name and line number.
 * Entries that the reader has gathered are applied before a handler runs, so a statement acts on
 * the patch as typed so far. An error does not end the console; quit does, through the flag that
 * runLine returns.
 */
#include "Console.h"

#include <algorithm>

#include "PatchWriter.h"
#include "SvgDrawing.h"
#include "Watch.h"
#include "fundor/JLineQueue.h"
#include "hostside/JModuleHostSide.h"
#include "tarnel/JValue.h"

namespace {

// Stands where a patch file's name would: the reader is given it, and runLine's own errors start
// with it, as in "console:3: ".
const char* const consoleName = "console";

// Kept by hand beside the table of statements, so a new statement needs an entry in both.
const char* const helpLines[] = {
    "send MODULE.INPUT VALUE   deliver a value into an input, parsed by the input's kind",
    "get MODULE.OUTPUT         print the output's value",
    "props MODULE              list the module's properties",
    "prop MODULE NAME VALUE    change a property, within its range",
    "watch NAME                print the module's broadcasts from now on",
    "save FILE, draw FILE      write the patch, or its SVG picture",
    "help                      this list",
    "quit                      end the run (so does the end of input)",
    "load, module (with indented settings), link: as in a patch file",
};

// A value of a kind, as an error names it: "an integer", "a real", "a text".
const char* valueKindName(int kind) {
    if (kind == JRealData::id) return "a real";
    if (kind == JStringData::id) return "a text";
    return "an integer";
}

// A value of the given kind from its word; a text may be quoted or bare.
bool valueOfWord(const JWord& word, int kind, JValue& value) {
    // Quotes mark a text and nothing else: "5" in quotes is taken as it stands for a text and
    // refused for an integer or a real.
    if (word.quoted && kind == JStringData::id) {
        value = word.text;
        return true;
    }
    return !word.quoted && parseJValue(kind, word.text, value);
}

// Leaves value alone when the word is refused. std::get would throw if the parsed value held
// another type than int.
bool parseInteger(const JWord& word, int& value) {
    JValue parsed;
    if (!valueOfWord(word, JIntegerData::id, parsed)) return false;
    value = std::get<int>(parsed);
    return true;
}

// A label that is not a JString gives an empty text instead of an error.
std::string labelOf(JObject& label) {
    auto* text = dynamic_cast<JString*>(&label);
    return text ? text->str() : std::string();
}

// One line per property, its value first and what it may be after the #. An integer of 5 reads
// "size 5  # 0 to 10", a choice "mode 1  # 0 low, 1 high". An object of another kind gives an
// empty string.
std::string propertyLine(JObject& object) {
    if (auto* number = dynamic_cast<JIntegerProperty*>(&object))
        return number->getName().str() + " " + std::to_string(number->value) + "  # " +
               std::to_string(number->minimum) + " to " + std::to_string(number->maximum);
    if (auto* choice = dynamic_cast<JIntegerListProperty*>(&object)) {
        std::string labels;
        for (int n = 0; n < choice->labels.size(); ++n)
            labels += (n ? ", " : "") + std::to_string(n) + " " + labelOf(choice->labels[n]);
        return choice->getName().str() + " " + std::to_string(choice->value) + "  # " + labels;
    }
    if (auto* text = dynamic_cast<JStringProperty*>(&object))
        return text->getName().str() + " " + quoteText(text->value.str());
    return std::string();
}

// Puts the word into the property as the host's property sheet would, which
// keeps a value within the range the module offers.
bool setProperty(JObject& object, const JWord& word, std::string& reason) {
    if (auto* number = dynamic_cast<JIntegerProperty*>(&object)) {
        int value = 0;
        // Both ends of the range are allowed. The test comes before the assignment, so a refused
        // word leaves the property as it was.
        if (!parseInteger(word, value) || value < number->minimum || value > number->maximum) {
            reason = number->getName().str() + " takes an integer from " + std::to_string(number->minimum) +
                     " to " + std::to_string(number->maximum) + ", not '" + word.text + "'";
            return false;
        }
        number->value = value;
        return true;
    }
    if (auto* choice = dynamic_cast<JIntegerListProperty*>(&object)) {
        // Labels are tried before numbers, so a label spelled "2" wins over choice number 2, and
        // the first of two equal labels is taken. A quoted word matches no label and is no integer
        // either, so it is refused.
        for (int n = 0; n < choice->labels.size(); ++n)
            if (!word.quoted && labelOf(choice->labels[n]) == word.text) {
                choice->value = n;
                return true;
            }
        int value = 0;
        // Numbers count from 0: three labels allow 0 to 2.
        if (!parseInteger(word, value) || value < 0 || value >= choice->labels.size()) {
            reason = choice->getName().str() + " takes a label or its number, not '" + word.text + "'";
            return false;
        }
        choice->value = value;
        return true;
    }
    if (auto* text = dynamic_cast<JStringProperty*>(&object)) {
        // Takes the word as it is, quoted or bare; there is no range to check.
        text->value = JString(word.text);
        return true;
    }
    reason = "a property of an unknown kind";
    return false;
}

// What a refused value of a setting may still do: the property sheet keeps
// an integer within its range, but a patch file's entry is taken as written.
std::string beyondTheSheet(JModuleObj& module, const std::string& name, const JWord& word) {
    int value = 0;
    JOutputStream settings;
    // Saves the module's settings into memory to learn which names a patch file would carry; the
    // values are not used.
    saveContent(module, settings);
    const auto& entries = settings.entries();
    const bool saved =
        std::any_of(entries.begin(), entries.end(), [&](const auto& e) { return e.first == name; });
    // No advice for a word that is not an integer or a name that is not saved. The caller appends
    // the result to its reason, so an empty string leaves that unchanged.
    if (!parseInteger(word, value) || !saved) return std::string();
    std::string note = ": that is the property sheet's range, a patch file's `" + name + " " + word.text +
                       "` is taken as written";
    // A server listens on the port it was started on.
    if (name == "port") note += "; a port change takes effect at the next start";
    return note;
}

}  // namespace

// The first word of a line must equal an entry exactly, capitals included. save and draw share a
// handler, which tells them apart by that word.
const Console::Statement Console::statements[] = {
    {"send", &Console::send},  {"get", &Console::get},     {"props", &Console::props},
    {"prop", &Console::prop},  {"watch", &Console::watch}, {"save", &Console::write},
    {"draw", &Console::write}, {"help", &Console::help},   {"quit", &Console::quit},
};

Console::Console(PatchDocument& document, const std::vector<std::string>& pluginFolders)
    : document_(document), reader_(document, consoleName, pluginFolders) {}

bool Console::runLine(std::string_view line) {
    // Counts every line, blank and refused ones too, and the reader gets the same number, so
    // errors from both sides agree.
    ++lineNumber_;
    std::vector<JWord> words;
    std::string reason;
    // An indented line is a setting of the entry above it, so it is never looked up as a
    // statement: "  send 3" goes to the reader.
    bool indented = !line.empty() && (line[0] == ' ' || line[0] == '\t');
    const Statement* own = nullptr;
    // A line that does not split, or whose first word is quoted, leaves own null and goes to the
    // reader as well; the reason found here is then not used.
    if (!indented && splitWords(line, words, reason) && !words.empty() && !words[0].quoted)
        for (const Statement& statement : statements)
            if (words[0].text == statement.word) own = &statement;
    std::string error;
    if (own) {
        // Finishes an entry still open from earlier lines, so that, say, a get right after a
        // module and its settings sees them applied.
        reader_.applyContent();
        if (!(this->*own->run)(words, reason))
            error = std::string(consoleName) + ":" + std::to_string(lineNumber_) + ": " + reason;
    } else if (reader_.readLine(line, lineNumber_, error)) {
        // An entry typed at the console takes effect at once.
        reader_.applyContent();
        // The line was accepted, so whatever readLine may have left in error is not to be printed.
        error.clear();
    }
    if (!error.empty()) JLineQueue::standardError().writeLine(error);
    // False only after quit; a refused statement still returns true and the console goes on.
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

bool Console::send(const std::vector<JWord>& words, std::string& reason) {
    JModuleObj* module = nullptr;
    int input = -1;
    if (words.size() != 3) {
        reason = "send takes MODULE.INPUT VALUE";
        return false;
    }
    // The false asks for an input, where get passes true for an output. On success module and
    // input are both set.
    if (!PatchReader::findPin(document_.patch, words[1], false, module, input, reason)) return false;
    // The input decides how the word is read, so the same 1 can arrive as an integer, a real or a
    // text.
    int kind = module->inputType(input);
    JValue value;
    if (!valueOfWord(words[2], kind, value)) {
        reason = words[1].text + " takes " + valueKindName(kind) + ", not '" + words[2].text + "'";
        return false;
    }
    JPatch::send(*module, input, value);
    return true;
}

bool Console::get(const std::vector<JWord>& words, std::string& reason) {
    JModuleObj* module = nullptr;
    int output = -1;
    if (words.size() != 2) {
        reason = "get takes MODULE.OUTPUT";
        return false;
    }
    if (!PatchReader::findPin(document_.patch, words[1], true, module, output, reason)) return false;
    // Built from the module's and the output's own names rather than from the word typed.
    std::string line = hostSide(*module).name() + "." + outputName(*module, output) + " " +
                       formatJValue(readOutput(*module, output));
    // get reads outputs only; a name that is an input too says so.
    int input = JPatch::findInput(*module, words[1].text.substr(words[1].text.find('.') + 1));
    // If the name typed is output 1 and also input 0, the line ends in "  # output 1, not input
    // 0".
    if (input >= 0) line += "  # output " + std::to_string(output) + ", not input " + std::to_string(input);
    printLine(line);
    return true;
}

bool Console::props(const std::vector<JWord>& words, std::string& reason) {
    if (words.size() != 2) {
        reason = "props takes MODULE";
        return false;
    }
    JModuleObj* module = findModule(words[1], reason);
    if (!module) return false;
    JArray properties = module->getProperties();
    for (int n = 0; n < properties.size(); ++n) printLine(propertyLine(properties[n]));
    return true;
}

bool Console::prop(const std::vector<JWord>& words, std::string& reason) {
    if (words.size() != 4) {
        reason = "prop takes MODULE NAME VALUE";
        return false;
    }
    JModuleObj* module = findModule(words[1], reason);
    if (!module) return false;
    JArray properties = module->getProperties();
    for (int n = 0; n < properties.size(); ++n) {
        auto* property = dynamic_cast<JProperty*>(&properties[n]);
        // Objects that are not a JProperty are passed over. The first property of that name
        // settles the matter, as each way on from here returns.
        if (!property || property->getName() != words[2].text.c_str()) continue;
        if (!setProperty(*property, words[3], reason)) {
            // Adds to the reason that setProperty gave, so the range comes first and the note on
            // patch files after it.
            reason += beyondTheSheet(*module, words[2].text, words[3]);
            return false;
        }
        // Changing the property object is only half of it: the module is handed the object here
        // and may still turn it down, which is reported as an error.
        if (module->updateProperty(*property)) return true;
        reason = hostSide(*module).name() + " did not take " + words[2].text;
        return false;
    }
    reason = "module '" + hostSide(*module).name() + "' has no property '" + words[2].text + "'";
    return false;
}

bool Console::watch(const std::vector<JWord>& words, std::string& reason) {
    if (words.size() != 2) {
        reason = "watch takes MODULE";
        return false;
    }
    JModuleObj* module = findModule(words[1], reason);
    if (module) watchModule(*module);
    // findModule has already set the reason when this is false.
    return module != nullptr;
}

bool Console::write(const std::vector<JWord>& words, std::string& reason) {
    if (words.size() != 2) {
        reason = words[0].text + " takes FILE";
        return false;
    }
    // The table sends only save and draw here, so what is not save is draw. A further statement
    // that shares this handler would need its own test.
    if (words[0].text == "save") return writePatchFile(document_, words[1].text, reason);
    return writeSvgFile(document_.patch, words[1].text, reason);
}

// The shared lookup of props, prop and watch: null comes with a reason, and the caller has to
// return before using the module.
JModuleObj* Console::findModule(const JWord& word, std::string& reason) {
    JModuleObj* module = document_.patch.find(word.text);
    if (!module) reason = "no module named '" + word.text + "'";
    return module;
}

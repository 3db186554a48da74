/*
 * Turns patch text into statements and statements back into text. Reading goes from readPatchText
 * through readPatchLine, which splits a line into words and picks a reader by indentation and then
 * by keyword; the one state carried between lines is whether an entry may follow. Writing goes
 * through statementLine to one function per kind of statement. Both directions must agree on
 * indentation, quoting and word order, or saved text would not read back. Failures are reported as
 * false with a reason, not thrown.
 */
#include "fundor/PatchText.h"

#include <cmath>

namespace {

// Must start with a space or tab: isIndented is what tells an entry from a statement when the text
// is read back.
const std::string entryIndent = "  ";

bool isIndented(std::string_view line) { return !line.empty() && (line[0] == ' ' || line[0] == '\t'); }

// Indexed by the same n as the coordinate arrays below, so the order must stay x, y, width,
// height.
const char* const placeNames[] = {"x", "y", "width", "height"};

// n is the position in placeNames: 0 and 1 may be zero or negative, while 2 and 3 must be above 0.
// So -5 is accepted as x but refused as width.
bool isReadableCoordinate(size_t n, double value) {
    return std::isfinite(value) && std::fabs(value) <= mostCanvasCoordinate && (n < 2 || value > 0);
}

std::string placeRange() {
    // The cast to int makes the limit print as a whole number in the message.
    const std::string limit = std::to_string(static_cast<int>(mostCanvasCoordinate));
    return "a number from -" + limit + " to " + limit + "; width and height above 0";
}

// x y width height, the words after NAME CLASS.
bool readPlace(const std::vector<JWord>& words, PatchPlace& place, std::string& reason) {
    // Pointers let one loop fill the four fields in word order. On failure place may be partly
    // filled, so the caller must drop it.
    double* const coordinates[] = {&place.x, &place.y, &place.width, &place.height};
    for (size_t n = 0; n < placeWords; ++n) {
        // Reaches words 3 to 6, so the caller must have made sure that there are seven words.
        const JWord& word = words[firstCoordinateWord + n];
        // The range is checked after readReal has succeeded, as before that the coordinate holds
        // no number from the text. A quoted number is refused even if its text would read.
        if (word.quoted || !readReal(word.text, *coordinates[n]) ||
            !isReadableCoordinate(n, *coordinates[n])) {
            reason = std::string("bad ") + placeNames[n] + " '" + word.text + "' (" + placeRange() + ")";
            return false;
        }
    }
    return true;
}

}  // namespace

bool isReadablePlace(const PatchPlace& place, std::string& reason) {
    const double coordinates[] = {place.x, place.y, place.width, place.height};
    for (size_t n = 0; n < placeWords; ++n)
        if (!isReadableCoordinate(n, coordinates[n])) {
            // Shows the number through patchReal, since there is no word from a text to quote
            // here.
            reason = std::string(placeNames[n]) + " " + patchReal(coordinates[n]) +
                     " is beyond what a patch file holds (" + placeRange() + ")";
            return false;
        }
    return true;
}

namespace {

bool readLoad(const std::vector<JWord>& words, std::optional<PatchStatement>& statement,
              std::string& reason) {
    // The count includes the keyword. The argument may be quoted, unlike a module's name or class.
    if (words.size() != 2) {
        reason = "load takes one plug-in name or path";
        return false;
    }
    statement = PatchLoad{words[1].text};
    return true;
}

bool readModule(const std::vector<JWord>& words, std::optional<PatchStatement>& statement,
                std::string& reason) {
    // Three words mean no place and seven mean a whole one; four to six are refused, so a place is
    // never given in part.
    if ((words.size() != 3 && words.size() != 7) || words[1].quoted || words[2].quoted) {
        reason = "module takes NAME CLASS and optionally X Y WIDTH HEIGHT";
        return false;
    }
    PatchModule module{words[1].text, words[2].text, std::nullopt};
    if (words.size() == 7) {
        // Read into a local, so a place that fails halfway never reaches the statement.
        PatchPlace place;
        if (!readPlace(words, place, reason)) return false;
        module.place = place;
    }
    statement = std::move(module);
    return true;
}

bool readLink(const std::vector<JWord>& words, std::optional<PatchStatement>& statement,
              std::string& reason) {
    if (words.size() != 3) {
        reason = "link takes MODULE.OUTPUT MODULE.INPUT";
        return false;
    }
    PatchLink link;
    // Stops at the first bad pin, so the reason is about the output when both are bad.
    if (!readPinWord(words[1], link.from, reason) || !readPinWord(words[2], link.to, reason)) return false;
    statement = std::move(link);
    return true;
}

bool readStatement(const std::vector<JWord>& words, std::optional<PatchStatement>& statement,
                   std::string& reason) {
    // A quoted first word becomes an empty keyword, which matches none below: "load" in quotes is
    // an unknown statement. Needs at least one word.
    const std::string& keyword = words[0].quoted ? std::string() : words[0].text;
    if (keyword == "load") return readLoad(words, statement, reason);
    if (keyword == "module") return readModule(words, statement, reason);
    if (keyword == "link") return readLink(words, statement, reason);
    reason = "unknown statement '" + words[0].text + "'";
    return false;
}

bool readEntry(const std::vector<JWord>& words, bool inModule, std::optional<PatchStatement>& statement,
               std::string& reason) {
    if (words.size() != 2) {
        reason = "expected KEY VALUE";
        return false;
    }
    if (!inModule) {
        reason = "an indented entry outside a module";
        return false;
    }
    if (words[0].quoted) {
        reason = "expected KEY VALUE";
        return false;
    }
    // Kept keys are saved back; one that could not be written is refused here.
    if (!isBareKey(words[0].text)) {
        reason = bareKeyRule;
        return false;
    }
    // A null result means that the value did not read, and reason then says why.
    std::shared_ptr<const JObject> value = parseEntryValue(words[1], reason);
    if (!value) return false;
    statement = PatchEntry{words[0].text, std::move(value)};
    return true;
}

// A load argument as a word: bare when it reads back as itself, else quoted.
// A line break would end the line, whatever splitWords makes of it.
std::string asWord(const std::string& text) {
    std::vector<JWord> words;
    std::string ignored;
    // The text is split just as the reader would split it. A path such as my synth gives two words
    // and an empty text gives none, so both are quoted.
    bool bare = text.find('\n') == std::string::npos && splitWords(text, words, ignored) &&
                words.size() == 1 && !words[0].quoted && words[0].text == text;
    return bare ? text : quoteText(text);
}

// An entry's value must not be null, as it is dereferenced to be written.
std::string statementLine(const PatchStatement& statement) {
    if (auto* load = std::get_if<PatchLoad>(&statement)) return loadLine(load->plugin);
    if (auto* module = std::get_if<PatchModule>(&statement))
        return moduleLine(module->name, module->className, module->place);
    if (auto* entry = std::get_if<PatchEntry>(&statement))
        return entryLine(entry->key, formatValue(*entry->value));
    const PatchLink& link = std::get<PatchLink>(statement);
    return linkLine(link.from, link.to);
}

}  // namespace

bool operator==(const PatchLoad& a, const PatchLoad& b) { return a.plugin == b.plugin; }

// Compares the numbers exactly, without a tolerance.
bool operator==(const PatchPlace& a, const PatchPlace& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// Two modules without a place are equal in that respect; one with a place never equals one
// without.
bool operator==(const PatchModule& a, const PatchModule& b) {
    return a.name == b.name && a.className == b.className && a.place == b.place;
}

// Compares what the values are written as, not the objects, so separately read entries can be
// equal. Neither value may be null.
bool operator==(const PatchEntry& a, const PatchEntry& b) {
    return a.key == b.key && formatValue(*a.value) == formatValue(*b.value);
}

bool operator==(const PatchPin& a, const PatchPin& b) { return a.module == b.module && a.pin == b.pin; }

bool operator==(const PatchLink& a, const PatchLink& b) { return a.from == b.from && a.to == b.to; }

// The keyword is not looked up, so an unknown one still counts. An indented, blank or comment line
// does not.
bool startsStatement(std::string_view line) {
    std::vector<JWord> words;
    std::string ignored;
    return !isIndented(line) && splitWords(line, words, ignored) && !words.empty();
}

bool readPatchLine(std::string_view line, bool inModule, std::optional<PatchStatement>& statement,
                   std::string& reason) {
    // Cleared first, so that a blank line or a failure leaves no statement from an earlier call.
    statement.reset();
    // The format reads a CR as a space, so a file whose lines end in CR
    // alone would read as one long line: said as what it is instead.
    if (const size_t cr = line.find('\r'); cr != std::string_view::npos && cr + 1 < line.size()) {
        reason = "the lines end in CR alone; a patch file's lines end in LF or CR LF";
        return false;
    }
    std::vector<JWord> words;
    if (!splitWords(line, words, reason)) return false;
    // Comes before the indentation check, so an indented comment is fine outside a module, and the
    // readers below can count on words[0].
    if (words.empty()) return true;
    if (isIndented(line)) return readEntry(words, inModule, statement, reason);
    return readStatement(words, statement, reason);
}

bool readPatchText(std::string_view text, std::vector<PatchLine>& lines, PatchTextError& error) {
    lines.clear();
    if (text.substr(0, byteOrderMark.size()) == byteOrderMark) text.remove_prefix(byteOrderMark.size());
    bool inModule = false;
    // Counts blank and comment lines too, so that the numbers match the text as an editor shows
    // it.
    for (int number = 1; !text.empty(); ++number) {
        const size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        // A final line break leaves nothing to read, so "a\nb\n" is two lines, as is "a\nb".
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        std::optional<PatchStatement> statement;
        if (!readPatchLine(line, inModule, statement, error.reason)) {
            error.line = number;
            return false;
        }
        // Skips the update of inModule, so blank and comment lines may stand between a module and
        // its entries.
        if (!statement) continue;
        inModule =
            std::holds_alternative<PatchModule>(*statement) || std::holds_alternative<PatchEntry>(*statement);
        lines.push_back({number, std::move(*statement)});
    }
    return true;
}

bool readPinWord(const JWord& word, PatchPin& pin, std::string& reason) {
    const size_t dot = word.text.find('.');
    // Both sides of the dot must hold something: ".out" fails on dot == 0 and "osc." on the dot
    // being the last character. "osc.out" gives osc and out, and "a.b.c" gives a and b.c.
    if (word.quoted || dot == std::string::npos || dot == 0 || dot + 1 == word.text.size()) {
        reason = "expected MODULE.PIN, not '" + word.text + "'";
        return false;
    }
    // Module names hold no dot, so the first one ends the name.
    pin = PatchPin{word.text.substr(0, dot), word.text.substr(dot + 1)};
    return true;
}

std::string coordinateWord(double value) {
    // The bound keeps the cast within long long, and infinity, which equals its own floor, out of
    // it. 40.0 gives "40"; 40.5 differs from its floor 40 and goes to patchReal.
    if (value == std::floor(value) && std::fabs(value) < 1e9)
        return std::to_string(static_cast<long long>(value));
    return patchReal(value);
}

std::string loadLine(const std::string& plugin) { return "load " + asWord(plugin) + "\n"; }

std::string moduleLine(const std::string& name, const std::string& className,
                       const std::optional<PatchPlace>& place) {
    std::string line = "module " + name + " " + className;
    if (place)
        line += " " + coordinateWord(place->x) + " " + coordinateWord(place->y) + " " +
                coordinateWord(place->width) + " " + coordinateWord(place->height);
    return line + "\n";
}

std::string entryLine(const std::string& key, const std::string& value) {
    return entryIndent + key + " " + value + "\n";
}

std::string linkLine(const PatchPin& from, const PatchPin& to) {
    return "link " + from.module + "." + from.pin + " " + to.module + "." + to.pin + "\n";
}

// The stored line numbers are not used: order alone decides which module an entry falls under, so
// an entry must follow its module in lines.
std::string writePatchText(const std::vector<PatchLine>& lines) {
    std::string text;
    for (const PatchLine& line : lines) text += statementLine(line.statement);
    return text;
}

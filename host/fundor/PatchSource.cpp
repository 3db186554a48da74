/*
 * Edits a patch text while leaving everything untouched byte for byte, comments and spacing
 * included. PatchSource::read cuts the text into lines and keeps for each its raw text, its words
 * with their spans, and its statement if it has one. A PatchRewrite then collects replaced words,
 * removed lines and inserted text, all addressed by the zero-based line index of the source.
 * Nothing is applied until PatchRewrite::text() runs, so indexes stay valid however many edits are
 * recorded, in whatever order.
 */
#include "fundor/PatchSource.h"

#include <algorithm>

namespace {

// Only a # in the first column counts here. Such comments go with the line below them
// (commentsAbove), indented ones with the module block above (blockEnd).
bool isComment(const PatchSourceLine& line) { return !line.text.empty() && line.text[0] == '#'; }

bool isIndentedComment(const PatchSourceLine& line) {
    // On a blank line this is npos, which is also greater than 0, so it must be ruled out before
    // the text is indexed.
    const size_t first = line.text.find_first_not_of(" \t");
    return first > 0 && first != std::string::npos && line.text[first] == '#';
}

bool isBlank(const PatchSourceLine& line) {
    return line.text.find_first_not_of(" \t\r") == std::string::npos;
}

// The module statement's words: module NAME CLASS, then its place (fundor/PatchText.h).
constexpr size_t nameWord = 1;
constexpr size_t classWord = 2;
constexpr size_t entryValueWord = 1;
// The link statement's words: link MODULE.OUTPUT MODULE.INPUT.
constexpr size_t firstPinWord = 1;
constexpr size_t pinWords = 2;

}  // namespace

// On failure lines_ holds only the lines before the bad one, and error.line counts from 1.
bool PatchSource::read(std::string_view text, PatchTextError& error) {
    lines_.clear();
    byteOrderMark_ = text.substr(0, byteOrderMark.size()) == byteOrderMark;
    if (byteOrderMark_) text.remove_prefix(byteOrderMark.size());
    bool inModule = false;
    for (int number = 1; !text.empty(); ++number) {
        const size_t end = text.find('\n');
        PatchSourceLine line;
        // Cut at the LF alone: a CR before it stays in the line's text, so text() gives mixed line
        // breaks back unchanged.
        line.text = std::string(text.substr(0, end));
        line.ended = end != std::string_view::npos;
        text = line.ended ? text.substr(end + 1) : std::string_view();
        if (!readPatchLine(line.text, inModule, line.statement, error.reason) ||
            !splitWords(line.text, line.words, error.reason)) {
            error.line = number;
            return false;
        }
        // Blank and comment lines leave the state as it is, so entries may follow them within the
        // same module.
        if (line.statement)
            inModule = std::holds_alternative<PatchModule>(*line.statement) ||
                       std::holds_alternative<PatchEntry>(*line.statement);
        lines_.push_back(std::move(line));
    }
    return true;
}

std::string PatchSource::text() const {
    std::string text(byteOrderMark_ ? byteOrderMark : std::string_view());
    for (const PatchSourceLine& line : lines_) text += line.ended ? line.text + "\n" : line.text;
    return text;
}

std::vector<PatchLine> PatchSource::statements() const {
    std::vector<PatchLine> statements;
    for (size_t n = 0; n < lines_.size(); ++n)
        if (lines_[n].statement) statements.push_back({static_cast<int>(n) + 1, *lines_[n].statement});
    return statements;
}

// Judged by the first line alone; a text without a complete first line gets LF.
std::string PatchSource::lineBreak() const {
    const bool crlf =
        !lines_.empty() && lines_[0].ended && !lines_[0].text.empty() && lines_[0].text.back() == '\r';
    return crlf ? "\r\n" : "\n";
}

// The last line of the module's block. Blank lines and comments count when an entry follows them.
// With the module at 0, entries at 1 and 3, an indented comment at 4, a blank line at 5 and a link
// at 6, the result is 4.
size_t PatchSource::blockEnd(size_t moduleLine) const {
    size_t end = moduleLine;
    for (size_t n = moduleLine + 1; n < lines_.size(); ++n) {
        if (!lines_[n].statement) continue;
        if (!std::holds_alternative<PatchEntry>(*lines_[n].statement)) break;
        end = n;
    }
    while (end + 1 < lines_.size() && isIndentedComment(lines_[end + 1])) ++end;
    return end;
}

// The first of the unindented comment lines directly above line, or line itself if there are none.
// Comments with nothing but blank lines before them are taken as the heading of the file, not of
// the statement, and are left out.
size_t PatchSource::commentsAbove(size_t line) const {
    size_t first = line;
    while (first > 0 && !lines_[first - 1].statement && isComment(lines_[first - 1])) --first;
    const bool beginsTheFile =
        std::all_of(lines_.begin(), lines_.begin() + static_cast<long>(first), isBlank);
    return first < line && beginsTheFile ? line : first;
}

// inserted_ has one place more than there are lines, for text added after the last one.
PatchRewrite::PatchRewrite(const PatchSource& source)
    : source_(source),
      replaced_(source.lines().size()),
      removed_(source.lines().size(), false),
      inserted_(source.lines().size() + 1) {}

std::string PatchRewrite::lineText(size_t line) const {
    const PatchSourceLine& source = source_.lines()[line];
    std::string text = source.text;
    // From the last word to the first, so that each span still holds.
    for (auto word = replaced_[line].rbegin(); word != replaced_[line].rend(); ++word) {
        const JWord& at = source.words[word->first];
        text = text.substr(0, at.begin) + word->second + text.substr(at.end);
    }
    return text;
}

// The line must hold a module statement. Without a place there are no coordinate words to replace,
// so the class word is replaced by itself plus four coordinates.
void PatchRewrite::setPlace(size_t line, const PatchPlace& place) {
    const PatchSourceLine& source = source_.lines()[line];
    const std::optional<PatchPlace>& was = std::get<PatchModule>(*source.statement).place;
    const double coordinates[placeWords] = {place.x, place.y, place.width, place.height};
    if (!was) {
        const JWord& className = source.words[classWord];
        std::string withPlace = source.text.substr(className.begin, className.end - className.begin);
        for (double coordinate : coordinates) withPlace += " " + coordinateWord(coordinate);
        replaced_[line][classWord] = withPlace;
        return;
    }
    // Only a coordinate whose number changed is rewritten, so the others keep their spelling in
    // the file.
    const double before[placeWords] = {was->x, was->y, was->width, was->height};
    for (size_t n = 0; n < placeWords; ++n)
        if (coordinates[n] != before[n])
            replaced_[line][firstCoordinateWord + n] = coordinateWord(coordinates[n]);
}

// The value is put in as it stands, so it must already be a patch-format word, quoted if it is a
// text.
void PatchRewrite::setValue(size_t line, const std::string& value) {
    replaced_[line][entryValueWord] = value;
}

void PatchRewrite::renameModule(size_t line, const std::string& oldName, const std::string& name) {
    const PatchStatement& statement = *source_.lines()[line].statement;
    if (auto* module = std::get_if<PatchModule>(&statement)) {
        if (module->name == oldName) replaced_[line][nameWord] = name;
        return;
    }
    // Any line that is not a module must be a link, or std::get throws. Both pins are checked, as
    // a link may join a module to itself: renaming a to b turns `link a.out a.in` into `link b.out
    // b.in`.
    const PatchLink& link = std::get<PatchLink>(statement);
    const PatchPin* pins[pinWords] = {&link.from, &link.to};
    for (size_t n = 0; n < pinWords; ++n)
        if (pins[n]->module == oldName) replaced_[line][firstPinWord + n] = name + "." + pins[n]->pin;
}

void PatchRewrite::remove(size_t line) { removed_[line] = true; }

// Repeated calls for one line add up in call order. The text brings its own breaks as '\n'; if it
// does not end with one, the next line continues it.
void PatchRewrite::insertBefore(size_t line, const std::string& lines) {
    const std::string lineBreak = source_.lineBreak();
    std::string text;
    for (char c : lines) {
        if (c == '\n')
            text += lineBreak;
        else
            text += c;
    }
    inserted_[line] += text;
}

std::string PatchRewrite::text() const {
    const std::vector<PatchSourceLine>& lines = source_.lines();
    std::string text(source_.hasByteOrderMark() ? byteOrderMark : std::string_view());
    for (size_t n = 0; n <= lines.size(); ++n) {
        if (!inserted_[n].empty()) {
            // The last line of a text may end without a break: one goes
            // before what is added after it, or the LF that completes a CR
            // it ends in.
            if (n == lines.size() && n > 0 && !lines[n - 1].ended && !removed_[n - 1])
                text += !text.empty() && text.back() == '\r' ? "\n" : source_.lineBreak();
            text += inserted_[n];
        }
        // Checked after the insertion, so text inserted before a removed line is still written and
        // can take its place.
        if (n == lines.size() || removed_[n]) continue;
        text += replaced_[n].empty() ? lines[n].text : lineText(n);
        // A plain LF is enough, as the CR of a CRLF line is still part of its text.
        if (lines[n].ended) text += "\n";
    }
    return text;
}

#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fundor/PatchFormat.h"
#include "fundor/PatchText.h"

// A patch file's text kept as its lines, each with the statement it reads
// as and where its words lie, so that the text can be written again byte for
// byte, or with only some of its lines changed (PatchRewrite). Plain data:
// no plug-in is loaded and no module made.

struct PatchSourceLine {
    // The line as written, without its line break (the '\r' of a "\r\n"
    // stays in it: the format reads it as a space).
    std::string text;
    // Whether a line break ends it: only the last line of a text may lack one.
    bool ended = true;
    // The statement it reads as; none for a blank or comment line.
    std::optional<PatchStatement> statement;
    // Its words, each with where it lies in text.
    std::vector<JWord> words;
};

class PatchSource {
public:
    // Reads the text, a line at a time as readPatchText reads it, after any
    // byteOrderMark. False at
    // the first line that does not read, with its number and reason; the
    // lines before it are kept.
    bool read(std::string_view text, PatchTextError& error);

    const std::vector<PatchSourceLine>& lines() const { return lines_; }
    // The text as it was read.
    std::string text() const;
    // The statements with their line numbers, as readPatchText gives them.
    std::vector<PatchLine> statements() const;
    // The line break of the text: "\r\n" when its first line ends so.
    std::string lineBreak() const;
    // Whether the text begins with a byteOrderMark, which is in no line.
    bool hasByteOrderMark() const { return byteOrderMark_; }

    // The module statement at the line (an index of lines()) and its
    // entries: the index of the last entry line, or of the module's own line
    // when it has none, or of the last of the indented comment lines right
    // under that, which are notes of the module. Blank and comment lines
    // among the entries are in it.
    size_t blockEnd(size_t moduleLine) const;
    // The first of the comment lines directly above the line (not indented,
    // no blank line between), or the line itself when there are none, or
    // when they begin the text (after blank lines only): those are the
    // file's own.
    size_t commentsAbove(size_t line) const;

private:
    std::vector<PatchSourceLine> lines_;
    bool byteOrderMark_ = false;
};

// The text of a source with some of its words changed and its lines
// removed or added; every other byte stays as it was. Each word is changed
// at most once.
class PatchRewrite {
public:
    explicit PatchRewrite(const PatchSource& source);

    // A module line with the place: the coordinates that differ from the
    // line's are rewritten, each in its own word, or all four are added
    // after the class when the line has none.
    void setPlace(size_t line, const PatchPlace& place);
    // An entry line with the value word in place of its value.
    void setValue(size_t line, const std::string& value);
    // A module or link line with the name in place of the module's old
    // name, wherever the line names that module.
    void renameModule(size_t line, const std::string& oldName, const std::string& name);
    void remove(size_t line);
    // Lines of the patch format (each ending in '\n', written with the
    // source's line break) before the line, or at the end for
    // lines().size(); after those put there before.
    void insertBefore(size_t line, const std::string& lines);

    std::string text() const;

private:
    // The line's text with its words replaced.
    std::string lineText(size_t line) const;

    const PatchSource& source_;
    // Per line of the source: the new text of its words, by their index.
    std::vector<std::map<size_t, std::string>> replaced_;
    std::vector<bool> removed_;
    // Per line, and one more for the end: what goes before it.
    std::vector<std::string> inserted_;
};

#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "fundor/FundorLimits.h"
#include "fundor/JObject.h"
#include "fundor/PatchFormat.h"

// The statements of a patch file as plain data, read from text and written
// back to text with no plug-in loaded and no module made:
//   load NAME|PATH
//   module NAME CLASS [X Y WIDTH HEIGHT]
//     KEY VALUE          (indented: an entry of the last module's content)
//   link MODULE.OUTPUT MODULE.INPUT
// What the text means (whether the plug-in loads, the class exists, a pin is
// there) is for the host to find out when it applies the statements.

struct PatchLoad {
    // A plug-in name or path, as written.
    std::string plugin;
};

struct PatchPlace {
    double x = 0, y = 0, width = 0, height = 0;
};
// Where a module statement's place lies among its words: module NAME CLASS
// X Y WIDTH HEIGHT, the reader's and the in-place rewriter's alike.
constexpr size_t firstCoordinateWord = 3;
constexpr size_t placeWords = 4;

// Whether a patch file can hold the place and read it back: x and y within
// mostCanvasCoordinate of 0, width and height above 0 and within it. False with the
// reason, which names the first number that is not. The reader's own check:
// whatever changes a place checks it here before it is kept.
bool isReadablePlace(const PatchPlace& place, std::string& reason);

struct PatchModule {
    std::string name;
    std::string className;
    // None when the text leaves the place to the module.
    std::optional<PatchPlace> place;
};

struct PatchEntry {
    std::string key;
    // A JInteger, a JReal, a JString or a JBareWord (fundor/PatchFormat.h).
    std::shared_ptr<const JObject> value;
};

// MODULE.PIN: a pin by its tag or its number.
struct PatchPin {
    std::string module;
    std::string pin;
};

struct PatchLink {
    PatchPin from;
    PatchPin to;
};

using PatchStatement = std::variant<PatchLoad, PatchModule, PatchEntry, PatchLink>;

// A statement and the number of the line it was read from.
struct PatchLine {
    int number = 0;
    PatchStatement statement;
};

// Where a text stops being a patch, and why.
struct PatchTextError {
    int line = 0;
    std::string reason;
};

// Statements are equal when they say the same; entry values when they are
// of one kind and written alike.
bool operator==(const PatchLoad& a, const PatchLoad& b);
bool operator==(const PatchPlace& a, const PatchPlace& b);
bool operator==(const PatchModule& a, const PatchModule& b);
bool operator==(const PatchEntry& a, const PatchEntry& b);
bool operator==(const PatchPin& a, const PatchPin& b);
bool operator==(const PatchLink& a, const PatchLink& b);

// What some editors write before the first line of a UTF-8 text. A reader
// passes over it; a save keeps it; the canonical form has none.
constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

// Whether the line starts a statement, that is ends the entries of the module
// before it, whether or not the statement itself reads.
bool startsStatement(std::string_view line);

// One line: a statement, or nothing for a blank or comment line. An entry
// reads only inModule, right after its module or another entry. False, with
// the reason, for a line that is not a patch statement.
bool readPatchLine(std::string_view line, bool inModule, std::optional<PatchStatement>& statement,
                   std::string& reason);

// Every line of a text, split at '\n', after any byteOrderMark. False at the first line that does not
// read, with its number and reason in error; the lines before it stay in lines.
bool readPatchText(std::string_view text, std::vector<PatchLine>& lines, PatchTextError& error);

// The module and the pin of a MODULE.PIN word; false with the reason.
bool readPinWord(const JWord& word, PatchPin& pin, std::string& reason);

// A number of a module's place as a person writes it: 40, not 40.0.
std::string coordinateWord(double value);

// Each statement's line, ending in '\n'; readPatchLine reads it back as the
// same statement. Names, classes, keys and pins are bare words, as read; a
// value is given already as its word of the patch format.
std::string loadLine(const std::string& plugin);
std::string moduleLine(const std::string& name, const std::string& className,
                       const std::optional<PatchPlace>& place);
std::string entryLine(const std::string& key, const std::string& value);
std::string linkLine(const PatchPin& from, const PatchPin& to);

// The text of the lines: a statement a line, an entry indented under its module.
std::string writePatchText(const std::vector<PatchLine>& lines);

// The patch file: whatever the text, reading it ends in statements or in an
// error at one of its lines; and a text that reads is written to one that
// reads back to the same statements, and is written again to the same text.
// Kept as a source, a text that reads is written again byte for byte, and
// a rewrite of one module's place, one entry's value, one module's lines
// removed or a module added gives a text that reads, with every other line
// as it was.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Property.h"
#include "fundor/PatchSource.h"
#include "fundor/PatchText.h"

namespace {

bool sameStatements(const std::vector<PatchLine>& a, const std::vector<PatchLine>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const PatchLine& x, const PatchLine& y) { return x.statement == y.statement; });
}

int lineCount(std::string_view text) {
    return 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

void checkLines(const std::vector<PatchLine>& lines, int lastLine) {
    int previous = 0;
    for (const PatchLine& line : lines) {
        require(line.number > previous && line.number <= lastLine,
                "statements keep the order of their lines");
        previous = line.number;
    }
}

PatchSource readBack(const std::string& text, const char* property) {
    PatchSource source;
    PatchTextError error;
    require(source.read(text, error), property);
    return source;
}

// Whether the rewritten source holds the lines of the original but the one
// rewritten, byte for byte, in their order.
bool othersKept(const PatchSource& original, const PatchSource& rewritten, size_t changed) {
    const auto& before = original.lines();
    const auto& after = rewritten.lines();
    if (before.size() != after.size()) return false;
    for (size_t n = 0; n < before.size(); ++n)
        if (n != changed && before[n].text != after[n].text) return false;
    return true;
}

void checkPlaceRewrite(const PatchSource& source, size_t line) {
    const PatchModule& module = std::get<PatchModule>(*source.lines()[line].statement);
    const PatchPlace moved =
        module.place && module.place->x == 1.5 ? PatchPlace{5, 6, 7, 8} : PatchPlace{1.5, -2, 3, 4};
    PatchRewrite rewrite(source);
    rewrite.setPlace(line, moved);
    const PatchSource again = readBack(rewrite.text(), "a module moved reads back");
    require(othersKept(source, again, line), "a move rewrites only the module's line");
    const auto& statement = again.lines()[line].statement;
    require(statement && *statement == PatchStatement(PatchModule{module.name, module.className, moved}),
            "a module moved reads back at its new place");
}

void checkValueRewrite(const PatchSource& source, size_t line) {
    PatchRewrite rewrite(source);
    rewrite.setValue(line, "\"new\"");
    const PatchSource again = readBack(rewrite.text(), "a setting changed reads back");
    require(othersKept(source, again, line), "a setting changed rewrites only its line");
    const auto& statement = again.lines()[line].statement;
    const auto* entry = statement ? std::get_if<PatchEntry>(&*statement) : nullptr;
    require(entry && formatValue(*entry->value) == "\"new\"", "a setting changed reads back with its value");
}

void checkBlockRewrites(const PatchSource& source, size_t line) {
    PatchRewrite removal(source);
    for (size_t n = source.commentsAbove(line); n <= source.blockEnd(line); ++n) removal.remove(n);
    readBack(removal.text(), "a patch with a module removed reads");
    PatchRewrite addition(source);
    addition.insertBefore(source.blockEnd(line) + 1, "module added Print 1 2 3 4\n  value 1\n");
    readBack(addition.text(), "a patch with a module added after another reads");
}

void checkSource(std::string_view text, const std::vector<PatchLine>& lines) {
    PatchSource source;
    PatchTextError error;
    require(source.read(text, error), "a text that reads reads as a source");
    require(source.text() == text, "a source is written again byte for byte");
    require(sameStatements(source.statements(), lines), "a source holds the statements of its text");
    for (size_t n = 0; n < source.lines().size(); ++n) {
        const auto& statement = source.lines()[n].statement;
        if (!statement) continue;
        if (std::holds_alternative<PatchModule>(*statement)) {
            checkPlaceRewrite(source, n);
            checkBlockRewrites(source, n);
        } else if (std::holds_alternative<PatchEntry>(*statement)) {
            checkValueRewrite(source, n);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<PatchLine> lines;
    PatchTextError error;
    if (!readPatchText(text, lines, error)) {
        require(error.line >= 1 && error.line <= lineCount(text), "an error names a line of the text");
        require(!error.reason.empty(), "an error says why");
        checkLines(lines, error.line - 1);
        PatchSource source;
        PatchTextError sourceError;
        require(!source.read(text, sourceError) && sourceError.line == error.line &&
                    sourceError.reason == error.reason,
                "a source stops where the text does, for the same reason");
        require(text.substr(0, source.text().size()) == source.text(), "a source keeps the lines before");
        return 0;
    }
    checkLines(lines, lineCount(text));
    checkSource(text, lines);

    const std::string written = writePatchText(lines);
    std::vector<PatchLine> again;
    require(readPatchText(written, again, error), "a written patch reads back");
    require(sameStatements(lines, again), "a written patch reads back to the same statements");
    require(writePatchText(again) == written, "a patch read back is written to the same text");
    return 0;
}

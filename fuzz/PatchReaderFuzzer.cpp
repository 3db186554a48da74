// The patch file: whatever the text, reading it ends in statements or in an
// error at one of its lines; and a text that reads is written to one that
// reads back to the same statements, and is written again to the same text.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Property.h"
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<PatchLine> lines;
    PatchTextError error;
    if (!readPatchText(text, lines, error)) {
        require(error.line >= 1 && error.line <= lineCount(text), "an error names a line of the text");
        require(!error.reason.empty(), "an error says why");
        checkLines(lines, error.line - 1);
        return 0;
    }
    checkLines(lines, lineCount(text));

    const std::string written = writePatchText(lines);
    std::vector<PatchLine> again;
    require(readPatchText(written, again, error), "a written patch reads back");
    require(sameStatements(lines, again), "a written patch reads back to the same statements");
    require(writePatchText(again) == written, "a patch read back is written to the same text");
    return 0;
}

// The "/set?" query: whatever the path, each assignment read sets an output
// value that exists, with a value that its kind allows.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "Property.h"
#include "basis/ValueKinds.h"
#include "text/SetQuery.h"

namespace {

using xservertext::SetAssignment;

void checkAssignment(const SetAssignment& assignment) {
    require(assignment.index >= 0 && assignment.index < xservertext::outputValueCount,
            "an assignment never writes an index outside the outputs");
    require(
        assignment.kind == integerKind.id || assignment.kind == realKind.id || assignment.kind == textKind.id,
        "an assignment has a kind");
    require(assignment.string.size() <= xservertext::stringValueLimit, "a string value keeps its limit");
    require(assignment.string.find('&') == std::string::npos, "a string value ends at the next parameter");
}

void checkQuery(std::string_view path) {
    // Text without '&' is still one parameter, so the count starts at one: "a=1&b=2" gives 2, and
    // "a&&b" gives 3. Empty and unreadable parameters are counted as well, which makes this an
    // upper bound and not the expected number.
    size_t parameters = 1;
    for (char c : path) parameters += c == '&';
    const auto assignments = xservertext::parseSetQuery(path);
    require(assignments.size() <= parameters, "at most one assignment per parameter");
    for (const SetAssignment& assignment : assignments) checkAssignment(assignment);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    checkQuery(input);
    // Most inputs lack the prefix; with it they reach the parameters.
    checkQuery(std::string(xservertext::setPrefix) + std::string(input));
    for (int kind : {integerKind.id, realKind.id, textKind.id})
        if (auto assignment = xservertext::parseSetParameter(kind, input)) {
            require(assignment->kind == kind, "a parameter is read as the kind asked for");
            checkAssignment(*assignment);
        }
    return 0;
}

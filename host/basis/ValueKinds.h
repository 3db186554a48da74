#pragma once

// The kinds of value that pins carry, one row each, and every name the
// host and the modules give a kind. Depends on nothing, so that text
// functions apart from the host libraries use the same table.

struct ValueKind {
    // The id that the host's data wrappers carry (tarnel/JDataType.h).
    int id;
    // The kind in the host's messages, the class listing and the pictures.
    const char* name;
    // The kind in the canvas's JSON and the XServer's, whose first letter
    // names it in a "/set?" query.
    const char* shortName;
    // The colour the host paints pins of the kind in.
    unsigned char red, green, blue;
};

inline constexpr ValueKind integerKind{1, "integer", "int", 0, 0, 0};
inline constexpr ValueKind realKind{2, "real", "real", 40, 90, 200};
inline constexpr ValueKind stringKind{3, "string", "string", 210, 130, 20};
inline constexpr ValueKind valueKinds[] = {integerKind, realKind, stringKind};

// The row of the id; the integer's for an id of no kind, which the host
// reads as an integer everywhere.
constexpr const ValueKind& valueKind(int id) {
    for (const ValueKind& kind : valueKinds)
        if (kind.id == id) return kind;
    return valueKinds[0];
}

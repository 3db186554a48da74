#pragma once

// The kinds of value that pins carry, one row each, and every name the
// host and the modules give a kind. Depends on nothing, so that text
// functions apart from the host libraries use the same table.

struct ValueKind {
    // The id that the host's data wrappers carry (tarnel/JDataType.h).
    int id;
    // The kind of a pin in the class listing, the pictures and the messages
    // about links. The third kind is "text" to the host and its users
    // (settings, the Text module, the messages about values), but "string"
    // here: the word of its pins' tags (string_0) and of the JSON, which
    // are named so for good.
    const char* name;
    // A value of the kind, as a message about a value or a setting names
    // it: "takes an integer", "a real", "a text".
    const char* withArticle;
    // The kind in the canvas's JSON and the XServer's, whose first letter
    // names it in a "/set?" query.
    const char* shortName;
    // The colour the host paints pins of the kind in.
    unsigned char red, green, blue;
};

inline constexpr ValueKind integerKind{1, "integer", "an integer", "int", 0, 0, 0};
inline constexpr ValueKind realKind{2, "real", "a real", "real", 40, 90, 200};
inline constexpr ValueKind textKind{3, "string", "a text", "string", 210, 130, 20};
inline constexpr ValueKind valueKinds[] = {integerKind, realKind, textKind};

// The row of the id; the integer's for an id of no kind, which the host
// reads as an integer everywhere.
constexpr const ValueKind& valueKind(int id) {
    for (const ValueKind& kind : valueKinds)
        if (kind.id == id) return kind;
    return valueKinds[0];
}

/*
 * Carries a colour as three plain ints, compared by component; the named constants get their
 * values in JGraphics.cpp.
 */
#pragma once

class JColor {
public:
    constexpr JColor(int r, int g, int b) : r(r), g(g), b(b) {}

    static const JColor red;
    static const JColor green;
    static const JColor black;
    static const JColor white;

    bool operator==(const JColor& o) const { return r == o.r && g == o.g && b == o.b; }
    bool operator!=(const JColor& o) const { return !(*this == o); }

    int r, g, b;
};

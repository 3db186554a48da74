#pragma once

// A rectangle in device units.
struct JRect {
    JRect() = default;
    JRect(int x, int y, int width, int height) : x(x), y(y), width(width), height(height) {}
    bool operator==(const JRect& o) const {
        return x == o.x && y == o.y && width == o.width && height == o.height;
    }

    int x = 0, y = 0, width = 0, height = 0;
};

// The part of the device that needs drawing; the host draws whole modules.
class JRegion {};

#pragma once

#include "fundor/JObject.h"

// A point on the canvas, in canvas units.
class JFPoint : public JObject {
public:
    JFPoint() = default;
    JFPoint(double x, double y) : x(x), y(y) {}
    bool operator==(const JFPoint& o) const { return x == o.x && y == o.y; }
    JObject* clone() const override { return new JFPoint(*this); }

    double x = 0, y = 0;
};

// A rectangle on the canvas: its top left corner and its size.
class JFRect : public JFPoint {
public:
    JFRect() = default;
    JFRect(double x, double y, double width, double height) : JFPoint(x, y), width(width), height(height) {}
    bool operator==(const JFRect& o) const {
        return JFPoint::operator==(o) && width == o.width && height == o.height;
    }
    JObject* clone() const override { return new JFRect(*this); }

    double width = 0, height = 0;
};

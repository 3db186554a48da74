// Where pins and link ends lie: pin n is place n - first of count places
// laid along one side of the module, from start over length of that side.
// A pin whose place lies outside its row has no area and is not drawn.
#include <algorithm>

#include "tarnel/JModuleObj.h"

namespace {

// The half puts a pin in the middle of its place: the second of 4 places over a whole side lies at
// 1.5 / 4 = 0.375. The max keeps an empty row from dividing by zero, as the point operations call
// this without hasPlace().
double along(int n, int first, int count, double start, double length) {
    return start + length * (n - first + 0.5) / std::max(count, 1);
}

// With first 2 and count 3, pins 2, 3 and 4 have a place; with count 0 none has.
bool hasPlace(int n, int first, int count) { return n >= first && n - first < count; }

}  // namespace

// The square's right edge touches the frame. For x 50, y 100, height 80, size 10 and a pin at
// 0.375, the centre is at 130 and the square starts at (40, 125).
JFRect JModuleObj::leftArea(int n, int first, int count, double start, double length, int size) {
    if (!hasPlace(n, first, count)) return JFRect();
    double centre = y + height * along(n, first, count, start, length);
    return JFRect(x - size, centre - size / 2.0, size, size);
}

JFRect JModuleObj::topArea(int n, int first, int count, double start, double length, int size) {
    if (!hasPlace(n, first, count)) return JFRect();
    double centre = x + width * along(n, first, count, start, length);
    return JFRect(centre - size / 2.0, y - size, size, size);
}

// Starts at the frame's right edge, so size is not subtracted from the x position as it is on the
// left.
JFRect JModuleObj::rightArea(int n, int first, int count, double start, double length, int size) {
    if (!hasPlace(n, first, count)) return JFRect();
    double centre = y + height * along(n, first, count, start, length);
    return JFRect(x + width, centre - size / 2.0, size, size);
}

JFRect JModuleObj::bottomArea(int n, int first, int count, double start, double length, int size) {
    if (!hasPlace(n, first, count)) return JFRect();
    double centre = x + width * along(n, first, count, start, length);
    return JFRect(centre - size / 2.0, y + height, size, size);
}

// Unlike the areas, points have no empty result: a pin past its row still gets one, further along
// the line. Pin 2 of a two-place row over the whole side lands at 1.25 of the height.
JFPoint JModuleObj::leftPoint(int n, JLinkObj&, int first, int count, double start, double length) {
    return JFPoint(x, y + height * along(n, first, count, start, length));
}

JFPoint JModuleObj::topPoint(int n, JLinkObj&, int first, int count, double start, double length) {
    return JFPoint(x + width * along(n, first, count, start, length), y);
}

JFPoint JModuleObj::rightPoint(int n, JLinkObj&, int first, int count, double start, double length) {
    return JFPoint(x + width, y + height * along(n, first, count, start, length));
}

JFPoint JModuleObj::bottomPoint(int n, JLinkObj&, int first, int count, double start, double length) {
    return JFPoint(x + width * along(n, first, count, start, length), y + height);
}

// The default takes bottomFace, and any value outside the four faces as well.
JFRect JModuleObj::rowArea(int pin, const PinRow& row, int size) {
    switch (row.face) {
        case leftFace:
            return leftArea(pin, row.first, row.places, row.start, row.length, size);
        case topFace:
            return topArea(pin, row.first, row.places, row.start, row.length, size);
        case rightFace:
            return rightArea(pin, row.first, row.places, row.start, row.length, size);
        default:
            return bottomArea(pin, row.first, row.places, row.start, row.length, size);
    }
}

JFPoint JModuleObj::rowPoint(int pin, JLinkObj& link, const PinRow& row) {
    switch (row.face) {
        case leftFace:
            return leftPoint(pin, link, row.first, row.places, row.start, row.length);
        case topFace:
            return topPoint(pin, link, row.first, row.places, row.start, row.length);
        case rightFace:
            return rightPoint(pin, link, row.first, row.places, row.start, row.length);
        default:
            return bottomPoint(pin, link, row.first, row.places, row.start, row.length);
    }
}

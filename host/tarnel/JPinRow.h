#pragma once

// Where a module's pins sit: the four faces of its frame, and a row of pins
// along one of them, as JModuleObj::rowArea and rowPoint take it.

// A side of the frame, coded as inputFace() and outputFace() give it.
enum JFace { leftFace = 0, topFace = 1, rightFace = 2, bottomFace = 3 };

// A row of pins on one face: the pin in its first place, the number of
// places, and where the row begins and how much of the side it covers, as
// fractions of the side. Each declared pin (tarnel/JPin.h) names its row,
// which the area, face and point operations all read.
struct PinRow {
    JFace face;
    int first;
    int places;
    double start;
    double length;
};

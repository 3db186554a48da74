/*
 * Checks where pins lie along a module's frame, using a fixed frame at 10,20 of size 100 by 50. A
 * pin that has no place in its row gets an area of zero width and must not be painted.
 */
#include <gtest/gtest.h>

#include "tarnel/JModuleObj.h"

namespace {

// Two outputs on the right face, but a row of one place: output 1 has none.
class OneRowModule : public JAddObj {
public:
    OneRowModule() {
        x = 10;
        y = 20;
        width = 100;
        height = 50;
        outputCount = 2;
    }
    // The single place is centred in the part from 0.1 to 0.9 of the height, at 0.1 + 0.8 / 2 =
    // 0.5.
    JFRect outputArea(int output) override { return rightArea(output, 0, 1, 0.1, 0.8, 6); }
    JFPoint outputPoint(int output, JLinkObj& link) override {
        return rightPoint(output, link, 0, 1, 0.1, 0.8);
    }
    JFRect topPin(int n) { return topArea(n, 0, 2, 0.25, 0.5, 6); }
};

}  // namespace

TEST(PinGeometryTest, aPinSitsAtItsPlaceInTheRowJustOutsideTheFrame) {
    OneRowModule module;
    JLinkObj link(&module, 0, nullptr, 0);
    EXPECT_EQ(module.outputArea(0), JFRect(110, 42, 6, 6));  // centred at y 20 + 50 * 0.5
    EXPECT_EQ(module.outputPoint(0, link), JFPoint(110, 45));
    // Two places share the part from 0.25 to 0.75, so the first centre is at 0.375: x is 10 + 37.5
    // - 3 = 44.5, and y is 20 - 6 = 14.
    EXPECT_EQ(module.topPin(0), JFRect(10 + 100 * 0.375 - 3, 14, 6, 6));
    EXPECT_EQ(module.topPin(1), JFRect(10 + 100 * 0.625 - 3, 14, 6, 6));
}

TEST(PinGeometryTest, aPinWithNoPlaceInItsRowHasNoAreaAndIsNotDrawn) {
    OneRowModule module;
    EXPECT_EQ(module.outputArea(1).width, 0);
    JGraphics g;
    JRegion region;
    module.paint(g, 0, 0, region, 1);
    int pins = 0;
    for (const JDrawing& drawing : g.drawings())
        if (drawing.kind == JDrawing::fillRect && drawing.rect.width == 6) ++pins;
    // Pins are counted by their width of 6; only output 0 has one.
    EXPECT_EQ(pins, 1);
}

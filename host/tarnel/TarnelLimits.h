#pragma once

#include "fundor/FundorLimits.h"

// The bounds of tarnel, in one place: each says what it bounds and why it is
// the figure it is.

// The deliveries nested on one thread (hostside/JModuleHostSide.cpp): deeper
// than this is a loop of links without a break, and going on would overflow
// the thread's stack.
constexpr int mostDeliveryDepth = 1000;

// The reach of the framework's place properties, x, y, width and height
// (JModuleObj::getProperties): what a patch file holds, so that whatever the
// sheet offers saves, and a module that a patch placed far out can still be
// moved a step.
constexpr int mostPropertyCoordinate = static_cast<int>(mostCanvasCoordinate);

// How far device units stay from 0, so that the sums a face makes of a few
// of them (x + width) stay within an int wherever a module is placed.
constexpr double mostDeviceUnits = 1 << 26;

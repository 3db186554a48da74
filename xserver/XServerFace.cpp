// The face: the two lines of text, the state square, and where the pins and
// the ends of their links lie.
#include <cstdio>

#include "XServer.h"
#include "XServerPinTable.h"
#include "pictel/JColor.h"

using namespace xserverpins;

namespace {

constexpr char faceTitle[] = "XML Server";
constexpr char portFormat[] = "port: %d";
constexpr int portTextSize = 32;  // "port: " and any int

// The square needs room for itself beside the text: a module shows it only
// while it is more than this many squares wide and high.
constexpr int squareRoom = 3;

}  // namespace

void XServer::paint(JGraphics g, double a, double b, JRegion& region, double c) {
    JModuleObj::paint(g, a, b, region, c);
    const JRect extent = getIExtent(a, b, c);
    const int side = depth2;
    if (extent.width <= squareRoom * side || extent.height <= squareRoom * side) return;
    // Green once a client has reached the server; it stays green.
    g.setJColor(requestSeen ? JColor::green : JColor::red);
    g.fillRect(extent.x + side, extent.y + side, side, side);
}

void XServer::draw(JGraphics g, int left, int top, int faceWidth, int faceHeight) {
    drawText(g, faceTitle, JRect(left, top + faceHeight / 12, faceWidth, faceHeight / 3));
    char portText[portTextSize];
    std::snprintf(portText, sizeof portText, portFormat, port);
    drawText(g, portText, JRect(left, top + faceHeight / 2, faceWidth, faceHeight / 3));
}

// The value outputs lie in the row that numberOutputValues lays out.
JFRect XServer::outputArea(int output) {
    return rowArea(output, valueOutputRow(output, numberOutputValues), pinSize);
}

int XServer::outputFace(int output) { return valueOutputRow(output, numberOutputValues).face; }

JFPoint XServer::outputPoint(int output, JLinkObj& link) {
    return rowPoint(output, link, valueOutputRow(output, numberOutputValues));
}

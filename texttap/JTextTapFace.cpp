// The face: the name of the file, or the module's own name until one is set.
#include "pictel/JRect.h"
#include "texttap/JTextTapObj.h"

namespace {

constexpr const char* unnamedLabel = "TextFile";

}  // namespace

void JTextTapObj::draw(JGraphics g, int left, int top, int faceWidth, int faceHeight) {
    JString label = fileName.length() != 0 ? fileName : JString(unnamedLabel, plainTextMode);
    drawText(g, label, JRect(left, top, faceWidth, faceHeight));
}

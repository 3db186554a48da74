/*
 * Records drawing calls in a list that all copies of a graphics share under one mutex, each entry
 * keeping the colour that was current in the copy that drew it.
 */
#include "pictel/JGraphics.h"

// A constexpr constructor with constant arguments makes these ready before any dynamic initialiser
// runs, in whichever file.
const JColor JColor::red(220, 40, 40);
const JColor JColor::green(40, 170, 60);
const JColor JColor::black(0, 0, 0);
const JColor JColor::white(255, 255, 255);

JGraphics::JGraphics() : record_(std::make_shared<Record>()) {}

void JGraphics::fillRect(int x, int y, int width, int height) {
    add({JDrawing::fillRect, color_, JRect(x, y, width, height), {}});
}

void JGraphics::frameRect(int x, int y, int width, int height) {
    add({JDrawing::frameRect, color_, JRect(x, y, width, height), {}});
}

void JGraphics::drawText(const std::string& label, JRect rect) { add({JDrawing::text, color_, rect, label}); }

std::vector<JDrawing> JGraphics::drawings() const {
    std::lock_guard<std::mutex> lock(record_->mutex);
    return record_->drawings;
}

void JGraphics::add(JDrawing drawing) {
    std::lock_guard<std::mutex> lock(record_->mutex);
    record_->drawings.push_back(std::move(drawing));
}

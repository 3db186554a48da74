#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "pictel/JColor.h"
#include "pictel/JRect.h"

// One thing drawn, in the order drawn.
struct JDrawing {
    enum Kind { fillRect, frameRect, text };
    Kind kind;
    JColor color;
    JRect rect;
    std::string label;  // for text: drawn inside rect
};

// A drawing surface that records what is drawn, so that a renderer (SVG) or a
// test can read it back. It is passed by value: every copy draws into the
// same record, each with its own current colour.
class JGraphics {
public:
    JGraphics();

    void setJColor(JColor color) { color_ = color; }
    JColor color() const { return color_; }
    void fillRect(int x, int y, int width, int height);
    void frameRect(int x, int y, int width, int height);
    void drawText(const std::string& label, JRect rect);

    // Everything drawn so far through this graphics or any copy of it.
    std::vector<JDrawing> drawings() const;

private:
    struct Record {
        std::mutex mutex;
        std::vector<JDrawing> drawings;
    };
    void add(JDrawing drawing);

    std::shared_ptr<Record> record_;
    JColor color_ = JColor::black;
};

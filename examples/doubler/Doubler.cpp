// Doubler: the smallest useful plug-in. An integer on its input "in" goes out
// doubled on its output "out". See "Adding a plug-in" in the README.
#include "tarnel/JModuleObj.h"

namespace {

class Doubler : public JAddObj {
public:
    Doubler() {
        inputCount = 1;
        outputCount = 1;
        width = 80;
        height = 40;
    }

    // Who the module is: the registry makes every Doubler as a clone of one.
    const char* className() const override { return "Doubler"; }
    JObject* clone() const override { return new Doubler(*this); }

    // Its pins: names and kinds.
    JString inputTag(int) override { return "in"; }
    JString outputTag(int) override { return "out"; }
    int inputType(int) override { return JIntegerData::id; }
    int outputType(int) override { return JIntegerData::id; }

    // A value arrives: fetch it, then send the result on.
    void engine(int, JLinkObj& link) override {
        doubled_ = 2 * link.fetch<int>();
        broadcast(0);
    }
    // A receiver fetches the output's value through its own wrapper.
    void access(int, JLinkObj&, const JDataType& data) override { handOut(data, doubled_); }

    // The face, drawn inside the frame that the host draws.
    void draw(JGraphics g, int x, int y, int width, int height) override {
        drawText(g, "x 2", JRect(x, y, width, height));
    }

private:
    int doubled_ = 0;
};

}  // namespace

// Runs when the host loads the library; the registry keeps its own clone.
REGISTER_MODULE(Doubler);

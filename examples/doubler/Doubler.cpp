// Doubler: the smallest useful plug-in. An integer on its input "in" goes out
// doubled on its output "out". See "Adding a plug-in" in the README.
#include "patchhost/plugin.h"

namespace {

class Doubler : public JAddObj {
public:
    Doubler() {
        declarePins({{"in", JIntegerData::id}}, {{"out", JIntegerData::id}});
        width = 80;
        height = 40;
    }
    const char* className() const override { return "Doubler"; }
    JObject* clone() const override { return new Doubler(*this); }

    void engine(int, JLinkObj& link) override {
        doubled_ = 2 * link.fetch<int>();
        broadcast(0);
    }
    void access(int, JLinkObj&, const JDataType& data) override { handOut(data, doubled_); }
    void draw(JGraphics g, int left, int top, int faceWidth, int faceHeight) override {
        drawText(g, "left 2", JRect(left, top, faceWidth, faceHeight));
    }

private:
    int doubled_ = 0;
};

}  // namespace

REGISTER_MODULE(Doubler);

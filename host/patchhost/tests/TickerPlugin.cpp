// The README's Ticker, as written there: from the patch's start it sends a
// count on "tick" every "period" milliseconds, on a JModuleThread.
#include "patchhost/plugin.h"

namespace {

class Ticker : public JAddObj {
public:
    Ticker() {
        declarePins({}, {{"tick", JIntegerData::id}});
        declareSettings(
            {JSetting::integer("period", &Ticker::period, 1000, 10, 60000).label("period in ms")});
    }
    const char* className() const override { return "Ticker"; }
    JObject* clone() const override { return new Ticker(*this); }
    void start() override { ticking_.start(*this, &Ticker::tick); }
    void access(int, JLinkObj&, const JDataType& data) override { handOut(data, ticks_.load()); }

    JAtomic<int> period = 1000;

private:
    void tick(JModuleThread& thread) {
        while (thread.pauseFor(period)) {
            ++ticks_;
            broadcast(0);
        }
    }

    JAtomic<int> ticks_;
    JModuleThread ticking_;  // last: it stops before the members its body uses go
};

}  // namespace

REGISTER_MODULE(Ticker);

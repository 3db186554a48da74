// A plug-in as a new author writes it from `patchhost new-plugin smoother`:
// the README's Smoother, a real on "in" smoothed by its setting "factor".
#include "patchhost/plugin.h"

class Smoother : public JAddObj {
public:
    Smoother() {
        declarePins({{"in", JRealData::id}}, {{"out", JRealData::id}});
        declareSettings({JSetting::real("factor", &Smoother::factor, 0.5, 0, 1).label("smoothing factor")});
    }
    const char* className() const override { return "Smoother"; }
    JObject* clone() const override { return new Smoother(*this); }
    void engine(int, JLinkObj& link) override {
        smoothed_ += factor * (link.fetch<double>() - smoothed_);
        broadcast(0);
    }
    void access(int, JLinkObj&, const JDataType& data) override { handOut(data, smoothed_); }

    double factor = 0.5;

private:
    double smoothed_ = 0;
};

REGISTER_MODULE(Smoother);

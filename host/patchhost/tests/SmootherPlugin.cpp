// A module with a real setting within a range: each value on "in" moves
// "out" the factor's part of the way towards it. A factor of 0 is in the
// range but refused, with the reason.
#include "tarnel/JModuleObj.h"

namespace {

class Smoother : public JAddObj {
public:
    Smoother() {
        declarePins({{"in", JRealData::id}}, {{"out", JRealData::id}});
        declareSettings({JSetting::real("factor", &Smoother::factor, 0.5, 0, 1).label("smoothing factor")});
    }
    const char* className() const override { return "Smoother"; }
    JObject* clone() const override { return new Smoother(*this); }

    bool updateProperty(JProperty& property) override {
        auto* real = dynamic_cast<JRealProperty*>(&property);
        if (real && real->getName() == "factor" && real->value == 0) {
            property.refusal = "a factor of 0 never moves";
            return false;
        }
        return JAddObj::updateProperty(property);
    }
    void engine(int, JLinkObj& link) override {
        smoothed_ += factor * (link.fetch<double>() - smoothed_);
        broadcast(0);
    }
    void access(int, JLinkObj&, const JDataType& data) override { handOut(data, smoothed_); }

    // Its default is the declaration's.
    double factor;

private:
    double smoothed_ = 0;
};

}  // namespace

REGISTER_MODULE(Smoother);

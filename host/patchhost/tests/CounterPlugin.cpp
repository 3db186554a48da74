// A module with a yes/no and a list setting: each value on "in" adds "step"
// to a count, which goes out on "out" as a text in the chosen format; with
// "skip zero" on, a 0 adds nothing. Its fields are made with values unlike
// the declared defaults: what a new Counter has is the declaration's.
#include <bitset>
#include <cstdio>

#include "tarnel/JModuleObj.h"

namespace {

class Counter : public JAddObj {
public:
    enum Format { decimal, hex, binary };

    Counter() {
        declarePins({{"in", JIntegerData::id}}, {{"out", JStringData::id}});
        declareSettings(
            {JSetting::integer("step", &Counter::step, 7, 1, 100).label("count step"),
             JSetting::yesNo("skipZero", &Counter::skipZero, false).label("skip zero"),
             JSetting::choice("format", &Counter::format, {"decimal", "hex", "binary"}, decimal)});
    }
    const char* className() const override { return "Counter"; }
    JObject* clone() const override { return new Counter(*this); }

    void engine(int, JLinkObj& link) override {
        if (link.fetch<int>() == 0 && skipZero) return;
        count_ += step;
        broadcast(0);
    }
    void access(int, JLinkObj&, const JDataType& data) override { handOut(data, JString(countText())); }

    int step = 0;
    bool skipZero = true;
    int format = binary;

private:
    std::string countText() const {
        if (format == binary) return std::bitset<16>(static_cast<unsigned>(count_)).to_string();
        char text[16];
        std::snprintf(text, sizeof text, format == hex ? "%x" : "%d", count_);
        return text;
    }

    int count_ = 0;
};

}  // namespace

REGISTER_MODULE(Counter);

// A plug-in as a new author writes it from `patchhost new-plugin counter`:
// it counts the integers that arrive on "in" and sends the count on "count",
// and as a text in the format its list setting chooses on "text"; its yes/no
// setting leaves zeros uncounted.
#include <bitset>
#include <cstdio>
#include <string>

#include "patchhost/plugin.h"

namespace {

enum Format { decimal, hex, binary };

std::string formatted(int count, int format) {
    if (format == binary) return std::bitset<32>(static_cast<unsigned>(count)).to_string().substr(24);
    char text[16];
    std::snprintf(text, sizeof text, format == hex ? "%x" : "%d", count);
    return text;
}

}  // namespace

class Counter : public JAddObj {
public:
    Counter() {
        declarePins({{"in", JIntegerData::id}}, {{"count", JIntegerData::id}, {"text", JStringData::id}});
        declareSettings(
            {JSetting::yesNo("skipZero", &Counter::skipZero, false).label("leave zeros out"),
             JSetting::choice("format", &Counter::format, {"decimal", "hex", "binary"}, decimal)});
    }
    const char* className() const override { return "Counter"; }
    JObject* clone() const override { return new Counter(*this); }
    void engine(int, JLinkObj& link) override {
        if (skipZero && link.fetch<int>() == 0) return;
        ++count_;
        broadcast(0);
        broadcast(1);
    }
    void access(int output, JLinkObj&, const JDataType& data) override {
        if (output == 0)
            handOut(data, count_);
        else
            handOut(data, formatted(count_, format));
    }

    bool skipZero = false;
    int format = decimal;

private:
    int count_ = 0;
};

REGISTER_MODULE(Counter);

// The checks of what a module class declares, made once as it registers:
// a mistake in a table of pins or settings otherwise shows only much later,
// as a link that reaches the wrong pin or a sheet that cannot be right.
#include <set>

#include "tarnel/JModuleObj.h"

namespace {

bool isKindOfValue(int kind) {
    return kind == JIntegerData::id || kind == JRealData::id || kind == JStringData::id;
}

// The first mistake among the pins of one direction ("input", "output").
std::string pinsFault(const std::vector<JPin>& pins, const std::string& direction) {
    std::set<std::string> tags;
    for (size_t n = 0; n < pins.size(); ++n) {
        const JPin& pin = pins[n];
        if (!isKindOfValue(pin.kind))
            return "declares the " + direction + " '" + pin.tag + "' of kind " + std::to_string(pin.kind) +
                   ", which is no kind of value: use JIntegerData::id, JRealData::id or JStringData::id";
        if (!pin.tag.empty() && !tags.insert(pin.tag).second)
            return "declares the " + direction + " tag '" + pin.tag + "' twice: give each " + direction +
                   " a tag of its own";
    }
    return std::string();
}

std::string settingsFault(const std::vector<JSetting>& settings) {
    std::set<std::string> names;
    for (const JSetting& setting : settings) {
        if (!names.insert(setting.name()).second)
            return "declares the setting '" + setting.name() + "' twice: declare each setting once";
        if (std::string fault = setting.declarationFault(); !fault.empty()) return fault;
    }
    return std::string();
}

}  // namespace

std::string JModuleObj::declarationFault() const {
    if (pins_) {
        if (std::string fault = pinsFault(pins_->inputs, "input"); !fault.empty()) return fault;
        if (std::string fault = pinsFault(pins_->outputs, "output"); !fault.empty()) return fault;
    }
    return settingsFault(declaredSettings());
}

#pragma once

#include <climits>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fundor/JString.h"
#include "tarnel/JProperty.h"
#include "tarnel/JValue.h"

class JDictionary;
class JModuleObj;
class JOutputStream;

// The kinds of setting: a whole number, a real, a text, a yes/no, and a
// choice among labels (the number of the chosen label). A yes/no is the
// choice of "no" and "yes"; both are settings with choices, which the
// property sheet offers as a JIntegerListProperty.
enum class JSettingKind { integer, real, text, yesNo, choice };

// One setting of a module, declared once (JModuleObj::declareSettings): its
// name (the saved key and the property's name), kind, range, default and
// label. The property sheet, the saved entry, the reading of it and the
// host's checks of a patch file all follow from it.
//
// A setting is bound to a field of its module:
//   JSetting::real("factor", &Smoother::factor, 0.5, 0, 1).label("smoothing")
// The field may be any type that converts to and from the setting's value
// (an int, a bool or a std::atomic of them for the number kinds, a double,
// a JString). The declaration decides its default: declareSettings sets the
// field to it, whatever the field was initialised with. The base class reads
// and writes it on the host's thread under the patch lock (the sheet,
// saving, reading); a field that a thread of the module's own reads outside
// that lock is an atomic, as the XServer's debug.
//
// A patch file saves a yes/no or a choice as the number of its label, and
// reads it by the number or by the label (`format hex`, `skipZero yes`).
class JSetting {
public:
    using Getter = std::function<JValue(JModuleObj&)>;
    using Setter = std::function<void(JModuleObj&, const JValue&)>;

    template <typename Module, typename Field>
    static JSetting integer(std::string name, Field Module::*field, int defaultValue, int minimum,
                            int maximum) {
        return JSetting(JSettingKind::integer, std::move(name), defaultValue, minimum, maximum,
                        fieldGetter<int>(field), fieldSetter<int>(field));
    }
    template <typename Module, typename Field>
    static JSetting real(std::string name, Field Module::*field, double defaultValue, double minimum,
                         double maximum) {
        return JSetting(JSettingKind::real, std::move(name), defaultValue, minimum, maximum,
                        fieldGetter<double>(field), fieldSetter<double>(field));
    }
    template <typename Module>
    static JSetting text(std::string name, JString Module::*field, std::string defaultValue = std::string()) {
        auto get = [field](JModuleObj& m) -> JValue { return (static_cast<Module&>(m).*field).str(); };
        auto set = [field](JModuleObj& m, const JValue& v) {
            static_cast<Module&>(m).*field = JString(std::get<std::string>(v));
        };
        return JSetting(JSettingKind::text, std::move(name), std::move(defaultValue), 0, 0, get, set);
    }
    template <typename Module, typename Field>
    static JSetting yesNo(std::string name, Field Module::*field, bool defaultValue) {
        auto set = [field](JModuleObj& m, const JValue& v) {
            static_cast<Module&>(m).*field = std::get<int>(v) != 0;
        };
        return JSetting(JSettingKind::yesNo, std::move(name), int(defaultValue), 0, 1,
                        fieldGetter<int>(field), set);
    }
    template <typename Module, typename Field>
    static JSetting choice(std::string name, Field Module::*field, std::vector<std::string> labels,
                           int defaultValue) {
        JSetting setting(JSettingKind::choice, std::move(name), defaultValue, 0, int(labels.size()) - 1,
                         fieldGetter<int>(field), fieldSetter<int>(field));
        setting.labels_ = std::move(labels);
        return setting;
    }
    // A setting whose value the module keeps in its own way; a yes/no has
    // the labels "no" and "yes".
    JSetting(JSettingKind kind, std::string name, JValue defaultValue, double minimum, double maximum,
             Getter get, Setter set);

    // What the property sheet shows for it; its name unless given.
    JSetting& label(std::string text);
    // A wider range that a saved value may have and still be taken as
    // written (the sheet offers the narrower one); a saved value beyond it
    // loads as the default, and the host warns of it.
    JSetting& savedWithin(double minimum, double maximum);
    // What a dictionary without the key loads; without it, such a load
    // keeps the module's value.
    JSetting& whenMissing(JValue value);

    const std::string& name() const { return name_; }
    const std::string& labelText() const { return label_.empty() ? name_ : label_; }
    JSettingKind kind() const { return kind_; }
    const JValue& defaultValue() const { return default_; }
    double minimum() const { return minimum_; }
    double maximum() const { return maximum_; }
    // The labels of a choice, or "no" and "yes" of a yes/no, in the order of
    // their numbers.
    const std::vector<std::string>& labels() const { return labels_; }
    // The number of a choice's or a yes/no's label; none for another label or
    // another kind of setting.
    std::optional<int> choiceOf(const std::string& label) const;
    // What a person is told of the setting: its label when it has one of
    // its own, the kind and the range ("smoothing factor: a real from 0.0
    // to 1.0", "an integer", "a text", "yes or no (0 no, 1 yes)", "one of 0
    // decimal, 1 hex").
    std::string description() const;
    // What is wrong with the declaration itself (a range whose minimum is
    // above its maximum, a default outside the range, a choice without
    // labels), as a line that says how to mend it; empty when nothing is.
    std::string declarationFault() const;

    // The module's value of the setting now.
    JValue valueOf(JModuleObj& module) const { return get_(module); }
    // Gives the module the declared default.
    void setDefault(JModuleObj& module) const { set_(module, default_); }
    // The property the sheet shows for the module's value, with its label.
    std::unique_ptr<JProperty> property(JModuleObj& module) const;
    // Stores the value of an edited property of this setting, unchecked:
    // the sheet keeps it within the range. False, with the property's
    // refusal set, for a property of another kind.
    bool take(JModuleObj& module, JProperty& property) const;
    void save(JModuleObj& module, JOutputStream& out) const;
    void load(JModuleObj& module, JDictionary& in) const;
    // Why a saved value will not load as written ("factor 3 is outside 0 to
    // 1: it takes its default 0.5", "skipZero 2 is not 0 or 1: it loads as
    // yes"); empty when it will.
    std::string savedValueWarning(const JObject& saved) const;

private:
    template <typename Value, typename Module, typename Field>
    static Getter fieldGetter(Field Module::*field) {
        return
            [field](JModuleObj& m) -> JValue { return static_cast<Value>(static_cast<Module&>(m).*field); };
    }
    template <typename Value, typename Module, typename Field>
    static Setter fieldSetter(Field Module::*field) {
        return
            [field](JModuleObj& m, const JValue& v) { static_cast<Module&>(m).*field = std::get<Value>(v); };
    }
    // The saved value as this setting's kind; none for a value of another kind.
    std::optional<JValue> savedValue(const JObject& saved) const;
    bool loadsAsWritten(const JValue& value) const;
    std::string kindAndRange() const;
    bool defaultWithinRange() const;
    // A text or a bare word given to a choice or a yes/no that names none of
    // its labels: it loads as the default.
    bool isUnknownLabel(const JObject& saved) const;

    JSettingKind kind_;
    std::string name_;
    std::string label_;
    JValue default_;
    double minimum_, maximum_;
    double savedMinimum_, savedMaximum_;
    std::optional<JValue> missing_;
    std::vector<std::string> labels_;
    Getter get_;
    Setter set_;
};

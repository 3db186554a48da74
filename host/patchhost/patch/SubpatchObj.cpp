/*
 * Runs a patch file as one module inside another patch. The constructor turns the class's pins and
 * settings into the module's own, and build() reads the file into a private PatchDocument and ties
 * its Inlets and Outlets to those pins. A value then goes from engine() to an Inlet, through the
 * inner patch to an Outlet, and by its callback into outputValues_, from which access() serves the
 * receivers. Until build() succeeds, and again after close(), there is no inner patch and input is
 * dropped.
 */
#include "patch/SubpatchObj.h"

#include <climits>
#include <limits>

#include "fundor/JException.h"
#include "fundor/JPersistence.h"
#include "hostside/JModuleHostSide.h"
#include "patch/PatchDocument.h"
#include "patch/PatchReader.h"
#include "patch/SubpatchPins.h"

namespace {

// The size of an instance on the canvas, until the patch gives it one.
constexpr double instanceWidth = 100;
constexpr double instanceHeight = 50;

// Anything that is neither an integer nor a real must be a JString: the cast to a reference throws
// std::bad_cast otherwise.
JValue valueOf(const JObject& given) {
    if (auto* integer = dynamic_cast<const JInteger*>(&given)) return integer->value;
    if (auto* real = dynamic_cast<const JReal*>(&given)) return real->value;
    return dynamic_cast<const JString&>(given).str();
}

std::shared_ptr<const JObject> objectOf(const JValue& value) {
    if (auto* integer = std::get_if<int>(&value)) return std::make_shared<JInteger>(*integer);
    if (auto* real = std::get_if<double>(&value)) return std::make_shared<JReal>(*real);
    return std::make_shared<JString>(std::get<std::string>(value));
}

// The type of the default decides the setting's kind for good: a default of 5 makes an integer
// setting, 5.0 a real one. The accessors hold their own copy of the name, so they don't depend on
// the class object, which followClass() may replace.
JSetting settingOf(const SubpatchSetting& declared) {
    const std::string name = declared.name;
    auto get = [name](JModuleObj& m) { return static_cast<SubpatchObj&>(m).settingValue(name); };
    auto set = [name](JModuleObj& m, const JValue& v) {
        static_cast<SubpatchObj&>(m).setSettingValue(name, v);
    };
    const JValue defaultValue = valueOf(*declared.defaultValue);
    if (std::holds_alternative<int>(defaultValue))
        return JSetting(JSettingKind::integer, name, defaultValue, INT_MIN, INT_MAX, get, set);
    // lowest() is the most negative double; min() would be the smallest positive one and would
    // shut out zero and negative values.
    if (std::holds_alternative<double>(defaultValue))
        return JSetting(JSettingKind::real, name, defaultValue, std::numeric_limits<double>::lowest(),
                        std::numeric_limits<double>::max(), get, set);
    return JSetting(JSettingKind::text, name, defaultValue, 0, 0, get, set);
}

std::vector<JPin> pinsOf(const std::vector<SubpatchPin>& pins) {
    std::vector<JPin> declared;
    for (const SubpatchPin& pin : pins) declared.emplace_back(pin.tag, pin.kind);
    return declared;
}

}  // namespace

SubpatchObj::SubpatchObj(std::shared_ptr<const SubpatchClass> subpatchClass, const SubpatchScope& outer,
                         std::vector<std::string> pluginFolders)
    : class_(std::move(subpatchClass)), outer_(outer), pluginFolders_(std::move(pluginFolders)) {
    // Prefix and values belong to the surrounding reader, and build() fills in this instance's
    // own. The chain gains this class's file, so that a module inside it that names the same file
    // again is found to contain itself.
    outer_.prefix.clear();
    outer_.values.clear();
    outer_.chain.push_back(class_->path);
    declarePins(pinsOf(class_->inputs), pinsOf(class_->outputs));
    std::vector<JSetting> settings;
    for (const SubpatchSetting& setting : class_->settings) settings.push_back(settingOf(setting));
    declareSettings(std::move(settings));
    outputValues_.resize(class_->outputs.size());
    width = instanceWidth;
    height = instanceHeight;
}

// The inner patch and the inlet pointers into it are not copied, so a copy needs its own build().
// Its outputs start with fresh values, one for each output of the class.
SubpatchObj::SubpatchObj(const SubpatchObj& other)
    : JAddObj(other),
      JInnerPatch(other),
      class_(other.class_),
      outer_(other.outer_),
      pluginFolders_(other.pluginFolders_),
      values_(other.values_),
      outputValues_(other.class_->outputs.size()) {}

SubpatchObj::~SubpatchObj() = default;

// Throws std::out_of_range for a name that was never set.
JValue SubpatchObj::settingValue(const std::string& name) const { return values_.at(name); }

void SubpatchObj::setSettingValue(const std::string& name, const JValue& value) { values_[name] = value; }

// Uses the declared defaults even where this instance has other values, and leaves the prefix
// empty.
SubpatchScope SubpatchObj::classScope() const {
    SubpatchScope scope = outer_;
    scope.insideSubpatch = true;
    for (const SubpatchSetting& setting : class_->settings) scope.values[setting.name] = setting.defaultValue;
    return scope;
}

// Everything is read and checked in a local document first, so that each failure returns before
// the running patch is touched. For an instance named f1 the prefix is "f1/", and the pin in1 is
// looked up as "f1/in1".
bool SubpatchObj::build(std::string& error) {
    SubpatchScope scope = outer_;
    scope.prefix = hostSide(*this).name() + "/";
    scope.insideSubpatch = true;
    for (const auto& [name, value] : values_) scope.values[name] = objectOf(value);
    auto document = std::make_unique<PatchDocument>();
    if (!PatchReader::readSubpatch(*document, *class_, scope, pluginFolders_, false, error)) return false;
    std::vector<JInletObj*> inlets;
    for (const SubpatchPin& pin : class_->inputs) {
        auto* inlet = dynamic_cast<JInletObj*>(document->patch.find(scope.prefix + pin.tag));
        if (!inlet) {
            error = class_->path + ": the Inlet '" + pin.tag + "' was left out";
            return false;
        }
        inlets.push_back(inlet);
    }
    for (size_t output = 0; output < class_->outputs.size(); ++output) {
        auto* outlet =
            dynamic_cast<JOutletObj*>(document->patch.find(scope.prefix + class_->outputs[output].tag));
        if (!outlet) {
            error = class_->path + ": the Outlet '" + class_->outputs[output].tag + "' was left out";
            return false;
        }
        // The value is stored before the broadcast, because receivers fetch it through access().
        // The callback holds this object's address, and the Outlet that keeps it lives in the
        // document this object owns.
        outlet->passTo([this, output](const JValue& value) {
            outputValues_[output] = value;
            broadcast(int(output));
        });
    }
    // The patch it had closes before the new one may start: an XServer of
    // each listens on the same port.
    close();
    inner_ = std::move(document);
    inlets_ = std::move(inlets);
    // An instance that hasn't started yet leaves this to its own start().
    if (hostSide(*this).started()) inner_->patch.start();
    return true;
}

JPatch* SubpatchObj::innerPatch() { return inner_ ? &inner_->patch : nullptr; }

void SubpatchObj::engine(int input, JLinkObj& link) {
    // inlets_ is empty without an inner patch, so this check also covers an instance that is not
    // built.
    if (input < 0 || input >= int(inlets_.size())) return;
    inlets_[input]->pass(fetchValue(inputType(input), link));
}

void SubpatchObj::access(int output, JLinkObj&, const JDataType& data) {
    if (output >= 0 && output < int(outputValues_.size())) handOutValue(data, outputValues_[output]);
}

void SubpatchObj::draw(JGraphics g, int left, int top, int faceWidth, int faceHeight) {
    drawText(g, JString(class_->name), JRect(left, top, faceWidth, faceHeight));
}

void SubpatchObj::start() {
    if (inner_) inner_->patch.start();
}

void SubpatchObj::close() {
    // The inlets are owned by the inner patch, so the pointers go before it does.
    inlets_.clear();
    inner_.reset();
}

bool SubpatchObj::updateProperty(JProperty& property) {
    // Kept because the base class's update may write the new value into values_ before the patch
    // is known to read with it.
    const std::map<std::string, JValue> before = values_;
    if (!JAddObj::updateProperty(property)) return false;
    std::string error;
    // Without an inner patch the value is just kept for the first build().
    if (!inner_ || build(error)) return true;
    // The failed build() left the old patch running, so the old values go back to match it, and
    // the property carries the reason.
    values_ = before;
    property.refusal = JString(error);
    return false;
}

void SubpatchObj::readContent(JDictionary& in) {
    JAddObj::readContent(in);
    std::string error;
    // There is no result to return here, so a failed build is reported by throwing.
    if (inner_ && !build(error)) throw JException(error);
}

JModuleObj* addModuleOfClass(PatchDocument& document, const std::string& name, const std::string& className,
                             std::string& reason) {
    std::shared_ptr<const SubpatchClass> found;
    const SubpatchScope scope{std::string(), {}, {document.filePath}, document.subpatchClasses};
    // A registered class wins over a patch file of the same name.
    if (!JObject::isRegistered(className) && scope.classes)
        found = scope.classes->find(className, scope, document.pluginFolders, reason);
    // An empty reason means that no file was found, so the registry's add() makes the module or
    // says why not. A reason means that a file was found but is unusable.
    if (!found) return reason.empty() ? document.patch.add(name, className, reason) : nullptr;
    JModuleObj* module =
        document.patch.add(name, std::make_unique<SubpatchObj>(found, scope, document.pluginFolders), reason);
    // build() takes its prefix from the module's name, so it comes after the add; if it fails, the
    // module is taken out again.
    if (module && !static_cast<SubpatchObj*>(module)->build(reason)) {
        document.patch.remove(*module);
        return nullptr;
    }
    return module;
}

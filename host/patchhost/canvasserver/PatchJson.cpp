#include "canvasserver/PatchJson.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <mutex>
#include <set>
#include <utility>

#include "basis/ValueKinds.h"
#include "drawing/SvgDrawing.h"
#include "fundor/PatchFormat.h"
#include "hostside/GuardedCalls.h"
#include "hostside/JModuleHostSide.h"
#include "hostside/JPinNames.h"
#include "tarnel/JHostModules.h"
#include "tarnel/JValue.h"

using json = nlohmann::ordered_json;

namespace {

// A real as the canvas's JSON carries it: a number, or null for inf, -inf
// and nan, which JSON has no number for (withRealWord adds their word).
json jsonReal(double value) { return std::isfinite(value) ? json(value) : json(nullptr); }

// The object with "word", the real's patch-format word ("inf"), beside a
// value that jsonReal gave as null.
json withRealWord(json object, double value) {
    if (!std::isfinite(value)) object["word"] = patchReal(value);
    return object;
}

json valueJson(const JValue& value) {
    if (auto* integer = std::get_if<int>(&value)) return *integer;
    if (auto* real = std::get_if<double>(&value)) return jsonReal(*real);
    return std::get<std::string>(value);
}

// square: the face draws the pin's square, which a pointer may take.
json pinJson(const std::string& tag, int kind, const JFPoint& centre, const JFRect& area) {
    return {{"tag", tag},
            {"kind", valueKind(kind).shortName},
            {"x", centre.x},
            {"y", centre.y},
            {"square", area.width > 0}};
}

std::string labelOf(JObject& label) {
    // A label that is not a JString becomes an empty text rather than being left out, so that the
    // labels' positions still match the property's value.
    auto* text = dynamic_cast<JString*>(&label);
    return text ? text->str() : std::string();
}

// A property of the sheet; its "type" is the API's documented key for its
// kind, as a pin's "kind" is.
json propertyJson(JObject& object) {
    if (auto* number = dynamic_cast<JIntegerProperty*>(&object))
        return {{"name", number->getName().str()},
                {"type", "integer"},
                {"value", number->value},
                {"min", number->minimum},
                {"max", number->maximum}};
    if (auto* real = dynamic_cast<JRealProperty*>(&object))
        return withRealWord({{"name", real->getName().str()},
                             {"type", "real"},
                             {"value", jsonReal(real->value)},
                             {"min", real->minimum},
                             {"max", real->maximum}},
                            real->value);
    if (auto* choice = dynamic_cast<JIntegerListProperty*>(&object)) {
        json labels = json::array();
        for (int n = 0; n < choice->labels.size(); ++n) labels.push_back(labelOf(choice->labels[n]));
        return {{"name", choice->getName().str()},
                // The API's documented word for a choice.
                {"type", "switch"},
                {"value", choice->value},
                {"min", 0},
                {"max", std::max(choice->labels.size() - 1, 0)},
                {"labels", labels}};
    }
    if (auto* text = dynamic_cast<JStringProperty*>(&object))
        return {{"name", text->getName().str()}, {"type", "text"}, {"value", text->value.str()}};
    return nullptr;
}

// The module's own settings as a patch file's "KEY VALUE" lines, for a copy.
json settingsJson(JModuleObj& module) {
    JOutputStream content;
    saveContent(module, content);
    json lines = json::array();
    for (const auto& [key, value] : content.entries()) lines.push_back(key + " " + value);
    return lines;
}

// Whether each registered class makes modules, found once per class: a
// class stays what it is, and a clone runs a plug-in's code, which a
// request for the patch need not run again. The clone is made outside the
// mutex, as it may wait for the patch lock.
bool makesModules(const std::string& className) {
    static std::mutex mutex;
    static std::map<std::string, bool> known;
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto found = known.find(className);
        if (found != known.end()) return found->second;
    }
    // A class whose clone() throws is no use on the palette either.
    std::string error;
    const bool isModule = makeModule(std::string(), className, error) != nullptr;
    std::lock_guard<std::mutex> lock(mutex);
    known.emplace(className, isModule);
    return isModule;
}

}  // namespace

json classesJson(const std::vector<std::string>& patchFileClasses) {
    std::set<std::string> names(patchFileClasses.begin(), patchFileClasses.end());
    for (const std::string& name : JObject::registeredClasses())
        if (makesModules(name)) names.insert(name);
    return json(names);
}

// The indent of -1 gives the compact form, and a line break inside a text is escaped. The stream
// of events needs both, as a raw line break would end its data line early.
std::string jsonText(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

json moduleJson(JModuleObj& module, FaceForm face) {
    // The pins' centres need a link only for a pin without a square.
    JLinkObj noLink(nullptr, 0, nullptr, 0);
    json inputs = json::array(), outputs = json::array();
    for (int n = 0; n < module.inputCount; ++n) {
        json pin = pinJson(pinTag(module, n, false), module.inputType(n), inputCentre(module, n, noLink),
                           module.inputArea(n));
        pin["open"] = module.inputAllowed(n);
        inputs.push_back(pin);
    }
    std::vector<int> outputNumbers;
    for (int n = 0; n < module.outputCount; ++n) outputNumbers.push_back(n);
    for (int n : module.outputsPastCount()) outputNumbers.push_back(n);
    for (int n : outputNumbers) {
        json pin = pinJson(pinTag(module, n, true), module.outputType(n), outputCentre(module, n, noLink),
                           module.outputArea(n));
        pin["value"] = formatJValue(readOutput(module, n));
        outputs.push_back(pin);
    }
    json made = {
        {"name", hostSide(module).name()}, {"class", module.className()}, {"x", module.x}, {"y", module.y},
        {"width", module.width},           {"height", module.height}};
    if (face != FaceForm::leftOut)
        made["face"] = moduleSvg(module, face == FaceForm::bare ? PinTargets::leftOut : PinTargets::included);
    made["settings"] = settingsJson(module);
    made["inputs"] = std::move(inputs);
    made["outputs"] = std::move(outputs);
    if (std::string problem = hostSide(module).problem(); !problem.empty())
        made["problem"] = std::move(problem);
    return made;
}

json linkJson(JLinkObj& link) {
    return {{"from", fullTag(*link.from, link.output, true)},
            {"to", fullTag(*link.to, link.input, false)},
            {"value", formatJValue(readOutput(*link.from, link.output))}};
}

MappedText patchJsonText(JPatch& patch, FaceForm faces, const json& more, size_t sizeHint,
                         const std::vector<std::string>& patchFileClasses) {
    // A patch of a few modules takes a few pages; each page more than it
    // needs is never touched, and so costs nothing.
    constexpr size_t leastReserved = 64 * 1024;
    MappedText text;
    text.reserve(std::max(sizeHint, leastReserved));
    const char* separator = "";
    text += "{\"modules\":[";
    for (JModuleObj* module : patch.modules()) {
        text += std::exchange(separator, ",");
        text += jsonText(moduleJson(*module, faces));
    }
    separator = "";
    text += "],\"links\":[";
    for (const auto& link : patch.links()) {
        text += std::exchange(separator, ",");
        text += jsonText(linkJson(*link));
    }
    text += "],\"classes\":";
    text += jsonText(classesJson(patchFileClasses));
    for (const auto& [key, value] : more.items()) {
        text += ",";
        text += jsonText(key);
        text += ":";
        text += jsonText(value);
    }
    text += "}";
    return text;
}

json facesJson(JPatch& patch, double left, double top, double right, double bottom) {
    json faces = json::object();
    for (JModuleObj* module : patch.modules())
        if (module->x <= right && module->x + module->width >= left && module->y <= bottom &&
            module->y + module->height >= top)
            faces[hostSide(*module).name()] = moduleSvg(*module, PinTargets::leftOut);
    return {{"faces", faces}};
}

json changeJson(JPatch& patch, const PatchChange& change) {
    json modules = json::array(), removed = json::array(), linked = json::array(), unlinked = json::array();
    for (const std::string& name : change.modules) {
        if (JModuleObj* module = patch.find(name))
            modules.push_back(moduleJson(*module));
        else
            removed.push_back(name);
    }
    for (const LinkName& link : change.linked)
        for (const auto& made : patch.links())
            if (fullTag(*made->from, made->output, true) == link.first &&
                fullTag(*made->to, made->input, false) == link.second)
                linked.push_back(linkJson(*made));
    for (const LinkName& link : change.unlinked)
        unlinked.push_back({{"from", link.first}, {"to", link.second}});
    return {{"modules", modules}, {"removed", removed}, {"linked", linked}, {"unlinked", unlinked}};
}

json sheetJson(JModuleObj& module) {
    json properties = json::array();
    JArray all;
    std::string fault;
    // A module that cannot give its properties shows an empty sheet.
    if (!moduleProperties(module, all, fault)) reportModuleFault(fault);
    for (int n = 0; n < all.size(); ++n) {
        json property = propertyJson(all[n]);
        if (property.is_null()) continue;
        // A label of its own, where the module gives one, for the sheet to show.
        const JString label = static_cast<JProperty&>(all[n]).getLabel();
        if (label != static_cast<JProperty&>(all[n]).getName()) property["label"] = label.str();
        properties.push_back(property);
    }
    json sheet = {
        {"name", hostSide(module).name()}, {"class", module.className()}, {"properties", properties}};
    if (auto* source = dynamic_cast<JSourceObj*>(&module)) {
        const JValue& value = source->value();
        sheet["value"] = {{"kind", valueKind(kindOf(value)).shortName}, {"value", valueJson(value)}};
        if (auto* real = std::get_if<double>(&value)) sheet["value"] = withRealWord(sheet["value"], *real);
    }
    return sheet;
}

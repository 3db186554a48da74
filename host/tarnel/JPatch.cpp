#include "tarnel/JPatch.h"

#include <algorithm>
#include <cctype>

#include "fundor/JPatchLock.h"
#include "hostside/GuardedCalls.h"
#include "hostside/JModuleHostSide.h"
#include "hostside/JPinNames.h"
#include "tarnel/JHostModules.h"
#include "tarnel/JInnerPatch.h"

namespace {

bool isNumber(const std::string& text) {
    // At most nine digits, so that std::stoi cannot overflow an int: "999999999" is a number,
    // while a ten-digit text or "-1" is looked up as a tag.
    return !text.empty() && text.size() < 10 &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

// The sender of a value delivered from outside the patch: its one output
// holds the value, converted to the kind that the receiver asks for.
class ValueSource : public JModuleObj {
public:
    // One output, number 0, which is the one that JPatch::send() names in its link.
    explicit ValueSource(const JValue& value) : value_(value) { outputCount = 1; }

    void access(int, JLinkObj&, const JDataType& data) override {
        // A receiver that asks for any other kind is handed nothing.
        switch (data.type()) {
            case JIntegerData::id:
                handOut(data, asInteger());
                break;
            case JRealData::id:
                handOut(data, asReal());
                break;
            case JStringData::id:
                handOut(data, JString(asText()));
                break;
        }
    }

private:
    // Real and text are ruled out before std::get, which throws on the wrong alternative. A real
    // 2.9 becomes 2, the text "12abc" becomes 12, and "abc" becomes 0.
    int asInteger() const {
        if (auto* real = std::get_if<double>(&value_)) return static_cast<int>(*real);
        if (auto* text = std::get_if<std::string>(&value_)) return std::atoi(text->c_str());
        return std::get<int>(value_);
    }
    double asReal() const {
        if (auto* integer = std::get_if<int>(&value_)) return *integer;
        if (auto* text = std::get_if<std::string>(&value_)) return std::atof(text->c_str());
        return std::get<double>(value_);
    }
    std::string asText() const {
        if (auto* text = std::get_if<std::string>(&value_)) return *text;
        return formatJValue(value_);
    }

    JValue value_;
};

// What a patch file's module name may not hold: the pin separator, a quote,
// what ends a word or a line, and a NUL.
constexpr char notInAName[] = ". \t\r\n\"";

// A name that a patch file reads back as one word; a '#' first would begin
// a comment.
bool isModuleName(const std::string& name) {
    return !name.empty() && name[0] != '#' &&
           name.find_first_of(notInAName, 0, sizeof notInAName) == std::string::npos;
}

}  // namespace

JPatch::~JPatch() {
    // Servers stop first. A thread that still runs (a server that a reset
    // stopped is still ending) may be inside a delivery: once every link is
    // gone no new one begins, and the ones under way end before any module
    // is deleted.
    JPatchLock::Hold patch;
    for (auto module = order_.rbegin(); module != order_.rend(); ++module) hostSide(**module).stopThreads();
    for (auto module = order_.rbegin(); module != order_.rend(); ++module)
        guardModuleCall(**module, {"close"}, [&] { (*module)->close(); });
    for (JModuleObj* module : order_) hostSide(*module).detachAll();
    links_.clear();
    for (JModuleObj* module : order_) hostSide(*module).waitForDeliveries();
    while (!owned_.empty()) deleteModule(owned_.end() - 1);
}

void JPatch::deleteModule(std::vector<std::unique_ptr<JModuleObj>>::iterator owned) {
    // A destructor cannot be guarded (what it throws ends the program), but
    // a crash in it is named; the name outlives the module.
    const std::string name = hostSide(**owned).name();
    PluginCall call(name.c_str(), (*owned)->className(), "destructor");
    owned_.erase(owned);
}

JModuleObj* JPatch::add(const std::string& name, const std::string& className, std::string& error) {
    std::unique_ptr<JModuleObj> module = makeModule(name, className, error);
    return module ? add(name, std::move(module), error) : nullptr;
}

JModuleObj* JPatch::add(const std::string& name, std::unique_ptr<JModuleObj> module, std::string& error) {
    if (!isModuleName(name)) {
        error = "bad module name '" + name + "'";
        return nullptr;
    }
    if (find(name)) {
        error = "a module named '" + name + "' exists already";
        return nullptr;
    }
    hostSide(*module).setName(name);
    order_.push_back(module.get());
    byName_.emplace(name, module.get());
    owned_.push_back(std::move(module));
    return order_.back();
}

void JPatch::remove(JModuleObj& module) {
    JPatchLock::Hold patch;
    // Out of the patch before anything waits: the close and the wait let go
    // of the patch lock, and meanwhile the patch is the others' to change.
    order_.erase(std::find(order_.begin(), order_.end(), &module));
    byName_.erase(hostSide(module).name());
    for (auto link = links_.begin(); link != links_.end();) {
        if ((*link)->from != &module && (*link)->to != &module) {
            ++link;
            continue;
        }
        hostSide(*(*link)->from).detach(*link);
        hostSide(*(*link)->to).detach(*link);
        link = links_.erase(link);
    }
    hostSide(module).stopThreads();
    guardModuleCall(module, {"close"}, [&] { module.close(); });
    hostSide(module).waitForDeliveries();
    deleteModule(std::find_if(owned_.begin(), owned_.end(), [&](const std::unique_ptr<JModuleObj>& owned) {
        return owned.get() == &module;
    }));
}

// Removes one link at most. If two links join the same pins, the one made first goes and the other
// stays.
bool JPatch::unlink(JModuleObj& from, int output, JModuleObj& to, int input) {
    auto found = std::find_if(links_.begin(), links_.end(), [&](const auto& link) {
        return link->from == &from && link->output == output && link->to == &to && link->input == input;
    });
    if (found == links_.end()) return false;
    hostSide(from).detach(*found);
    hostSide(to).detach(*found);
    links_.erase(found);
    return true;
}

JModuleObj* JPatch::find(const std::string& name) const {
    auto found = byName_.find(name);
    return found == byName_.end() ? nullptr : found->second;
}

JModuleObj* JPatch::findInside(const std::string& name) const {
    if (JModuleObj* module = find(name)) return module;
    // "f1/g/x": the instance is the longest start before a '/' that is one
    // (a module of an old file may hold a '/' of its own).
    for (size_t slash = name.rfind('/'); slash != std::string::npos && slash > 0;
         slash = name.rfind('/', slash - 1)) {
        auto outer = byName_.find(name.substr(0, slash));
        auto* holder = outer == byName_.end() ? nullptr : dynamic_cast<JInnerPatch*>(outer->second);
        if (JPatch* inner = holder ? holder->innerPatch() : nullptr) return inner->findInside(name);
    }
    return nullptr;
}

bool JPatch::link(JModuleObj& from, int output, JModuleObj& to, int input, std::string& error) {
    if (!hasOutput(from, output)) {
        error = "module '" + hostSide(from).name() + "' has no output " + std::to_string(output);
        return false;
    }
    if (input < 0 || input >= to.inputCount) {
        error = "module '" + hostSide(to).name() + "' has no input " + std::to_string(input);
        return false;
    }
    std::string source = fullTag(from, output, true);
    std::string target = fullTag(to, input, false);
    if (from.outputType(output) != to.inputType(input)) {
        error = std::string("cannot link ") + kindName(from.outputType(output)) + " output to " +
                kindName(to.inputType(input)) + " input (" + source + " -> " + target + ")";
        return false;
    }
    if (!to.inputAllowed(input)) {
        error = "input " + target + " takes no more links";
        return false;
    }
    if (!from.outputAllowed(output)) {
        error = "output " + source + " takes no more links";
        return false;
    }
    auto made = std::make_shared<JLinkObj>(&from, output, &to, input);
    hostSide(from).attachOutput(made);
    hostSide(to).attachInput(made);
    links_.push_back(made);
    return true;
}

// Digits are taken as a number and never tried as a tag: with three inputs, "3" gives -1 even if
// some input is tagged "3".
int JPatch::findInput(JModuleObj& module, const std::string& tagOrNumber) {
    if (isNumber(tagOrNumber)) {
        int n = std::stoi(tagOrNumber);
        return n < module.inputCount ? n : -1;
    }
    for (int n = 0; n < module.inputCount; ++n)
        if (module.inputTag(n) == tagOrNumber.c_str()) return n;
    return -1;
}

int JPatch::findOutput(JModuleObj& module, const std::string& tagOrNumber) {
    if (isNumber(tagOrNumber)) {
        int n = std::stoi(tagOrNumber);
        return hasOutput(module, n) ? n : -1;
    }
    for (int n = 0; n < module.outputCount; ++n)
        if (module.outputTag(n) == tagOrNumber.c_str()) return n;
    // Counted outputs were searched first, so they win when a tag occurs in both groups.
    for (int n : module.outputsPastCount())
        if (module.outputTag(n) == tagOrNumber.c_str()) return n;
    return -1;
}

// With outputCount 2 and 5 listed past the count, outputs 1 and 5 exist, while 2 and -1 do not.
bool JPatch::hasOutput(JModuleObj& module, int output) {
    if (output >= 0 && output < module.outputCount) return true;
    const std::vector<int> pastCount = module.outputsPastCount();
    return output >= module.outputCount &&
           std::find(pastCount.begin(), pastCount.end(), output) != pastCount.end();
}

void JPatch::start() {
    JPatchLock::Hold patch;
    running_ = true;
    // By place: a start() that waits lets go of the patch lock, and
    // meanwhile the canvas may change the patch.
    for (size_t n = 0; n < order_.size(); ++n) startModule(*order_[n]);
    for (JModuleObj* module : order_)
        if (auto* source = dynamic_cast<JSourceObj*>(module)) source->send();
}

void JPatch::startModule(JModuleObj& module) {
    JPatchLock::Hold patch;
    if (!running_ || hostSide(module).started()) return;
    hostSide(module).markStarted();
    guardModuleCall(module, {"start"}, [&] { module.start(); });
}

void JPatch::send(JModuleObj& module, int input, const JValue& value) {
    JPatchLock::Hold patch;
    ValueSource source(value);
    JLinkObj link(&source, 0, &module, input);
    guardModuleCall(module, {"engine", PluginCall::Pin::input, input}, [&] { module.engine(input, link); });
}

/*
 * Makes modules and calls their content and property code so that an exception ends as a fault
 * text and a false or null result. makeModule goes to runPluginCall directly, since no module
 * exists yet to show a fault on; the others go through guardModuleCall, which also marks the
 * module.
 */
#include "hostside/GuardedCalls.h"

#include "fundor/JLineQueue.h"
#include "hostside/JPinNames.h"

namespace {

std::string noPin() { return std::string(); }

}  // namespace

std::string callDetail(JModuleObj& module, const ModuleCall& call) {
    if (call.side == PluginCall::Pin::none) return call.setting;
    try {
        return pinTag(module, call.pin, call.side == PluginCall::Pin::output);
    } catch (...) {
        // The module that just threw may throw for its tags too: its number
        // does. The exception is taken, so a host exception is deleted.
        caughtExceptionMessage();
        return std::to_string(call.pin);
    }
}

void reportModuleFault(const std::string& fault) { JLineQueue::standardError().writeLine(fault); }

std::unique_ptr<JModuleObj> makeModule(const std::string& name, const std::string& className,
                                       std::string& error, bool* threw) {
    std::unique_ptr<JObject> object;
    PluginCall record(name.c_str(), className.c_str(), "clone");
    // An unknown class is not a throw: the call succeeds with a null object, so threw is set to
    // false and the error is written below.
    const bool made = runPluginCall(
        record, [&] { object = JObject::create(className); }, noPin, error);
    if (threw) *threw = !made;
    if (!made) return nullptr;
    if (!object) {
        error = "unknown class '" + className + "'";
        return nullptr;
    }
    // For a moment two pointers may own one object. If the cast fails, module is null and object
    // still deletes it; if it succeeds, object must let go before the return, or the module would
    // be deleted twice.
    std::unique_ptr<JModuleObj> module(dynamic_cast<JModuleObj*>(object.get()));
    if (!module) {
        error = "'" + className + "' is not a module class";
        return nullptr;
    }
    object.release();
    return module;
}

bool readModuleContent(JModuleObj& module, JDictionary& in, std::string& fault) {
    return guardModuleCall(
        module, {"readContent"}, [&] { loadContent(module, in); }, fault);
}

bool writeModuleContent(JModuleObj& module, JOutputStream& out, std::string& fault) {
    return guardModuleCall(
        module, {"writeContent"}, [&] { saveContent(module, out); }, fault);
}

// The array is assigned only after getProperties has returned, so a throw inside it leaves the
// caller's array as it was.
bool moduleProperties(JModuleObj& module, JArray& properties, std::string& fault) {
    return guardModuleCall(
        module, {"getProperties"}, [&] { properties = module.getProperties(); }, fault);
}

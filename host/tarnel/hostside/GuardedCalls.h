#pragma once

#include <memory>
#include <string>

#include "fundor/JPersistence.h"
#include "fundor/PluginCall.h"
#include "hostside/JModuleHostSide.h"
#include "hostside/JPinNames.h"
#include "hostside/JObjectContent.h"
#include "tarnel/JModuleObj.h"

// The calls of the host into a module's code, guarded: whatever the module
// throws is caught and becomes one line that names the module, its class,
// the call and the pin ("sm (Smoother) threw in engine(in): bad factor");
// the call's work is dropped and the host runs on. Each call is also the
// thread's PluginCall while it runs, which a crash report names. The forms
// with a fault give the line to the caller, which says where it came from
// (a patch file's line, the console's); the others write it on stderr.
// Either way the module shows the line as its problem (the mark on its face).
// Each runs on the thread and under the lock of the call it guards.

// The call for the line: its name, and the pin or setting it is about.
struct ModuleCall {
    ModuleCall(const char* name) : name(name) {}
    ModuleCall(const char* name, PluginCall::Pin side, int pin) : name(name), side(side), pin(pin) {}
    ModuleCall(const char* name, std::string setting) : name(name), setting(std::move(setting)) {}

    const char* name;
    PluginCall::Pin side = PluginCall::Pin::none;
    int pin = -1;
    // The setting of an updateProperty, in place of a pin.
    std::string setting;
};

// What goes in the parentheses of the fault line: the pin as the host names
// it (hostside/JPinNames.h; its number when the module throws even there),
// or the setting.
std::string callDetail(JModuleObj& module, const ModuleCall& call);

// Writes the fault line on stderr.
void reportModuleFault(const std::string& fault);

// Runs body as the call into module; false with the fault line in fault.
template <typename Body>
bool guardModuleCall(JModuleObj& module, const ModuleCall& call, Body&& body, std::string& fault) {
    const bool isOutput = call.side == PluginCall::Pin::output;
    PluginCall record(
        hostSide(module).name().c_str(), module.className(), call.name, call.side, call.pin,
        call.side == PluginCall::Pin::none ? nullptr : declaredPinTag(module, isOutput, call.pin));
    if (runPluginCall(
            record, body, [&] { return callDetail(module, call); }, fault))
        return true;
    hostSide(module).showFault(fault);
    return false;
}

// The same, the fault line on stderr.
template <typename Body>
bool guardModuleCall(JModuleObj& module, const ModuleCall& call, Body&& body) {
    std::string fault;
    if (guardModuleCall(module, call, body, fault)) return true;
    reportModuleFault(fault);
    return false;
}

// A new module of the class, to be named name: a clone of the registered
// class. Null with the reason: an unknown class, one that is not a module,
// or the fault line of a clone that threw (threw then set, when given).
std::unique_ptr<JModuleObj> makeModule(const std::string& name, const std::string& className,
                                       std::string& error, bool* threw = nullptr);

// The module's readContent and writeContent (loadContent and saveContent),
// and its getProperties, guarded.
bool readModuleContent(JModuleObj& module, JDictionary& in, std::string& fault);
bool writeModuleContent(JModuleObj& module, JOutputStream& out, std::string& fault);
bool moduleProperties(JModuleObj& module, JArray& properties, std::string& fault);

// A plug-in that tells what happened to its prototype while it registered.
#include <string>

#include "tarnel/JModuleObj.h"

namespace {

// Must stay above registeredName: within a file, globals are initialised in order, and the
// constructor already appends here.
std::string events;

class CountedModule : public JAddObj {
public:
    CountedModule() { events += "construct "; }
    // Copying passes through here, so clone() leaves its mark in the log.
    CountedModule(const CountedModule& other) : JAddObj(other) { events += "clone "; }
    ~CountedModule() override { events += "destroy "; }
    const char* className() const override { return "CountedModule"; }
    JObject* clone() const override { return new CountedModule(*this); }
    char* Register() override {
        events += "register ";
        char* name = JAddObj::Register();
        events += "registered ";
        return name;
    }
};

// Runs while the library is loaded; the temporary is destroyed at the end of this statement.
[[maybe_unused]] char* registeredName = CountedModule().Register();

}  // namespace

// C linkage keeps the name unmangled for dlsym().
extern "C" const char* testPluginEvents() { return events.c_str(); }

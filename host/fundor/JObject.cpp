#include "fundor/JObject.h"

#include <map>
#include <mutex>
#include <typeinfo>

#include "fundor/JClassRegistry.h"
#include "fundor/JLineQueue.h"
#include "fundor/JPersistence.h"
#include "fundor/JString.h"
#include "fundor/PatchFormat.h"
#include "fundor/PluginCall.h"

namespace {

struct Registry {
    std::mutex mutex;
    std::map<std::string, std::unique_ptr<JObject>> prototypes;
    // The library that registered each class; none for the program's own.
    std::map<std::string, std::string> holders;
    // Why each class left out was left out.
    std::map<std::string, std::string> refusals;
    JRegistrationRecord* record = nullptr;
};

// Never destroyed: prototypes of plug-in classes would otherwise be deleted
// at exit, after the plug-ins' own statics that their destructors may use.
Registry& registry() {
    static Registry* instance = new Registry;
    return *instance;
}

// The name that the REGISTER_MODULE being run on this thread gives its
// class, which the class's className() must give too; null outside one.
thread_local const char* registeringAs = nullptr;

std::string noPin() { return std::string(); }

}  // namespace

void leaveClassOut(const std::string& className, const std::string& why) {
    Registry& r = registry();
    std::unique_lock<std::mutex> lock(r.mutex);
    r.refusals[className] = why;
    if (r.record) {
        r.record->failed.push_back(why);
        return;
    }
    lock.unlock();
    JLineQueue::standardError().writeLine(why + "; the class is left out");
}

std::string classHolder(const std::string& className) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto found = r.holders.find(className);
    return found == r.holders.end() ? std::string() : found->second;
}

const char* JObject::className() const { return "JObject"; }

JObject* JObject::clone() const { return nullptr; }

void JObject::run() {}

bool isWholeCopy(const JObject* copy, const JObject& source) {
    return copy && typeid(*copy) == typeid(source);
}

char* JObject::Register() {
    const std::string ownName = className();
    std::unique_ptr<JObject> prototype;
    PluginCall call("", ownName.c_str(), "clone");
    std::string fault;
    // A patch names the class as REGISTER_MODULE does, which is also the
    // name that says why it was left out.
    if (registeringAs && ownName != registeringAs) {
        leaveClassOut(registeringAs, std::string("the class '") + registeringAs + "' gives '" + ownName +
                                         "' as its className(): make className() return \"" + registeringAs +
                                         "\", the name REGISTER_MODULE gives it");
        return nullptr;
    }
    if (!runPluginCall(
            call, [&] { prototype.reset(clone()); }, noPin, fault)) {
        leaveClassOut(ownName, fault);
        return nullptr;
    }
    if (!isWholeCopy(prototype.get(), *this)) {
        leaveClassOut(ownName, "the class '" + ownName +
                                   "' has no clone() of its own, which the host makes every module with");
        return nullptr;
    }
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    // The first class of a name wins: a test program that links a module's
    // code and also loads its plug-in sees one class, not two.
    const std::string name = prototype->className();
    auto [entry, taken] = r.prototypes.emplace(name, std::move(prototype));
    if (taken) r.holders[name] = r.record ? r.record->library : std::string();
    if (r.record) (taken ? r.record->taken : r.record->refused).push_back(name);
    return const_cast<char*>(entry->first.c_str());
}

char* registerModuleClass(const char* className, char* (*makeAndRegister)()) {
    PluginCall call("", className, "construction");
    char* registered = nullptr;
    std::string fault;
    registeringAs = className;
    if (!runPluginCall(
            call, [&] { registered = makeAndRegister(); }, noPin, fault))
        leaveClassOut(className, fault);
    registeringAs = nullptr;
    return registered;
}

JModuleRegistration::JModuleRegistration(const char* className, char* (*makeAndRegister)()) {
    registerModuleClass(className, makeAndRegister);
}

std::string classRefusal(const std::string& className) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto found = r.refusals.find(className);
    return found == r.refusals.end() ? std::string() : found->second;
}

JRegistrationRecord::JRegistrationRecord(std::string library) : library(std::move(library)) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.record = this;
}

JRegistrationRecord::~JRegistrationRecord() {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.record = nullptr;
}

std::unique_ptr<JObject> JObject::create(const std::string& className) {
    const JObject* prototype = nullptr;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        auto found = r.prototypes.find(className);
        if (found == r.prototypes.end()) return nullptr;
        prototype = found->second.get();
    }
    // Cloned outside the registry's mutex: a clone runs a plug-in's code,
    // which may wait for the patch lock while a holder of that lock waits
    // here. A prototype, once registered, stays for the process's life.
    return std::unique_ptr<JObject>(prototype->clone());
}

bool JObject::isRegistered(const std::string& className) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.prototypes.count(className) != 0;
}

std::vector<std::string> JObject::registeredClasses() {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    std::vector<std::string> names;
    for (const auto& entry : r.prototypes) names.push_back(entry.first);
    return names;
}

void JObject::writeContent(JOutputStream&) {}

void JObject::readContent(JDictionary&) {}

void JObject::putInteger(JOutputStream& out, const char* key, int value) {
    out.put(key, std::to_string(value));
}

int JObject::getInteger(JDictionary& in, const char* key, int defaultValue) {
    auto* value = dynamic_cast<JInteger*>(in.get(key));
    return value ? value->value : defaultValue;
}

void JObject::putReal(JOutputStream& out, const char* key, double value) { out.put(key, patchReal(value)); }

double JObject::getReal(JDictionary& in, const char* key, double defaultValue) {
    JObject* value = in.get(key);
    if (auto* real = dynamic_cast<JReal*>(value)) return real->value;
    if (auto* integer = dynamic_cast<JInteger*>(value)) return integer->value;
    return defaultValue;
}

void JObject::putObject(JOutputStream& out, const char* key, JObject& value) {
    std::string word = formatValue(value);
    if (word.empty())
        out.refuse(key, std::string("a ") + value.className() +
                            " cannot be written (a text, an integer or a real can)");
    else
        out.put(key, std::move(word));
}

JObject* JObject::getObject(JDictionary& in, const char* key) { return in.get(key); }

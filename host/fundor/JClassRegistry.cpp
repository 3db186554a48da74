#include "fundor/JClassRegistry.h"

#include <map>
#include <mutex>
#include <typeinfo>

#include "fundor/JLineQueue.h"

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

}  // namespace

char* keepPrototype(std::unique_ptr<JObject> prototype) {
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

std::string classRefusal(const std::string& className) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto found = r.refusals.find(className);
    return found == r.refusals.end() ? std::string() : found->second;
}

bool isWholeCopy(const JObject* copy, const JObject& source) {
    return copy && typeid(*copy) == typeid(source);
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

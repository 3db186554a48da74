#pragma once

#include <string>
#include <vector>

#include "fundor/JObject.h"

// The host's side of the class registry (JObject::Register,
// JModuleRegistration): what the loading of a library and the reading of a
// patch ask of it. None of it is part of the plug-in API, and a plug-in
// cannot link against it.

// What registers while it lives: the names of the classes taken and of those
// refused because the name was taken already. loadPlugin keeps one around
// the loading of a library, whose static initialisers register on the
// loading thread; one at a time.
class JRegistrationRecord {
public:
    JRegistrationRecord();
    ~JRegistrationRecord();
    JRegistrationRecord(const JRegistrationRecord&) = delete;
    JRegistrationRecord& operator=(const JRegistrationRecord&) = delete;

    std::vector<std::string> taken;
    std::vector<std::string> refused;
    // Classes left out, each as a line that says why: a constructor or a
    // clone() that threw, a class without a clone() of its own.
    std::vector<std::string> failed;
};

// Registers a class as REGISTER_MODULE does: makeAndRegister builds the
// prototype with the default constructor and calls its Register(). A class
// whose constructor throws is left out, named by className, with a line as
// for a class that Register() refuses.
char* registerModuleClass(const char* className, char* (*makeAndRegister)());

// Why the class of that name was left out when its library registered it;
// empty when it was not.
std::string classRefusal(const std::string& className);

// True when copy is a clone of the source's own class: a class that gives no
// clone() of its own yields null or a copy of a base class.
bool isWholeCopy(const JObject* copy, const JObject& source);

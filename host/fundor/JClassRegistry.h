#pragma once

#include <memory>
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
// loading thread; one at a time. library is the library's file name, which
// the registry keeps as the holder of each class taken.
class JRegistrationRecord {
public:
    explicit JRegistrationRecord(std::string library);
    ~JRegistrationRecord();
    JRegistrationRecord(const JRegistrationRecord&) = delete;
    JRegistrationRecord& operator=(const JRegistrationRecord&) = delete;

    const std::string library;
    std::vector<std::string> taken;
    std::vector<std::string> refused;
    // Classes left out, each as a line that says why: a constructor or a
    // clone() that threw, a class without a clone() of its own.
    std::vector<std::string> failed;
};

// Keeps the prototype under its className() and gives that name, the
// registry's own text; a name taken already keeps its first class, which
// the record of the library being loaded notes as refused.
char* keepPrototype(std::unique_ptr<JObject> prototype);

// Registers a class as REGISTER_MODULE does: makeAndRegister builds the
// prototype with the default constructor and calls its Register(). A class
// whose constructor throws, or whose className() is not className, is left
// out, named by className, with a line as for a class that Register()
// refuses.
char* registerModuleClass(const char* className, char* (*makeAndRegister)());

// Why the class of that name was left out when its library registered it;
// empty when it was not.
std::string classRefusal(const std::string& className);

// True when copy is a clone of the source's own class: a class that gives no
// clone() of its own yields null or a copy of a base class.
bool isWholeCopy(const JObject* copy, const JObject& source);

// Leaves the class out, with why as the line that says so: in the record of
// the library being loaded (JRegistrationRecord), or on stderr for a class
// of the program itself. classRefusal gives why from then on.
void leaveClassOut(const std::string& className, const std::string& why);

// The file name of the library that registered the class ("smoother.so"),
// or an empty text for a class of the program itself or none registered.
std::string classHolder(const std::string& className);

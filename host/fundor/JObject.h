#pragma once

#include <memory>
#include <string>
#include <vector>

class JOutputStream;
class JDictionary;

// The root of every host class. Plug-in modules override the virtual
// operations below; the host makes every module by cloning a class that
// registered itself when its library was loaded.
class JObject {
public:
    JObject() = default;
    JObject(const JObject&) = default;
    JObject& operator=(const JObject&) = default;
    virtual ~JObject() = default;

    // The registered name of the class; the host looks classes up by it.
    virtual const char* className() const;
    // A heap copy owned by the caller, or null for a class that cannot be copied.
    virtual JObject* clone() const;
    // The body of a JThread built on this object.
    virtual void run();
    // Keeps a clone of this object under className() and gives that name,
    // the registry's own text, which no caller changes or frees (a char* as
    // the host contract has it). Called from a plug-in's static initialiser
    // on a temporary prototype: the registry keeps its own clone and never
    // the object it was called on. Null, the class left out with a line that
    // says why, when clone() throws or gives no copy of the object's own
    // class. A new module writes REGISTER_MODULE (tarnel/JModuleObj.h),
    // which calls it, and neither calls nor overrides it itself.
    virtual char* Register();

    // A new object of a registered class, owned by the caller, or null when
    // no class of that name is registered.
    static std::unique_ptr<JObject> create(const std::string& className);
    static bool isRegistered(const std::string& className);
    static std::vector<std::string> registeredClasses();

    // Persistence of a module's settings, KEY VALUE entries of the patch file.
    static void putInteger(JOutputStream& out, const char* key, int value);
    static int getInteger(JDictionary& in, const char* key, int defaultValue);
    static void putReal(JOutputStream& out, const char* key, double value);
    static double getReal(JDictionary& in, const char* key, double defaultValue);
    // Writes a JString, a JInteger or a JReal; any other value is refused
    // (JOutputStream::refuse). The dictionary keeps what it gives.
    static void putObject(JOutputStream& out, const char* key, JObject& value);
    static JObject* getObject(JDictionary& in, const char* key);

protected:
    virtual void writeContent(JOutputStream& out);
    virtual void readContent(JDictionary& in);

    // The host's reading and writing of the settings calls the protected pair.
    friend struct JObjectContent;
};

// What REGISTER_MODULE (tarnel/JModuleObj.h) makes, one for each class: it
// builds the prototype with makeAndRegister, under className until the
// class's own name is known, so that a constructor that throws leaves the
// class out with a line that names it. Write the macro, which also stamps
// the library, rather than this.
struct JModuleRegistration {
    JModuleRegistration(const char* className, char* (*makeAndRegister)());
};

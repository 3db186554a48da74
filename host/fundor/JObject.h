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
    // Keeps a clone of this object under className() and gives that name.
    // Called from a plug-in's static initialiser on a temporary prototype:
    // the registry keeps its own clone and never the object it was called on.
    // Null, the class left out with a line that says why, when clone()
    // throws or gives no copy of the object's own class.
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

    // The host's persistence code calls the protected pair on any object.
    friend void saveContent(JObject& object, JOutputStream& out);
    friend void loadContent(JObject& object, JDictionary& in);
};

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

void saveContent(JObject& object, JOutputStream& out);
void loadContent(JObject& object, JDictionary& in);

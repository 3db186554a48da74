// thrower.so, a plug-in of the tests alone: each of its classes throws in
// one call that the host makes into a module, and behaves otherwise (an
// input "in", an output "out", a setting "level"), so that a test sees the
// host name that call and run on. They throw what plug-ins throw: host
// exceptions by pointer, standard exceptions, and values of other types.
#include <stdexcept>

#include "fundor/JException.h"
#include "fundor/JPersistence.h"
#include "fundor/JThread.h"
#include "tarnel/JModuleObj.h"

namespace {

// Each value picks the one call in which a Thrower fails. A new value needs four things: its check
// in the template, an alias, a definition of name and a REGISTER_MODULE line.
enum class Call { construction, clone, readContent, updateProperty, engine, access, draw, close, run };

// The call is a template argument, so each failing class is a type of its own, with its own name
// and its own prototypeMade_. The comparisons with throwing are settled at compile time.
template <Call throwing>
class Thrower : public JAddObj {
public:
    Thrower() {
        if (throwing == Call::construction) throw new JException("no prototype today");
        inputCount = 1;
        outputCount = 1;
    }
    // The flag is set after the check, so in ThrowsInClone the first copy succeeds and the second
    // throws. thread_ is not copied: a copy begins with a handle that has no thread.
    Thrower(const Thrower& other) : JAddObj(other), level_(other.level_) {
        // The registry's own copy is made; every module after it fails.
        if (throwing == Call::clone && prototypeMade_) throw std::runtime_error("out of copies");
        prototypeMade_ = true;
    }

    const char* className() const override { return name; }
    JObject* clone() const override { return new Thrower(*this); }
    JString inputTag(int) override { return "in"; }
    JString outputTag(int) override { return "out"; }

    JArray getProperties() override {
        JArray properties = JAddObj::getProperties();
        properties.append(JIntegerProperty("level", level_, 0, 9));
        return properties;
    }
    // The throw comes before the property is looked at, so ThrowsInUpdateProperty refuses the
    // inherited properties too. Otherwise both type and name must match, or the base class
    // decides.
    bool updateProperty(JProperty& property) override {
        if (throwing == Call::updateProperty) throw std::invalid_argument("levels are read-only");
        auto* level = dynamic_cast<JIntegerProperty*>(&property);
        if (!level || property.getName() != "level") return JAddObj::updateProperty(property);
        level_ = level->value;
        return true;
    }
    // A failing engine throws before level_ changes. ThrowsInRun starts a thread in place of the
    // broadcast, so its failure happens on that thread and not in this call.
    void engine(int, JLinkObj& link) override {
        if (throwing == Call::engine) throw std::runtime_error("bad factor");
        level_ = link.fetch<int>();
        if (throwing == Call::run) {
            thread_ = JThread(this);
            thread_.start();
            return;
        }
        broadcast(0);
    }
    void access(int, JLinkObj&, const JDataType& data) override {
        if (throwing == Call::access) throw new JException("no value yet");
        handOut(data, level_);
    }
    void draw(JGraphics, int, int, int, int) override {
        // An int is no std::exception, so only a handler for int or for everything catches it.
        if (throwing == Call::draw) throw 42;
    }
    void close() override {
        // The wait comes before the throw, so the thread has ended even when close fails.
        thread_.waitFor();
        if (throwing == Call::close) throw std::runtime_error("cannot let go");
    }
    // Throws in every class, but only the engine of ThrowsInRun starts a thread that gets here.
    void run() override { throw std::logic_error("nothing to serve"); }

    static const char* const name;

protected:
    void writeContent(JOutputStream& out) override {
        JAddObj::writeContent(out);
        JObject::putInteger(out, "level", level_);
    }
    // The throw comes first, so a failed read leaves both the base class's content and level_ as
    // they were.
    void readContent(JDictionary& in) override {
        if (throwing == Call::readContent) throw new JIOException("the level is unreadable");
        JAddObj::readContent(in);
        level_ = JObject::getInteger(in, "level", 0);
    }

private:
    int level_ = 0;
    JThread thread_;
    // One flag for each class, shared by all its instances and never reset, so the count of copies
    // spans the whole process.
    static bool prototypeMade_;
};

template <Call throwing>
bool Thrower<throwing>::prototypeMade_ = false;

using ThrowsInConstruction = Thrower<Call::construction>;
using ThrowsInClone = Thrower<Call::clone>;
using ThrowsInReadContent = Thrower<Call::readContent>;
using ThrowsInUpdateProperty = Thrower<Call::updateProperty>;
using ThrowsInEngine = Thrower<Call::engine>;
using ThrowsInAccess = Thrower<Call::access>;
using ThrowsInDraw = Thrower<Call::draw>;
using ThrowsInClose = Thrower<Call::close>;
using ThrowsInRun = Thrower<Call::run>;

// These definitions must stand before the registrations below, since a specialization has to be
// declared before its first use.
template <>
const char* const ThrowsInConstruction::name = "ThrowsInConstruction";
template <>
const char* const ThrowsInClone::name = "ThrowsInClone";
template <>
const char* const ThrowsInReadContent::name = "ThrowsInReadContent";
template <>
const char* const ThrowsInUpdateProperty::name = "ThrowsInUpdateProperty";
template <>
const char* const ThrowsInEngine::name = "ThrowsInEngine";
template <>
const char* const ThrowsInAccess::name = "ThrowsInAccess";
template <>
const char* const ThrowsInDraw::name = "ThrowsInDraw";
template <>
const char* const ThrowsInClose::name = "ThrowsInClose";
template <>
const char* const ThrowsInRun::name = "ThrowsInRun";

}  // namespace

REGISTER_MODULE(ThrowsInConstruction);
REGISTER_MODULE(ThrowsInClone);
REGISTER_MODULE(ThrowsInReadContent);
REGISTER_MODULE(ThrowsInUpdateProperty);
REGISTER_MODULE(ThrowsInEngine);
REGISTER_MODULE(ThrowsInAccess);
REGISTER_MODULE(ThrowsInDraw);
REGISTER_MODULE(ThrowsInClose);
REGISTER_MODULE(ThrowsInRun);

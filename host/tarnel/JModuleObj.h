#pragma once

#include <memory>
#include <vector>

#include "fundor/JArray.h"
#include "fundor/JPluginStamp.h"
#include "fundor/JString.h"
#include "pictel/JGraphics.h"
#include "pictel/JRect.h"
#include "tarnel/JDataType.h"
#include "tarnel/JFRect.h"
#include "tarnel/JLinkObj.h"
#include "tarnel/JPin.h"
#include "tarnel/JPinRow.h"
#include "tarnel/JProperty.h"
#include "tarnel/JSetting.h"

// Anything placed on the canvas; its JFRect is its place and size there.
class JViewObj : public JFRect {
public:
    JViewObj() = default;
    JViewObj(const JViewObj&) = default;
    JViewObj& operator=(const JViewObj&) = default;

    // Called by the host on its thread; the defaults do nothing.
    virtual void reset() {}
    virtual void close() {}
    // Draws the object; a is added to x, b to y, and the sum scaled by c.
    // The form of the host contract, which the XServer overrides to paint
    // its state square over the frame (getIExtent gives where the module
    // is): a new module draws its face in draw() instead.
    virtual void paint(JGraphics g, double a, double b, JRegion& region, double c);
};

class JModuleHostSide;

// A module: pins, links and the delivery of values. The host calls the
// virtual operations on its own thread, except that engine(), access() and
// broadcast() run on whatever thread makes a delivery (a server thread of a
// module too). Either way they run under the patch lock (see "Threads and
// the patch lock" in patchhost/plugin.h), so no two calls into the patch
// run at the same time.
//
// The life of a module, in order, each call on the host's thread under the
// patch lock unless said otherwise:
// 1. construction, once per class, of the temporary that REGISTER_MODULE
//    makes when the library loads; the registry keeps a clone() of it, and
//    the temporary goes at once;
// 2. clone() of that prototype for each module of the class (the copy
//    constructor: a JThread or JModuleThread member of the copy is empty);
// 3. writeContent() (the defaults), then readContent() with the patch
//    file's or the edit's settings;
// 4. start(), once the whole patch has been read and runs, in file order
//    and before the sources (Integer, Real, Text) send; a module added to a
//    running patch (the console, the canvas) gets it once made and given
//    its settings. Here a module starts what runs on its own (a
//    JModuleThread);
// 5. engine(), access(), draw(), the sheet, while the patch runs;
// 6. when it is removed or the run ends: its JModuleThreads are stopped and
//    waited for (outside the patch lock), then close();
// 7. the destructor, once no delivery into the module is under way.
// A module that is drawn, saved or listed (patchhost draw, save, classes)
// is never started.
class JModuleObj : public JViewObj {
public:
    // Size of the state square that some modules paint, in device units:
    // the form of the host contract, which the XServer's paint() uses. A new
    // module draws in draw(), within the face it is given, and needs none.
    static int depth2;

    JModuleObj();
    // A copy has the source's place, size and pin counts, and no links.
    JModuleObj(const JModuleObj& other);
    JModuleObj& operator=(const JModuleObj& other);
    ~JModuleObj() override;

    // Registers the class as JObject::Register does, once its declaration
    // holds: a class that declares a pin tag or a setting twice, a pin of no
    // kind, or a setting whose range or default cannot be is left out, with
    // a line that names the class and says what to mend.
    char* Register() override;

    // Draws the frame, the pins from the area operations, and the face from draw().
    void paint(JGraphics g, double a, double b, JRegion& region, double c) override;

    // The framework's own properties: the module's place and size.
    virtual JArray getProperties();
    // True when the property was one of the framework's and was taken.
    virtual bool updateProperty(JProperty& property);

    // The defaults of the pin operations read the declared pins: a pin's tag
    // (empty past them), kind (integer past them), face, area and point.
    // inputType and outputType give the kind: "type" is the contract's word
    // for what the host calls a pin's kind (JPin::kind, ValueKind).
    virtual JString inputTag(int input);
    virtual JString outputTag(int output);
    virtual int inputType(int input);
    virtual int outputType(int output);
    // The face: what is drawn inside the frame, whose left and top corner
    // and size on the device it is given (the module's own x, y, width and
    // height are its place and size on the canvas).
    virtual void draw(JGraphics g, int left, int top, int faceWidth, int faceHeight);
    // Hands the value of an output to a receiver's wrapper.
    virtual void access(int output, JLinkObj& link, const JDataType& data);
    virtual bool inputAllowed(int input);
    virtual bool outputAllowed(int output);
    virtual JFRect inputArea(int input);
    virtual JFRect outputArea(int output);
    virtual int inputFace(int input);
    virtual int outputFace(int output);
    virtual JFPoint inputPoint(int input, JLinkObj& link);
    virtual JFPoint outputPoint(int output, JLinkObj& link);
    // A new value waits on input through link: the module fetches it with
    // link.access() on a wrapper of its own storage, then reacts.
    virtual void engine(int input, JLinkObj& link);

    // The settings the module declared, in the order of its property sheet.
    const std::vector<JSetting>& declaredSettings() const;

    // Outputs past outputCount that links may start at, each with a tag and
    // a place on the face of its own (a trigger kept apart from the outputs
    // the module counts). The host's thread; the default has none.
    virtual std::vector<int> outputsPastCount();
    // What the host's banner tells a person once a listener of the module
    // opens: text that follows "NAME (CLASS) listens on ADDRESS. ", given
    // address, which a client on this machine connects to ("127.0.0.1:8080",
    // "[::1]:8080"). Empty (the default) for a bare "NAME listens on
    // ADDRESS". Called on the thread that opened the listener, outside the
    // patch lock: it may read only what does not change while the module runs.
    virtual JString whereToConnect(const JString& address);
    // The file the module reads when the patch starts, as its setting names
    // it, or an empty text (the default): the host says at start when it
    // cannot be opened. The host's thread, under the patch lock.
    virtual JString fileToRead();
    // The patch has been read and runs: a module that acts on its own (a
    // JModuleThread that ticks) starts it here. Once per module, on the
    // host's thread under the patch lock; the default does nothing.
    virtual void start();

    // Delivers output to every link on it, in link order, synchronously on
    // the caller's thread: each receiver's engine() runs before this returns.
    // An output the module neither counts nor declares is dropped, named
    // once on stderr.
    // Takes the patch lock for the whole delivery; call it holding no lock of
    // the module's own. Re-entrant: a value may come back into this module
    // meanwhile. Deliveries nested more than a thousand deep are a loop of
    // links: the rest of that chain is dropped, with one line on stderr.
    virtual void broadcast(int output);
    // Asks the host to draw the module again; safe from any thread.
    void repaint();
    // Shows a problem of the module to the person until it is cleared: one
    // line on stderr, the module's name and the text, and a mark on its face
    // on the canvas that holds the text. Showing the same text again writes
    // nothing. Safe from any thread; takes no lock that a caller may hold.
    void showProblem(const JString& text);
    void clearProblem();
    // The links on an input; size() is 0 when there are none.
    JFocusSet& inputSet(int input);
    // The module's rectangle on the device for the numbers given to paint().
    virtual JRect getIExtent(double a, double b, double c);

    int inputCount = 0;
    int outputCount = 0;

protected:
    // Declares the pins, each once; called in the constructor. inputCount
    // and outputCount become the numbers of pins given (a module whose pins
    // vary may change them after, and override the pin operations that
    // differ). A copy of the module shares the declaration.
    void declarePins(std::vector<JPin> inputs, std::vector<JPin> outputs);
    // Declares the settings, each once, in the order of the property sheet;
    // called in the constructor, after the fields they are bound to are
    // made: each field takes its setting's declared default. writeContent
    // saves them in savedOrder (names) when it is given, else in this order;
    // readContent reads them back. A copy of the module shares the
    // declaration.
    void declareSettings(std::vector<JSetting> settings, std::vector<std::string> savedOrder = {});
    // The sheet's properties of the declared settings alone, and the taking
    // of an edited one, for a module whose sheet leaves out the framework's.
    JArray settingProperties();
    bool updateSetting(JProperty& property);
    // Saves the declared settings in their saved order; reads them back.
    void saveSettings(JOutputStream& out);
    void loadSettings(JDictionary& in);

    // Pin geometry: pin n is place n - first of count places laid along the
    // side from start over length (fractions of the side). Areas are size
    // by size squares just outside the frame; a pin whose place lies outside
    // its row gets an empty area and is not drawn. Points lie on the frame.
    JFRect leftArea(int n, int first, int count, double start, double length, int size);
    JFRect topArea(int n, int first, int count, double start, double length, int size);
    JFRect rightArea(int n, int first, int count, double start, double length, int size);
    JFRect bottomArea(int n, int first, int count, double start, double length, int size);
    JFPoint leftPoint(int n, JLinkObj& link, int first, int count, double start, double length);
    JFPoint topPoint(int n, JLinkObj& link, int first, int count, double start, double length);
    JFPoint rightPoint(int n, JLinkObj& link, int first, int count, double start, double length);
    JFPoint bottomPoint(int n, JLinkObj& link, int first, int count, double start, double length);

    // The same for a pin of a row (tarnel/JPinRow.h): the pin's area as a
    // size by size square, the point where a link meets it.
    JFRect rowArea(int pin, const PinRow& row, int size);
    JFPoint rowPoint(int pin, JLinkObj& link, const PinRow& row);
    // The row a pin sits in: its declared one, else the default row of its
    // direction (inputs on the left face, outputs on the right).
    PinRow inputRow(int input);
    PinRow outputRow(int output);

    void drawText(JGraphics g, JString text, JRect rect);

private:
    // What only the host keeps of the module and does with it: its name, its
    // links, the deliveries into it, its repaints.
    friend JModuleHostSide& hostSide(JModuleObj& module);
    friend const JModuleHostSide& hostSide(const JModuleObj& module);
    std::unique_ptr<JModuleHostSide> hostSide_;
    // The host names a call's pin by its declared tag without a call into
    // the module.
    friend const char* declaredPinTag(const JModuleObj& module, bool isOutput, int pin);

    struct DeclaredPins {
        std::vector<JPin> inputs, outputs;
    };
    struct DeclaredSettings {
        std::vector<JSetting> settings;
        std::vector<const JSetting*> savedOrder;
    };
    const JPin* inputPin(int input) const;
    const JPin* outputPin(int output) const;
    // What is wrong with the declared pins and settings, as the rest of the
    // line that names the class; empty when nothing is (JDeclarationCheck.cpp).
    std::string declarationFault() const;
    // Whether the module has the output: one it counts, declares or offers
    // past its count.
    bool broadcasts(int output);
    std::shared_ptr<const DeclaredPins> pins_;
    std::shared_ptr<const DeclaredSettings> settings_;
};

// The base of every plug-in module: it adds the declared settings to the
// framework's properties and saves and reads them.
class JAddObj : public JModuleObj {
public:
    JAddObj() = default;
    JAddObj(const JAddObj&) = default;
    JAddObj& operator=(const JAddObj&) = default;

    // The framework's properties, then the declared settings.
    JArray getProperties() override;
    // True when the property was one of the framework's or a declared
    // setting and was taken; a taken setting repaints the module.
    bool updateProperty(JProperty& property) override;

protected:
    // Saves the declared settings; a module that saves more calls this first.
    void writeContent(JOutputStream& out) override;
    // Reads the declared settings: a value beyond a setting's saved range
    // loads as its default.
    void readContent(JDictionary& in) override;
};

// Registers a module class when the host loads the library that holds it:
// REGISTER_MODULE(Doubler); at namespace scope, once per class, naming the
// class without a namespace. A temporary made with the default constructor
// registers a clone of itself (JObject::Register) and goes at once; a class
// whose constructor throws is left out with a line that names it. Write it
// in a source file that the plug-in itself is built from: the object file
// of a static library that nothing references is dropped, its initialiser
// with it. It also stamps the library with the SDK version and the C++
// library ABI it is built for (fundor/JPluginStamp.h), which the host
// checks before it loads the library.
#define REGISTER_MODULE(ModuleClass)                                                                \
    [[maybe_unused]] __attribute__((                                                                \
        used, section(PATCHHOST_STAMP_SECTION))) static constexpr JPluginStamp stamp##ModuleClass = \
        JPluginStamp::ofThisBuild();                                                                \
    [[maybe_unused]] static const JModuleRegistration registered##ModuleClass(                      \
        #ModuleClass, [] { return ModuleClass().Register(); })

#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "tarnel/JModuleObj.h"
#include "tarnel/JValue.h"

// A patch: the modules, each under a name, and the links between them.
// It owns both. Made on the host's thread, and changed holding the patch
// lock (on the host's thread, or a thread of the canvas); deliveries may run
// on any thread meanwhile. start(), send(), remove() and the destructor take
// the patch lock themselves; whoever calls into modules otherwise holds it.
class JPatch {
public:
    JPatch() = default;
    JPatch(const JPatch&) = delete;
    JPatch& operator=(const JPatch&) = delete;
    // Stops every module's JModuleThreads, closes every module (which stops
    // servers and waits for their threads), removes every link, then
    // deletes the modules, last added first.
    ~JPatch();

    // A new module of a registered class; null with the reason in error, the
    // fault line when the class's clone() throws ("d (Doubler) threw in
    // clone: ...").
    JModuleObj* add(const std::string& name, const std::string& className, std::string& error);
    // Takes a module made elsewhere (a test's own); null when the name is taken.
    JModuleObj* add(const std::string& name, std::unique_ptr<JModuleObj> module, std::string& error);
    // Takes the module and its links out of the patch, stops its
    // JModuleThreads, closes it (its server stops, its threads end), waits for the deliveries under way
    // into it, then deletes it. Takes the patch lock, and lets go of it while
    // it waits, as the destructor does.
    void remove(JModuleObj& module);
    JModuleObj* find(const std::string& name) const;
    // The same, or a module inside an instance of a patch file's class
    // (a JInnerPatch) by its name from outside, "f1/inner". What it
    // gives is the instance's, to read, watch or send to, never to remove
    // or link from here: only find's modules are this patch's.
    JModuleObj* findInside(const std::string& name) const;
    const std::vector<JModuleObj*>& modules() const { return order_; }

    // Links an output to an input. Refused, with the reason, when a pin does
    // not exist, the kinds differ or the input takes no more links.
    bool link(JModuleObj& from, int output, JModuleObj& to, int input, std::string& error);
    // Removes the link from output to input; false when there is none.
    bool unlink(JModuleObj& from, int output, JModuleObj& to, int input);
    const std::vector<std::shared_ptr<JLinkObj>>& links() const { return links_; }

    // The number of an input or output given by its tag or its number; -1
    // when the module has no such pin.
    static int findInput(JModuleObj& module, const std::string& tagOrNumber);
    static int findOutput(JModuleObj& module, const std::string& tagOrNumber);

    // An output below outputCount, or one of the module's outputsPastCount().
    static bool hasOutput(JModuleObj& module, int output);

    // The patch runs: every module's start(), in the order added, then every
    // source module sends its value once, in that order.
    void start();
    // A module added to a running patch, once it has its settings: its
    // start(). Nothing for a patch that does not run, or a module started.
    void startModule(JModuleObj& module);

    // Delivers a value into an input as a link from outside the patch
    // would: the module's engine() runs on the caller's thread.
    static void send(JModuleObj& module, int input, const JValue& value);

private:
    void deleteModule(std::vector<std::unique_ptr<JModuleObj>>::iterator owned);

    std::vector<std::unique_ptr<JModuleObj>> owned_;
    std::vector<JModuleObj*> order_;
    // The modules by name, so that finding one does not walk the patch.
    std::unordered_map<std::string, JModuleObj*> byName_;
    std::vector<std::shared_ptr<JLinkObj>> links_;
    bool running_ = false;
};

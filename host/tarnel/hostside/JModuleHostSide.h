#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "tarnel/JLinkObj.h"

class JModuleObj;
class JModuleThread;

// What the host keeps of one module beside the plug-in API of
// tarnel/JModuleObj.h, and does with it: the module's name in the patch, its
// links, the deliveries under way into it, the repaints it asked for and the
// observer of its broadcasts. Every module has one from its construction on;
// a copy of a module gets a new one, empty. Only the host's libraries,
// patchhost and the tests see this header; a plug-in's include path lacks it.
class JModuleHostSide {
public:
    // Sees a broadcast of module's output before its receivers get it.
    using BroadcastObserver = std::function<void(JModuleObj& module, int output)>;

    JModuleHostSide() = default;
    JModuleHostSide(const JModuleHostSide&) = delete;
    JModuleHostSide& operator=(const JModuleHostSide&) = delete;

    // The name the patch gives the module; set by JPatch::add() holding the
    // patch lock, before any other thread may read it.
    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }

    // How many times the module has asked to be drawn again; any thread.
    int repaintCount() const { return repaints_.load(); }
    // The problem the module shows (JModuleObj::showProblem), or an empty
    // text; any thread.
    std::string problem() const;
    // A call into the module threw: it shows the fault line as its problem
    // from now on (until the module shows or clears one of its own), told as
    // any problem is. The line itself is the guard's to write. Any thread.
    void showFault(const std::string& fault);

    // One observer, called on the broadcasting thread under the patch lock
    // for every broadcast of the module, before delivery; null removes it.
    // Any thread; a broadcast under way may still call the observer it took.
    void setBroadcastObserver(BroadcastObserver observer);

    // What sees every repaint and every broadcast of every module, beside
    // each module's own observer: the canvas. Either may be empty.
    // repainted is called on the repainting thread, which may hold no lock
    // at all; broadcast as a module's observer is. Any thread; a call under
    // way may still use the observers it took, which it keeps alive.
    // problemChanged is called on the thread that showed or cleared the
    // problem, which may hold no lock at all (the patch lock may be another's).
    struct HostObservers {
        std::function<void(JModuleObj& module)> repainted;
        BroadcastObserver broadcast;
        std::function<void(const std::string& module, const std::string& problem)> problemChanged;
    };
    static void setHostObservers(std::shared_ptr<const HostObservers> observers);
    // Tells the observers of a problem that the host found with the module
    // of that name, when the module itself may not be touched (it holds the
    // patch lock on another thread); any thread.
    static void tellProblem(const std::string& module, const std::string& problem);

    // JPatch's, holding the patch lock. The patch attaches a link to the
    // output of its sender and the input of its receiver, and detaches it
    // from both when it goes. Before it deletes modules it detaches every
    // link of every module (detachAll), so that no delivery begins, then
    // waits for the deliveries under way into each to end; the wait lets go
    // of the patch lock, which such a delivery may wait for.
    void attachOutput(const std::shared_ptr<JLinkObj>& link);
    void attachInput(const std::shared_ptr<JLinkObj>& link);
    void detach(const std::shared_ptr<JLinkObj>& link);
    void detachAll();
    void waitForDeliveries();

    // Whether JPatch has called the module's start(); the host's thread.
    bool started() const { return started_; }
    void markStarted() { started_ = true; }

    // The module's JModuleThreads that run, which a thread adds as it starts
    // and takes out once stopped; any thread. stopThreads stops each and
    // waits for it, letting go of the patch lock meanwhile: the host's
    // thread, before it closes the module.
    void adoptThread(JModuleThread& thread);
    void dropThread(JModuleThread& thread);
    void stopThreads();

private:
    // The module's own plug-in API works through these.
    friend class JModuleObj;
    class DeliveriesUnderWay;
    class NestedBroadcast;

    JFocusSet& inputSet(int input);
    void countRepaint(JModuleObj& module);
    void setProblem(std::string problem);
    // Keeps the problem; false when it was the one kept already.
    bool keepProblem(const std::string& problem);
    // What JModuleObj::broadcast() does: see there.
    void broadcast(JModuleObj& module, int output);
    // Drops a broadcast of an output the module does not have, naming the
    // output on stderr the first time. Holding the patch lock.
    void dropStrayBroadcast(JModuleObj& module, int output);
    // Deliveries into the module that a broadcast has begun and not ended.
    void enterDelivery();
    void leaveDelivery();

    std::mutex linksMutex_;
    std::map<int, JFocusSet> inputLinks_;
    std::map<int, JFocusSet> outputLinks_;
    BroadcastObserver observer_;
    std::string name_;
    std::atomic<int> repaints_{0};
    mutable std::mutex problemMutex_;
    std::string problem_;
    // The outputs of stray broadcasts named already; under the patch lock.
    std::set<int> strayOutputsNamed_;
    std::mutex deliveryMutex_;
    std::condition_variable deliveryEnded_;
    int deliveriesUnderWay_ = 0;
    bool started_ = false;
    std::mutex threadsMutex_;
    std::vector<JModuleThread*> threads_;
};

// The host's side of the module.
JModuleHostSide& hostSide(JModuleObj& module);
const JModuleHostSide& hostSide(const JModuleObj& module);

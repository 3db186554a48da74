/*
 * Carries a broadcast from an output to the modules linked to it, and keeps the links, problem
 * text and threads of one module. A broadcast holds the patch lock, copies its receivers under
 * linksMutex_, tells the observers and then calls each receiver's engine under guard. Receivers
 * are counted as busy while that copy is made, so teardown must call detachAll first and
 * waitForDeliveries after it: then no new delivery can begin and the count can only fall to zero.
 * Links, problem, deliveries and threads each have their own mutex, held briefly and not while
 * module or observer code runs.
 */
#include "hostside/JModuleHostSide.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "fundor/JLineQueue.h"
#include "fundor/JPatchLock.h"
#include "hostside/GuardedCalls.h"
#include "hostside/JPinNames.h"
#include "tarnel/JModuleObj.h"
#include "tarnel/JModuleThread.h"
#include "tarnel/TarnelLimits.h"

namespace {

std::mutex hostObserversMutex;
std::shared_ptr<const JModuleHostSide::HostObservers> hostObservers;

// Hands out a shared copy, so the observers are called without the mutex and stay alive even if
// setHostObservers replaces them meanwhile.
std::shared_ptr<const JModuleHostSide::HostObservers> currentHostObservers() {
    std::lock_guard<std::mutex> lock(hostObserversMutex);
    return hostObservers;
}

}  // namespace

JModuleHostSide& hostSide(JModuleObj& module) { return *module.hostSide_; }

const JModuleHostSide& hostSide(const JModuleObj& module) { return *module.hostSide_; }

// The receivers of one broadcast. Each is counted as under way from the
// moment the list is taken, while the links are still attached, until its
// delivery has ended, also when a delivery throws.
class JModuleHostSide::DeliveriesUnderWay {
public:
    // A receiver reached by two links is counted twice and left twice. The shared pointers keep
    // the links alive if they are detached during the delivery.
    explicit DeliveriesUnderWay(const JFocusSet& receivers) : links_(receivers.links) {
        for (const auto& link : links_) hostSide(*link->to).enterDelivery();
    }
    ~DeliveriesUnderWay() {
        // Counts out only what deliverAll did not finish. With three links and an exception
        // leaving the second delivery, next_ is still 1, so links 1 and 2 are left here and link 0
        // is not left again.
        for (; next_ < links_.size(); ++next_) hostSide(*links_[next_]->to).leaveDelivery();
    }
    DeliveriesUnderWay(const DeliveriesUnderWay&) = delete;
    DeliveriesUnderWay& operator=(const DeliveriesUnderWay&) = delete;

    void deliverAll() {
        for (; next_ < links_.size(); ++next_) {
            JLinkObj& link = *links_[next_];
            JModuleHostSide& receiver = hostSide(*link.to);
            // A receiver that throws loses this value; the others get it.
            guardModuleCall(*link.to, {"engine", PluginCall::Pin::input, link.input},
                            [&] { link.to->engine(link.input, link); });
            receiver.leaveDelivery();
        }
    }

private:
    std::vector<std::shared_ptr<JLinkObj>> links_;
    size_t next_ = 0;
};

// The broadcasts nested on this thread. Once a loop was cut, every broadcast
// left in that chain is dropped too, so that a loop through several links
// cannot branch into ever more deliveries; the next chain starts afresh.
class JModuleHostSide::NestedBroadcast {
public:
    // The depth is raised before the early return because the destructor lowers it in either case.
    // With a limit of 1000, the 1000th nested broadcast still delivers and the 1001st starts the
    // cutting.
    NestedBroadcast(JModuleObj& module, int output) {
        ++depth_;
        if (cutting_ || depth_ <= mostDeliveryDepth) return;
        cutting_ = true;
        const std::string where = fullTag(module, output, true);
        if (firstCutAt(where))
            JLineQueue::standardError().writeLine("a loop of links was cut at " + where +
                                                  ": deliveries nested deeper than " +
                                                  std::to_string(mostDeliveryDepth));
    }
    ~NestedBroadcast() {
        // Only the end of the outermost broadcast on this thread ends the cutting.
        if (--depth_ == 0) cutting_ = false;
    }
    NestedBroadcast(const NestedBroadcast&) = delete;
    NestedBroadcast& operator=(const NestedBroadcast&) = delete;

    bool dropped() const { return cutting_; }

private:
    // A loop that every request sets going is named once, not once a request.
    static bool firstCutAt(const std::string& output) {
        static std::mutex mutex;
        static std::set<std::string> named;
        std::lock_guard<std::mutex> lock(mutex);
        return named.insert(output).second;
    }

    // Kept per thread, so chains running on different threads do not add up to one depth.
    static thread_local int depth_;
    static thread_local bool cutting_;
};

thread_local int JModuleHostSide::NestedBroadcast::depth_ = 0;
thread_local bool JModuleHostSide::NestedBroadcast::cutting_ = false;

// A receiver's engine may broadcast in turn, so this is entered again on the same thread with the
// patch lock already held. The locals end in reverse order: unfinished deliveries are counted out
// first, then the depth falls, and the patch lock is let go last.
void JModuleHostSide::broadcast(JModuleObj& module, int output) {
    JPatchLock::Hold patch;
    NestedBroadcast nested(module, output);
    if (nested.dropped()) return;
    std::unique_ptr<DeliveriesUnderWay> deliveries;
    BroadcastObserver observer;
    {
        // Finding the links and counting their receivers happen under one lock, the one detachAll
        // takes. So either detachAll came first and nothing is found, or waitForDeliveries sees
        // the count.
        std::lock_guard<std::mutex> lock(linksMutex_);
        auto found = outputLinks_.find(output);
        if (found != outputLinks_.end()) deliveries = std::make_unique<DeliveriesUnderWay>(found->second);
        observer = observer_;
    }
    // Delivered from a copy of the list and without the lock, so a receiver
    // may broadcast back into this module, on this thread or another.
    if (observer) observer(module, output);
    // The observers are told even when the output has no links.
    if (auto host = currentHostObservers(); host && host->broadcast) host->broadcast(module, output);
    if (deliveries) deliveries->deliverAll();
}

void JModuleHostSide::dropStrayBroadcast(JModuleObj& module, int output) {
    // The insert fails for an output already named, so a module that keeps broadcasting it writes
    // one line only.
    if (!strayOutputsNamed_.insert(output).second) return;
    const std::string who = name_.empty() ? module.className() : name_ + " (" + module.className() + ")";
    // With three outputs the text reads "its outputs are 0 to 2".
    const int count = module.outputCount;
    const std::string outputs = count <= 0   ? "it has no outputs"
                                : count == 1 ? "its output is 0"
                                             : "its outputs are 0 to " + std::to_string(count - 1);
    JLineQueue::standardError().writeLine(who + " broadcast output " + std::to_string(output) +
                                          ", which it does not have (" + outputs + "): the value is dropped");
}

void JModuleHostSide::setHostObservers(std::shared_ptr<const HostObservers> observers) {
    std::lock_guard<std::mutex> lock(hostObserversMutex);
    hostObservers = std::move(observers);
}

void JModuleHostSide::countRepaint(JModuleObj& module) {
    // Counted before the observer is told, so an observer that reads repaintCount finds this
    // repaint included.
    ++repaints_;
    if (auto host = currentHostObservers(); host && host->repainted) host->repainted(module);
}

std::string JModuleHostSide::problem() const {
    std::lock_guard<std::mutex> lock(problemMutex_);
    return problem_;
}

void JModuleHostSide::setProblem(std::string problem) {
    // Showing the same problem again does nothing. Clearing one tells the observers with an empty
    // text but writes no line.
    if (!keepProblem(problem)) return;
    if (!problem.empty()) JLineQueue::standardError().writeLine(name_ + ": " + problem);
    tellProblem(name_, problem);
}

void JModuleHostSide::showFault(const std::string& fault) {
    if (keepProblem(fault)) tellProblem(name_, fault);
}

// The mutex is released before the caller tells the observers, so an observer may call problem(),
// which locks it again.
bool JModuleHostSide::keepProblem(const std::string& problem) {
    {
        std::lock_guard<std::mutex> lock(problemMutex_);
        if (problem == problem_) return false;
        problem_ = problem;
        // A problem cleared holds no memory.
        problem_.shrink_to_fit();
    }
    return true;
}

void JModuleHostSide::tellProblem(const std::string& module, const std::string& problem) {
    if (auto host = currentHostObservers(); host && host->problemChanged)
        host->problemChanged(module, problem);
}

void JModuleHostSide::setBroadcastObserver(BroadcastObserver observer) {
    std::lock_guard<std::mutex> lock(linksMutex_);
    observer_ = std::move(observer);
}

// Creates an empty set for an input not seen before. The lock covers only the lookup; the
// reference stays valid as other inputs are added, but not past detachAll.
JFocusSet& JModuleHostSide::inputSet(int input) {
    std::lock_guard<std::mutex> lock(linksMutex_);
    return inputLinks_[input];
}

void JModuleHostSide::attachOutput(const std::shared_ptr<JLinkObj>& link) {
    std::lock_guard<std::mutex> lock(linksMutex_);
    outputLinks_[link->output].links.push_back(link);
}

void JModuleHostSide::attachInput(const std::shared_ptr<JLinkObj>& link) {
    std::lock_guard<std::mutex> lock(linksMutex_);
    inputLinks_[link->input].links.push_back(link);
}

// Both maps are searched, so one call is enough for a module linked to itself. The entry of a pin
// stays, with an empty set.
void JModuleHostSide::detach(const std::shared_ptr<JLinkObj>& link) {
    std::lock_guard<std::mutex> lock(linksMutex_);
    for (auto* pins : {&inputLinks_, &outputLinks_})
        for (auto& [pin, set] : *pins) {
            auto& links = set.links;
            links.erase(std::remove(links.begin(), links.end(), link), links.end());
        }
}

void JModuleHostSide::detachAll() {
    std::lock_guard<std::mutex> lock(linksMutex_);
    inputLinks_.clear();
    outputLinks_.clear();
}

void JModuleHostSide::enterDelivery() {
    std::lock_guard<std::mutex> lock(deliveryMutex_);
    ++deliveriesUnderWay_;
}

void JModuleHostSide::leaveDelivery() {
    std::lock_guard<std::mutex> lock(deliveryMutex_);
    // Notified while the lock is held, so a waiter cannot return and have this module deleted
    // before notify_all is done.
    if (--deliveriesUnderWay_ == 0) deliveryEnded_.notify_all();
}

void JModuleHostSide::adoptThread(JModuleThread& thread) {
    std::lock_guard<std::mutex> lock(threadsMutex_);
    threads_.push_back(&thread);
}

void JModuleHostSide::dropThread(JModuleThread& thread) {
    std::lock_guard<std::mutex> lock(threadsMutex_);
    threads_.erase(std::remove(threads_.begin(), threads_.end(), &thread), threads_.end());
}

void JModuleHostSide::stopThreads() {
    std::vector<JModuleThread*> running;
    {
        std::lock_guard<std::mutex> lock(threadsMutex_);
        running = threads_;
    }
    // Stopped from a copy and without the lock, because a stopped thread is taken out through
    // dropThread, which needs threadsMutex_.
    for (JModuleThread* thread : running) thread->stop();
}

void JModuleHostSide::waitForDeliveries() {
    // A delivery under way on another thread may wait for the patch lock.
    JPatchLock::LetGo waiting;
    // Taken after the patch lock is let go, and so released before that lock is taken back:
    // waiting for the patch lock while holding this mutex could block the very delivery that must
    // end.
    std::unique_lock<std::mutex> lock(deliveryMutex_);
    deliveryEnded_.wait(lock, [&] { return deliveriesUnderWay_ == 0; });
}

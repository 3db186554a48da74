#include "tarnel/JModuleObj.h"

#include <cmath>
#include <cstdio>

#include "fundor/JPatchLock.h"

int JModuleObj::depth2 = 6;

namespace {

// A new module's size on the canvas, until the patch gives it one.
constexpr double defaultWidth = 100;
constexpr double defaultHeight = 60;

// Deliveries nested deeper than this on one thread are a loop of links
// without a break; going on would overflow the thread's stack.
constexpr int deliveryDepthLimit = 1000;

int toDevice(double value) { return static_cast<int>(std::lround(value)); }

JColor pinColor(int kind) {
    if (kind == JRealData::id) return JColor(40, 90, 200);
    if (kind == JStringData::id) return JColor(210, 130, 20);
    return JColor::black;
}

}  // namespace

void JViewObj::paint(JGraphics, double, double, JRegion&, double) {}

JModuleObj::JModuleObj() {
    width = defaultWidth;
    height = defaultHeight;
}

JModuleObj::JModuleObj(const JModuleObj& other)
    : JViewObj(other), inputCount(other.inputCount), outputCount(other.outputCount) {}

JModuleObj& JModuleObj::operator=(const JModuleObj& other) {
    if (this != &other) {
        JViewObj::operator=(other);
        inputCount = other.inputCount;
        outputCount = other.outputCount;
    }
    return *this;
}

JModuleObj::~JModuleObj() = default;

JRect JModuleObj::getIExtent(double a, double b, double c) {
    return JRect(toDevice((x + a) * c), toDevice((y + b) * c), toDevice(width * c), toDevice(height * c));
}

void JModuleObj::paint(JGraphics g, double a, double b, JRegion&, double c) {
    JRect extent = getIExtent(a, b, c);
    g.setJColor(JColor::white);
    g.fillRect(extent.x, extent.y, extent.width, extent.height);
    g.setJColor(JColor::black);
    g.frameRect(extent.x, extent.y, extent.width, extent.height);
    auto drawPin = [&](const JFRect& area, int kind) {
        if (area.width <= 0) return;  // a pin with no place on its face
        g.setJColor(pinColor(kind));
        g.fillRect(toDevice((area.x + a) * c), toDevice((area.y + b) * c), toDevice(area.width * c),
                   toDevice(area.height * c));
    };
    for (int n = 0; n < inputCount; ++n) drawPin(inputArea(n), inputType(n));
    for (int n = 0; n < outputCount; ++n) drawPin(outputArea(n), outputType(n));
    g.setJColor(JColor::black);
    draw(g, extent.x, extent.y, extent.width, extent.height);
}

JArray JModuleObj::getProperties() {
    JArray properties;
    properties.append(JIntegerProperty("x", toDevice(x), -100000, 100000));
    properties.append(JIntegerProperty("y", toDevice(y), -100000, 100000));
    properties.append(JIntegerProperty("width", toDevice(width), 1, 100000));
    properties.append(JIntegerProperty("height", toDevice(height), 1, 100000));
    return properties;
}

bool JModuleObj::updateProperty(JProperty& property) {
    auto* number = dynamic_cast<JIntegerProperty*>(&property);
    if (!number) return false;
    JString name = property.getName();
    double* field = name == "x"        ? &x
                    : name == "y"      ? &y
                    : name == "width"  ? &width
                    : name == "height" ? &height
                                       : nullptr;
    if (!field) return false;
    *field = number->value;
    repaint();
    return true;
}

JString JModuleObj::inputTag(int) { return JString(); }
JString JModuleObj::outputTag(int) { return JString(); }
int JModuleObj::inputType(int) { return JIntegerData::id; }
int JModuleObj::outputType(int) { return JIntegerData::id; }
void JModuleObj::draw(JGraphics, int, int, int, int) {}
void JModuleObj::access(int, JLinkObj&, const JDataType&) {}
bool JModuleObj::inputAllowed(int) { return true; }
bool JModuleObj::outputAllowed(int) { return true; }
JFRect JModuleObj::inputArea(int input) { return leftArea(input, 0, inputCount, 0.1, 0.8, 6); }
JFRect JModuleObj::outputArea(int output) { return rightArea(output, 0, outputCount, 0.1, 0.8, 6); }
int JModuleObj::inputFace(int) { return 0; }
int JModuleObj::outputFace(int) { return 2; }
JFPoint JModuleObj::inputPoint(int input, JLinkObj& link) {
    return leftPoint(input, link, 0, inputCount, 0.1, 0.8);
}
JFPoint JModuleObj::outputPoint(int output, JLinkObj& link) {
    return rightPoint(output, link, 0, outputCount, 0.1, 0.8);
}
void JModuleObj::engine(int, JLinkObj&) {}

// The receivers of one broadcast. Each is counted as under way from the
// moment the list is taken, while the links are still attached, until its
// delivery has ended, also when a delivery throws.
class JModuleObj::DeliveriesUnderWay {
public:
    explicit DeliveriesUnderWay(const JFocusSet& receivers) : links_(receivers.links) {
        for (const auto& link : links_) link->to->enterDelivery();
    }
    ~DeliveriesUnderWay() {
        for (; next_ < links_.size(); ++next_) links_[next_]->to->leaveDelivery();
    }
    DeliveriesUnderWay(const DeliveriesUnderWay&) = delete;
    DeliveriesUnderWay& operator=(const DeliveriesUnderWay&) = delete;

    void deliverAll() {
        for (; next_ < links_.size(); ++next_) {
            JLinkObj& link = *links_[next_];
            JPatchLock::BusyIn busy(link.to->name());
            link.to->engine(link.input, link);
            link.to->leaveDelivery();
        }
    }

private:
    std::vector<std::shared_ptr<JLinkObj>> links_;
    size_t next_ = 0;
};

// The broadcasts nested on this thread. Once a loop was cut, every broadcast
// left in that chain is dropped too, so that a loop through several links
// cannot branch into ever more deliveries; the next chain starts afresh.
class JModuleObj::NestedBroadcast {
public:
    NestedBroadcast(JModuleObj& module, int output) {
        ++depth_;
        if (cutting_ || depth_ <= deliveryDepthLimit) return;
        cutting_ = true;
        JString tag = module.outputTag(output);
        std::fprintf(stderr, "a loop of links was cut at %s.%s: deliveries nested deeper than %d\n",
                     module.name().c_str(), tag.length() ? tag.str().c_str() : std::to_string(output).c_str(),
                     deliveryDepthLimit);
    }
    ~NestedBroadcast() {
        if (--depth_ == 0) cutting_ = false;
    }
    NestedBroadcast(const NestedBroadcast&) = delete;
    NestedBroadcast& operator=(const NestedBroadcast&) = delete;

    bool dropped() const { return cutting_; }

private:
    static thread_local int depth_;
    static thread_local bool cutting_;
};

thread_local int JModuleObj::NestedBroadcast::depth_ = 0;
thread_local bool JModuleObj::NestedBroadcast::cutting_ = false;

void JModuleObj::broadcast(int output) {
    JPatchLock::Hold patch;
    NestedBroadcast nested(*this, output);
    if (nested.dropped()) return;
    std::unique_ptr<DeliveriesUnderWay> deliveries;
    BroadcastObserver observer;
    {
        std::lock_guard<std::mutex> lock(linksMutex_);
        auto found = outputLinks_.find(output);
        if (found != outputLinks_.end()) deliveries = std::make_unique<DeliveriesUnderWay>(found->second);
        observer = observer_;
    }
    // Delivered from a copy of the list and without the lock, so a receiver
    // may broadcast back into this module, on this thread or another.
    if (observer) observer(*this, output);
    if (deliveries) deliveries->deliverAll();
}

void JModuleObj::enterDelivery() {
    std::lock_guard<std::mutex> lock(deliveryMutex_);
    ++deliveriesUnderWay_;
}

void JModuleObj::leaveDelivery() {
    std::lock_guard<std::mutex> lock(deliveryMutex_);
    if (--deliveriesUnderWay_ == 0) deliveryEnded_.notify_all();
}

void JModuleObj::waitForDeliveries() {
    // A delivery under way on another thread may wait for the patch lock.
    JPatchLock::LetGo waiting;
    std::unique_lock<std::mutex> lock(deliveryMutex_);
    deliveryEnded_.wait(lock, [&] { return deliveriesUnderWay_ == 0; });
}

void JModuleObj::repaint() { ++repaints_; }

JFocusSet& JModuleObj::inputSet(int input) {
    std::lock_guard<std::mutex> lock(linksMutex_);
    return inputLinks_[input];
}

JFocusSet JModuleObj::outputSet(int output) const {
    std::lock_guard<std::mutex> lock(linksMutex_);
    auto found = outputLinks_.find(output);
    return found == outputLinks_.end() ? JFocusSet() : found->second;
}

void JModuleObj::setBroadcastObserver(BroadcastObserver observer) {
    std::lock_guard<std::mutex> lock(linksMutex_);
    observer_ = std::move(observer);
}

void JModuleObj::drawText(JGraphics g, JString text, JRect rect) { g.drawText(text.str(), rect); }

void JModuleObj::attach(const std::shared_ptr<JLinkObj>& link) {
    std::lock_guard<std::mutex> lock(linksMutex_);
    if (link->from == this) outputLinks_[link->output].links.push_back(link);
    if (link->to == this) inputLinks_[link->input].links.push_back(link);
}

void JModuleObj::detachAll() {
    std::lock_guard<std::mutex> lock(linksMutex_);
    inputLinks_.clear();
    outputLinks_.clear();
}

// A plug-in as a new author writes it from `patchhost new-plugin ticker`: a
// module with a thread of its own. A non-zero value on "run" starts it, zero
// stops it; while it runs it sends the number of ticks so far on "tick",
// every "period" milliseconds.
#include <atomic>

#include "patchhost/plugin.h"

class Ticker : public JAddObj {
public:
    Ticker() {
        declarePins({{"run", JIntegerData::id}}, {{"tick", JIntegerData::id}});
        declareSettings({JSetting::integer("period", &Ticker::period, 100, 1, 10000).label("period in ms")});
    }
    // The thread reads period and writes ticks_ while the host reads them:
    // atomics, which a copy takes by value. A copy never runs: its thread
    // starts only when a value comes.
    Ticker(const Ticker& other) : JAddObj(other), period(other.period.load()) {}
    ~Ticker() override { close(); }

    const char* className() const override { return "Ticker"; }
    JObject* clone() const override { return new Ticker(*this); }
    void engine(int, JLinkObj& link) override {
        const bool run = link.fetch<int>() != 0;
        if (run && !running_) {
            running_ = true;
            // Built on this object only now: a handle carries its target.
            thread_ = JThread(this);
            thread_.start();
        } else if (!run) {
            close();
        }
    }
    void access(int, JLinkObj&, const JDataType& data) override { handOut(data, ticks_.load()); }
    // Stops the thread; waitFor lets go of the patch lock, which the thread
    // takes to broadcast.
    void close() override {
        running_ = false;
        thread_.waitFor();
    }
    void run() override {
        while (running_) {
            JThread::sleep(static_cast<unsigned long>(period.load()));
            if (!running_) break;
            ++ticks_;
            broadcast(0);
        }
    }

    std::atomic<int> period{100};

private:
    std::atomic<bool> running_{false};
    std::atomic<int> ticks_{0};
    JThread thread_;
};

REGISTER_MODULE(Ticker);

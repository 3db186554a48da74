// life_mistakes.so, a plug-in of the tests alone: a module for each way a
// plug-in's code may hold the host, end it or run on a module that is gone,
// each one that a value on its input "in" sets off.
#include <chrono>
#include <cstdlib>
#include <thread>

#include "patchhost/plugin.h"

namespace {

// The base of the modules below: one integer input "in", one output "out".
class Mistake : public JAddObj {
public:
    Mistake() { declarePins({{"in", JIntegerData::id}}, {{"out", JIntegerData::id}}); }
    void access(int, JLinkObj&, const JDataType& data) override { handOut(data, sent_); }

protected:
    int sent_ = 0;
};

// Blocks in engine holding the patch lock, for good.
class Blocks : public Mistake {
public:
    const char* className() const override { return "Blocks"; }
    JObject* clone() const override { return new Blocks(*this); }
    void engine(int, JLinkObj&) override {
        for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
    }
};

// Sends 0, then sleeps in engine through the host's sleep, which lets go of
// the patch lock.
class Sleeps : public Mistake {
public:
    const char* className() const override { return "Sleeps"; }
    JObject* clone() const override { return new Sleeps(*this); }
    void engine(int, JLinkObj&) override {
        broadcast(0);
        for (;;) JThread::sleep(3600 * 1000);
    }
};

// Starts a thread of its own that delivers, and joins it holding the patch
// lock: each waits for the other.
class Joins : public Mistake {
public:
    const char* className() const override { return "Joins"; }
    JObject* clone() const override { return new Joins(*this); }
    void engine(int, JLinkObj&) override {
        std::thread delivering([this] { broadcast(0); });
        delivering.join();
    }
};

// Its own thread, started when the patch runs, sends 0, then spins and
// never looks whether it is asked to stop.
class Spins : public Mistake {
public:
    const char* className() const override { return "Spins"; }
    JObject* clone() const override { return new Spins(*this); }
    void start() override { spinning_.start(*this, &Spins::spin); }

private:
    void spin(JModuleThread&) {
        broadcast(0);
        for (;;) ++turns_;
    }
    JAtomic<long> turns_;
    JModuleThread spinning_;
};

// Sends as many values as the one that comes, then ends the process.
class Exits : public Mistake {
public:
    const char* className() const override { return "Exits"; }
    JObject* clone() const override { return new Exits(*this); }
    void engine(int, JLinkObj& link) override {
        const int count = link.fetch<int>();
        for (sent_ = 1; sent_ <= count; ++sent_) broadcast(0);
        std::exit(3);
    }
};

// A JThread member aimed at the module in its constructor: the prototype's
// copy, and every clone, would aim at the temporary that registered. Its
// engine starts the thread and sends 0.
class Trap2 : public Mistake {
public:
    Trap2() { thread_ = JThread(this); }
    const char* className() const override { return "Trap2"; }
    JObject* clone() const override { return new Trap2(*this); }
    void engine(int, JLinkObj&) override {
        thread_.start();
        broadcast(0);
    }
    void run() override { broadcast(0); }
    void close() override { thread_.waitFor(); }

private:
    JThread thread_;
};

}  // namespace

REGISTER_MODULE(Blocks);
REGISTER_MODULE(Sleeps);
REGISTER_MODULE(Joins);
REGISTER_MODULE(Spins);
REGISTER_MODULE(Exits);
REGISTER_MODULE(Trap2);

// crasher.so, a plug-in of the tests alone: Crasher crashes the thread that
// delivers a value to its input "here" (as a write to an address nothing is
// mapped at), starts a thread of its own that crashes for a value on
// "onThread", and aborts for one on "abort".
#include <cstdlib>

#include "fundor/JThread.h"
#include "tarnel/JModuleObj.h"

namespace {

enum Input { here, onThread, aborting, inputs };

void crash() {
    // Low memory is never mapped; volatile keeps the write.
    static volatile int* volatile nowhere = reinterpret_cast<int*>(16);
    *nowhere = 1;
}

class Crasher : public JAddObj {
public:
    Crasher() { inputCount = inputs; }
    Crasher(const Crasher& other) : JAddObj(other) {}

    const char* className() const override { return "Crasher"; }
    JObject* clone() const override { return new Crasher(*this); }
    JString inputTag(int input) override {
        return input == here ? "here" : input == onThread ? "onThread" : "abort";
    }

    void engine(int input, JLinkObj& link) override {
        if (link.fetch<int>() == 0) return;
        if (input == here) crash();
        if (input == aborting) std::abort();
        thread_ = JThread(this);
        thread_.start();
    }
    void run() override { crash(); }
    void close() override { thread_.waitFor(); }

private:
    JThread thread_;
};

}  // namespace

REGISTER_MODULE(Crasher);

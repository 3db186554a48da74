#include "CrashReport.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>

#include "fundor/JLineQueue.h"
#include "fundor/PluginCall.h"

namespace {

// Room for the crash line: names are cut, never overflow it.
constexpr size_t crashLineBytes = 512;
// The alternate stack of the main thread.
constexpr size_t alternateStackBytes = 64 << 10;

struct CrashSignal {
    int number;
    const char* name;
    const char* meaning;
};

const CrashSignal crashSignals[] = {
    {SIGSEGV, "SIGSEGV", "segmentation fault"},
    {SIGBUS, "SIGBUS", "bus error"},
    {SIGFPE, "SIGFPE", "arithmetic fault"},
    {SIGILL, "SIGILL", "illegal instruction"},
    {SIGABRT, "SIGABRT", "aborted"},
};

// A line built in a fixed buffer, with no allocation: a signal handler's.
class CrashLine {
public:
    CrashLine& operator<<(const char* text) {
        while (*text && length_ < sizeof text_ - 1) text_[length_++] = *text++;
        return *this;
    }
    CrashLine& operator<<(int number) {
        char digits[12];
        size_t count = 0;
        unsigned value = number < 0 ? 0u - static_cast<unsigned>(number) : static_cast<unsigned>(number);
        do digits[count++] = static_cast<char>('0' + value % 10);
        while ((value /= 10) != 0);
        if (number < 0) *this << "-";
        while (count > 0) {
            const char digit[2] = {digits[--count], '\0'};
            *this << digit;
        }
        return *this;
    }
    void writeLine(int fd) {
        text_[length_++] = '\n';
        [[maybe_unused]] ssize_t written = ::write(fd, text_, length_);
    }

private:
    char text_[crashLineBytes];
    size_t length_ = 0;
};

const CrashSignal* crashSignal(int number) {
    for (const CrashSignal& known : crashSignals)
        if (known.number == number) return &known;
    return nullptr;
}

// "srv (XServer) crashed in engine(input 2)", or who crashed outside any call.
void describeCall(CrashLine& line, const PluginCall* call) {
    if (!call) {
        line << "patchhost crashed outside any call into a module";
        return;
    }
    if (*call->module)
        line << call->module << " (" << call->className << ")";
    else
        line << call->className;
    line << " crashed in " << call->call;
    if (call->side != PluginCall::Pin::none)
        line << (call->side == PluginCall::Pin::input ? "(input " : "(output ") << call->pin << ")";
}

std::atomic<bool> reporting{false};

void onCrash(int number) {
    // A second thread that crashes meanwhile waits for the end that the
    // first one brings.
    if (reporting.exchange(true)) {
        for (;;) ::pause();
    }
    const CrashSignal* known = crashSignal(number);
    CrashLine line;
    describeCall(line, PluginCall::current());
    line << ": " << (known ? known->meaning : "signal") << " (" << (known ? known->name : "") << ")";
    line.writeLine(STDERR_FILENO);
    JLineQueue::standardOutput().writeQueuedAfterCrash();
    JLineQueue::standardError().writeQueuedAfterCrash();
    // The handler was reset as it ran, and the signal is not blocked in it:
    // raised again, it ends the process with the signal's own status.
    ::raise(number);
    ::_exit(128 + number);
}

}  // namespace

void installCrashReport() {
    static char alternateStack[alternateStackBytes];
    stack_t stack = {};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof alternateStack;
    ::sigaltstack(&stack, nullptr);
    struct sigaction action = {};
    action.sa_handler = onCrash;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND | SA_NODEFER | SA_ONSTACK;
    for (const CrashSignal& known : crashSignals) ::sigaction(known.number, &action, nullptr);
}

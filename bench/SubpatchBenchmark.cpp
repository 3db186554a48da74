// What patch files used as classes cost, in one process with the host's own
// reader, patch and writer: a value through 100 nested instances (each
// level's Inlet to the instance inside it to its Outlet) against a value
// through a chain of 200 plain links, per value; and reading, running
// (start, then one value into each instance) and saving patches of 250, 500
// and 1,000 instances of a 20-module file; and reading files nested 50, 100
// and 200 deep. Linear costs give the same rate at every size. Judges nothing: a patch that does not read, or
// a value that does not come out, is the only error.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "BenchmarkFolder.h"
#include "patch/PatchDocument.h"
#include "patch/PatchReader.h"
#include "patch/PatchWriter.h"
#include "tarnel/JPatch.h"

namespace {

// The plain module of the chains: what comes in goes out.
class Relay : public JAddObj {
public:
    Relay() { declarePins({{"in", JIntegerData::id}}, {{"out", JIntegerData::id}}); }
    const char* className() const override { return "Relay"; }
    JObject* clone() const override { return new Relay(*this); }
    void engine(int, JLinkObj& link) override {
        value_ = link.fetch<int>();
        broadcast(0);
    }
    void access(int, JLinkObj&, const JDataType& data) override { handOut(data, value_); }

private:
    int value_ = 0;
};

const JModuleRegistration registeredRelay("Relay", [] { return Relay().Register(); });

constexpr int rounds = 5;
constexpr int values = 20000;
constexpr int levels = 100;
constexpr int chainLinks = 2 * levels;
constexpr int instanceCounts[] = {250, 500, 1000};
constexpr int nestingDepths[] = {50, 100, 200};

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string written(const BenchmarkFolder& folder, const std::string& name, const std::string& text) {
    const std::string path = folder.path(name);
    std::ofstream(path) << text;
    return path;
}

const char* const pins =
    "module in Inlet 0 0 80 30\n  kind integer\nmodule out Outlet 400 0 80 30\n  kind integer\n";

// level0 passes from its Inlet straight to its Outlet; each level above
// through an instance of the one below, up to the deepest nesting read.
void writeLevels(const BenchmarkFolder& folder) {
    written(folder, "level0.patch", std::string(pins) + "link in.out out.in\n");
    for (int level = 1; level < nestingDepths[std::size(nestingDepths) - 1]; ++level)
        written(folder, "level" + std::to_string(level) + ".patch",
                std::string(pins) + "module inner level" + std::to_string(level - 1) +
                    " 200 0 100 50\nlink in.out inner.in\nlink inner.out out.in\n");
}

// The level of the depth followed by a Relay: at 100 levels, 200 links in
// all, as in the chain.
std::string nestedPatch(const BenchmarkFolder& folder, int depth) {
    return written(folder, "nested" + std::to_string(depth) + ".patch",
                   "module first level" + std::to_string(depth - 1) +
                       " 0 0 100 50\nmodule last Relay 200 0 80 40\nlink first.out last.in\n");
}

// The best seconds of reading the patch, of 3.
bool secondsToRead(const std::string& path, double& best) {
    best = 1e9;
    for (int round = 0; round < 3; ++round) {
        PatchDocument document;
        std::string error;
        const auto start = std::chrono::steady_clock::now();
        if (!PatchReader::readFile(document, path, {}, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return false;
        }
        best = std::min(best, secondsSince(start));
    }
    return true;
}

std::string chainPatch(const BenchmarkFolder& folder) {
    std::string text = "module first Relay 0 0 80 40\n";
    for (int n = 1; n < chainLinks; ++n) text += "module r" + std::to_string(n) + " Relay\n";
    text += "module last Relay\nlink first.out r1.in\n";
    for (int n = 1; n < chainLinks - 1; ++n)
        text += "link r" + std::to_string(n) + ".out r" + std::to_string(n + 1) + ".in\n";
    text += "link r" + std::to_string(chainLinks - 1) + ".out last.in\n";
    return written(folder, "chain.patch", text);
}

bool readAndStart(PatchDocument& document, const std::string& path) {
    std::string error;
    if (!PatchReader::readFile(document, path, {}, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    document.patch.start();
    return true;
}

// The best seconds per value sent into "first" until it comes out of "last".
bool secondsPerValue(const std::string& path, double& best) {
    PatchDocument document;
    if (!readAndStart(document, path)) return false;
    JModuleObj& first = *document.patch.find("first");
    JModuleObj& last = *document.patch.find("last");
    best = 1e9;
    for (int round = 0; round < rounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        for (int value = 0; value < values; ++value) JPatch::send(first, 0, value);
        best = std::min(best, secondsSince(start) / values);
        if (readOutput(last, 0) != JValue(values - 1)) {
            std::fprintf(stderr, "%s: the last value did not come out\n", path.c_str());
            return false;
        }
    }
    return true;
}

// 20 modules: an Inlet through 15 Relays to an Outlet, the Relays also
// given the setting "first" at the start, and the setting "label" to a
// second Outlet.
std::string channelPatch() {
    std::string text = "setting label \"none\"\nsetting first 0\n";
    text += pins;
    text +=
        "module tag Outlet 400 100 80 30\n  kind text\nmodule start Integer\n  value $first\n"
        "module name Text\n  value $label\n";
    for (int n = 0; n < 15; ++n) text += "module r" + std::to_string(n) + " Relay\n";
    text += "link in.out r0.in\nlink start.out r0.in\nlink name.out tag.in\nlink r14.out out.in\n";
    for (int n = 0; n < 14; ++n)
        text += "link r" + std::to_string(n) + ".out r" + std::to_string(n + 1) + ".in\n";
    return text;
}

std::string channelsPatch(int instances) {
    std::string text;
    for (int n = 0; n < instances; ++n) {
        const std::string number = std::to_string(n);
        text += "module c" + number + " channel " + std::to_string(n % 20 * 150) + " " +
                std::to_string(n / 20 * 100) + " 120 80\n  label \"ch" + number + "\"\n  first " + number +
                "\n";
    }
    return text;
}

struct StepSeconds {
    double read = 1e9, run = 1e9, save = 1e9;
};

bool timeSteps(const BenchmarkFolder& folder, const std::string& path, int instances, StepSeconds& best) {
    for (int round = 0; round < 3; ++round) {
        PatchDocument document;
        std::string error;
        auto start = std::chrono::steady_clock::now();
        if (!PatchReader::readFile(document, path, {}, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return false;
        }
        best.read = std::min(best.read, secondsSince(start));
        if (document.patch.modules().size() != size_t(instances)) {
            std::fprintf(stderr, "%s: not every instance was read\n", path.c_str());
            return false;
        }
        start = std::chrono::steady_clock::now();
        document.patch.start();
        for (JModuleObj* instance : document.patch.modules()) JPatch::send(*instance, 0, -1);
        best.run = std::min(best.run, secondsSince(start));
        for (JModuleObj* instance : document.patch.modules())
            if (readOutput(*instance, 0) != JValue(-1)) {
                std::fprintf(stderr, "%s: a value did not come out\n", path.c_str());
                return false;
            }
        start = std::chrono::steady_clock::now();
        if (!writePatchFile(document, folder.path("saved.patch"), error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return false;
        }
        best.save = std::min(best.save, secondsSince(start));
    }
    return true;
}

}  // namespace

int main() {
    BenchmarkFolder folder("subpatch-benchmark");
    if (!folder.made()) return 2;
    double nested = 0, chain = 0;
    writeLevels(folder);
    if (!secondsPerValue(nestedPatch(folder, levels), nested) || !secondsPerValue(chainPatch(folder), chain))
        return 2;
    std::printf(
        "A value through %d nested patch files used as classes (an Inlet, the instance inside, an "
        "Outlet at each level; %d links in all) against one through a chain of %d plain modules "
        "(%d links), in one process, best of %d rounds of %d values\n",
        levels, chainLinks, chainLinks, chainLinks, rounds, values);
    std::printf("%8s %12s %12s %16s\n", "path", "us/value", "ns/link", "nested / chain");
    std::printf("%8s %12.2f %12.1f %16.2f\n", "nested", nested * 1e6, nested * 1e9 / chainLinks,
                nested / chain);
    std::printf("%8s %12.2f %12.1f\n", "chain", chain * 1e6, chain * 1e9 / chainLinks);

    std::printf("\nReading patches of nested patch files used as classes, one instance a level, best of 3\n");
    std::printf("%8s %8s %12s\n", "levels", "read s", "levels/s");
    for (int depth : nestingDepths) {
        double seconds = 0;
        if (!secondsToRead(nestedPatch(folder, depth), seconds)) return 2;
        std::printf("%8d %8.3f %12.0f\n", depth, seconds, depth / seconds);
    }

    written(folder, "channel.patch", channelPatch());
    std::printf(
        "\nPatches of instances of a 20-module patch file: read, run (start, then one value into "
        "each instance) and save, in one process, best of 3\n");
    std::printf("%10s %8s %12s %8s %12s %8s %12s\n", "instances", "read s", "instances/s", "run s",
                "instances/s", "save s", "instances/s");
    for (int instances : instanceCounts) {
        const std::string path = written(folder, "channels.patch", channelsPatch(instances));
        StepSeconds best;
        if (!timeSteps(folder, path, instances, best)) return 2;
        std::printf("%10d %8.3f %12.0f %8.3f %12.0f %8.3f %12.0f\n", instances, best.read,
                    instances / best.read, best.run, instances / best.run, best.save, instances / best.save);
    }
    return 0;
}

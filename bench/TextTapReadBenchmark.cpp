// What reading a large file through the JTextTapObj plug-in costs, against a
// plain read of the same file into one std::string in the same run, for
// files of every shape: the time of the best of several rounds as a ratio
// to the plain read, and the memory at the peak of a first and of a second
// read on one module as ratios to the file's size, beside their targets.
// Judges nothing: a failure to read is the only error.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

#include "BenchmarkFolder.h"
#include "TextTapBenchmarkFiles.h"
#include "fundor/JPlugin.h"
#include "tarnel/JPatch.h"
#include "tarnel/JProperty.h"

namespace {

constexpr int rounds = 5;
constexpr double timeTarget = 1.5;        // times the plain read
constexpr double firstPeakTarget = 1.1;   // times the file's size
constexpr double secondPeakTarget = 2.1;  // times the file's size, the first text still held

constexpr int enabledInput = 1;
constexpr int textOutput = 0;

using Clock = std::chrono::steady_clock;

double secondsOf(const std::function<void()>& work) {
    Clock::time_point start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// One field of /proc/self/status, in bytes.
std::size_t statusBytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string name;
    std::size_t kilobytes = 0;
    while (status >> name) {
        if (name == field + ":" && status >> kilobytes) return kilobytes * 1024;
        status.ignore(4096, '\n');
    }
    return 0;
}

// Sets the high-water mark of the resident memory back to where it stands.
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// How far the resident memory rose above `base` at its peak since resetPeak.
std::size_t peakAbove(std::size_t base) {
    const std::size_t peak = statusBytes("VmHWM");
    return peak > base ? peak - base : 0;
}

JModuleObj* makeModule(JPatch& patch, const std::string& name, const std::string& path) {
    std::string error;
    JModuleObj* module = patch.add(name, "JTextTapObj", error);
    if (!module) {
        std::fprintf(stderr, "cannot make the module: %s\n", error.c_str());
        return nullptr;
    }
    JStringProperty fileName("fileName", JString(path));
    module->updateProperty(fileName);
    return module;
}

void readThroughModule(JModuleObj& module) { JPatch::send(module, enabledInput, 1); }

// Read after the measuring: reading the output copies the text.
std::size_t textLength(JModuleObj& module) {
    return std::get<std::string>(readOutput(module, textOutput)).size();
}

struct Figures {
    double plainSeconds = 1e9;
    double moduleSeconds = 1e9;
    std::size_t firstPeak = 0;
    std::size_t secondPeak = 0;
};

// False when a read through the module did not give the text it should.
bool measure(const std::string& path, std::size_t expectedLength, Figures& figures) {
    JPatch patch;
    JModuleObj* fresh = makeModule(patch, "fresh", path);
    JModuleObj* timed = makeModule(patch, "timed", path);
    if (!fresh || !timed) return false;

    // Memory first, while nothing freed before can hide a peak.
    const std::size_t base = statusBytes("VmRSS");
    resetPeak();
    readThroughModule(*fresh);
    figures.firstPeak = peakAbove(base);
    resetPeak();
    readThroughModule(*fresh);
    figures.secondPeak = peakAbove(base);
    bool right = textLength(*fresh) == expectedLength;

    const auto readPlainly = [&path] {
        std::string text;
        plainRead(path, text);
    };
    for (int round = 0; round < rounds; ++round) {
        figures.plainSeconds = std::min(figures.plainSeconds, secondsOf(readPlainly));
        figures.moduleSeconds =
            std::min(figures.moduleSeconds, secondsOf([&] { readThroughModule(*timed); }));
        right = textLength(*timed) == expectedLength && right;
    }
    return right;
}

}  // namespace

int main() {
    std::string error;
    if (!loadPlugin(PLUGIN_DIR "/JTextTapObj.so", error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    BenchmarkFolder folder("texttap-benchmark");
    if (!folder.made()) return 2;

    const double mebibyte = 1 << 20;
    std::printf(
        "JTextTapObj: reading a %.0f MiB file, best of %d rounds, beside a plain read into a std::string\n",
        benchmarkFileSize / mebibyte, rounds);
    std::printf("targets: time %.1fx the plain read, peak %.1fx the file, %.1fx on a second read\n",
                timeTarget, firstPeakTarget, secondPeakTarget);
    std::printf("%-26s %9s %9s %6s   %10s %6s   %10s %6s\n", "file", "plain ms", "module ms", "ratio",
                "peak MiB", "ratio", "2nd MiB", "ratio");
    for (const FileShape& shape : fileShapes) {
        const std::string path = folder.path("text.txt");
        const std::size_t expectedLength = writeShapedFile(path, shape);
        Figures figures;
        if (!measure(path, expectedLength, figures)) {
            std::fprintf(stderr, "%s: a read did not give the text of the file\n", shape.name);
            return 2;
        }
        const double timeRatio = figures.moduleSeconds / figures.plainSeconds;
        const double firstRatio = figures.firstPeak / double(benchmarkFileSize);
        const double secondRatio = figures.secondPeak / double(benchmarkFileSize);
        std::printf("%-26s %9.1f %9.1f %6.2f   %10.1f %6.2f   %10.1f %6.2f\n", shape.name,
                    figures.plainSeconds * 1e3, figures.moduleSeconds * 1e3, timeRatio,
                    figures.firstPeak / mebibyte, firstRatio, figures.secondPeak / mebibyte, secondRatio);
    }
    return 0;
}

// What reading a large file through the JTextTapObj plug-in costs, against a
// plain read of the same file into one std::string in the same run: the
// time of the best of several rounds, and the memory at the peak of a read
// on a new module, as ratios. Exits with 1 when a ratio is over its target.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "fundor/JPlugin.h"
#include "tarnel/JPatch.h"
#include "tarnel/JProperty.h"

namespace {

constexpr std::size_t fileSize = 64u << 20;
constexpr int rounds = 5;
constexpr double timeTarget = 4.0;    // times the plain read
constexpr double memoryTarget = 3.0;  // times the file's size

// Lines of 20 to 119 characters, as in prose or a log.
constexpr int shortestLine = 20;
constexpr int lineLengths = 100;

constexpr int enabledInput = 1;
constexpr int textOutput = 0;

using Clock = std::chrono::steady_clock;

void writeTextFile(const std::string& path) {
    std::ofstream out(path, std::ios::binary);
    unsigned state = 1;
    std::string line;
    for (std::size_t written = 0; written < fileSize; written += line.size()) {
        state = state * 1103515245u + 12345u;
        line.assign(shortestLine + (state >> 16) % lineLengths, static_cast<char>('a' + (state >> 8) % 26));
        line += '\n';
        line.resize(std::min(line.size(), fileSize - written));
        out << line;
    }
}

std::string plainRead(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string text(std::filesystem::file_size(path), '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    return text;
}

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

// How far the resident memory rises above where it stood while work runs.
// Resetting the high-water mark makes it the peak of this work alone.
std::size_t peakGrowthOf(const std::function<void()>& work) {
    std::ofstream("/proc/self/clear_refs") << "5";
    const std::size_t before = statusBytes("VmRSS");
    work();
    const std::size_t peak = statusBytes("VmHWM");
    return peak > before ? peak - before : 0;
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
bool holdsWholeFile(JModuleObj& module) {
    return std::get<std::string>(readOutput(module, textOutput)).size() == fileSize;
}

bool report(const char* what, double ratio, double target) {
    const bool within = ratio <= target;
    std::printf("%-44s %6.2f  (target %.1f)  %s\n", what, ratio, target, within ? "ok" : "OVER TARGET");
    return within;
}

}  // namespace

int main() {
    std::string error;
    if (!loadPlugin(PLUGIN_DIR "/JTextTapObj.so", error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    std::string folder = (std::filesystem::temp_directory_path() / "texttap-benchmark-XXXXXX").string();
    if (!mkdtemp(folder.data())) {
        std::perror("mkdtemp");
        return 2;
    }
    const std::string path = folder + "/text.txt";
    writeTextFile(path);

    JPatch patch;
    JModuleObj* fresh = makeModule(patch, "fresh", path);
    JModuleObj* timed = makeModule(patch, "timed", path);
    if (!fresh || !timed) return 2;

    // Memory first, while nothing freed before can hide a peak.
    bool whole = true;
    const std::size_t modulePeak = peakGrowthOf([&] { readThroughModule(*fresh); });
    whole = holdsWholeFile(*fresh);
    const std::size_t plainPeak = peakGrowthOf([&] { whole = plainRead(path).size() == fileSize && whole; });

    double plainBest = 1e9, moduleBest = 1e9;
    for (int round = 0; round < rounds; ++round) {
        plainBest =
            std::min(plainBest, secondsOf([&] { whole = plainRead(path).size() == fileSize && whole; }));
        moduleBest = std::min(moduleBest, secondsOf([&] { readThroughModule(*timed); }));
        whole = holdsWholeFile(*timed) && whole;
    }
    std::filesystem::remove_all(folder);
    if (!whole) {
        std::fprintf(stderr, "a read did not give the whole file\n");
        return 2;
    }

    const double mebibyte = 1 << 20;
    std::printf("JTextTapObj: reading a %.0f MiB text file, best of %d rounds\n", fileSize / mebibyte,
                rounds);
    std::printf("  plain read into a std::string  %7.1f ms   peak %6.1f MiB\n", plainBest * 1e3,
                plainPeak / mebibyte);
    std::printf("  read through the module        %7.1f ms   peak %6.1f MiB\n", moduleBest * 1e3,
                modulePeak / mebibyte);
    bool within = report("  time, module / plain read", moduleBest / plainBest, timeTarget);
    within =
        report("  peak memory, module / file size", modulePeak / double(fileSize), memoryTarget) && within;
    return within ? 0 : 1;
}

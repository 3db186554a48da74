// What reading a large file through the JTextTapObj plug-in costs in a
// whole `patchhost run`, against a program that reads the file into one
// std::string: each as whole processes, best of several runs, less the
// same program's run on an empty file, for files of every shape, beside
// the time's target. Judges nothing: a run that fails is the only error.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "BenchmarkFolder.h"
#include "BestRun.h"
#include "TextTapBenchmarkFiles.h"

namespace {

constexpr int rounds = 5;
constexpr double timeTarget = 1.5;  // times the plain read

// A patch that enables one reader of the file when it starts; its text goes nowhere.
std::string writeReadingPatch(const BenchmarkFolder& folder, const std::string& name,
                              const std::string& file) {
    const std::string path = folder.path(name);
    std::ofstream(path) << "load JTextTapObj\n"
                           "module on Integer\n"
                           "  value 1\n"
                           "module reader JTextTapObj\n"
                           "  fileName \""
                        << file
                        << "\"\n"
                           "link on.out reader.enabled\n";
    return path;
}

// The run on the file less the run on the empty file.
struct Cost {
    double seconds;
    double peak;
};

bool costOf(const std::vector<std::string>& onFile, const std::vector<std::string>& onEmpty, Cost& cost) {
    Run file, empty;
    if (!bestRun(onFile, rounds, file) || !bestRun(onEmpty, rounds, empty)) return false;
    cost = {file.seconds - empty.seconds, double(file.peak) - double(empty.peak)};
    return true;
}

}  // namespace

int main() {
    BenchmarkFolder folder("texttap-benchmark");
    if (!folder.made()) return 2;
    const std::string empty = folder.path("empty.txt");
    std::ofstream(empty).close();
    const std::string emptyPatch = writeReadingPatch(folder, "empty.patch", empty);
    const std::vector<std::string> patchOnEmpty = {PATCHHOST_PATH, "run", emptyPatch, "--console"};
    const std::vector<std::string> plainOnEmpty = {PLAIN_READ_PATH, empty};

    const double mebibyte = 1 << 20;
    std::printf(
        "JTextTapObj in `patchhost run`: a %.0f MiB file, whole processes, best of %d, less a run on "
        "an empty file, beside a plain read into a std::string\n",
        benchmarkFileSize / mebibyte, rounds);
    std::printf("target: time %.1fx the plain read\n", timeTarget);
    std::printf("%-26s %9s %11s %6s   %10s %12s %6s\n", "file", "plain ms", "patchhost ms", "ratio",
                "plain MiB", "patchhost MiB", "ratio");
    for (const FileShape& shape : fileShapes) {
        const std::string file = folder.path("text.txt");
        writeShapedFile(file, shape);
        const std::string patch = writeReadingPatch(folder, "text.patch", file);
        Cost plain{}, patchhost{};
        if (!costOf({PLAIN_READ_PATH, file}, plainOnEmpty, plain) ||
            !costOf({PATCHHOST_PATH, "run", patch, "--console"}, patchOnEmpty, patchhost))
            return 2;
        const double ratio = patchhost.seconds / plain.seconds;
        std::printf("%-26s %9.1f %11.1f %6.2f   %10.1f %12.1f %6.2f\n", shape.name, plain.seconds * 1e3,
                    patchhost.seconds * 1e3, ratio, plain.peak / mebibyte, patchhost.peak / mebibyte,
                    patchhost.peak / plain.peak);
    }
    return 0;
}

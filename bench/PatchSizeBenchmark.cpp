// How reading, saving and drawing a patch grow with its size: modules per
// second of `patchhost classes` (which reads the patch, then lists a fixed
// set of classes), `save` and `draw` (each reads the patch first), for
// patches of 1,000 and 20,000 modules, as whole processes, best of several
// runs, less the same command on a patch that only loads the plug-ins; and
// `save` of one module with many entries, of unknown keys or of a known one.
// Linear costs give the same rate at both sizes. Judges nothing: a run that
// fails is the only error.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "BenchmarkFolder.h"
#include "BestRun.h"

namespace {

constexpr int rounds = 3;
constexpr int sizes[] = {1000, 20000};

const char* const plugins = "load xserver\nload JTextTapObj\n";

// A group of five modules, one of each class, and four links among them.
constexpr int groupSize = 5;
constexpr int linksPerGroup = 4;

// Groups of an Integer that switches an XServer on, a Text that names the
// file of a JTextTapObj, whose text is the server's template, and a Print
// of the server's first output, laid out in rows.
std::string patchOf(int modules) {
    std::string text = plugins;
    for (int group = 0; group < modules / groupSize; ++group) {
        const std::string n = std::to_string(group);
        const std::string place =
            " " + std::to_string(group % 20 * 700) + " " + std::to_string(group / 20 * 400);
        text += "module on" + n + " Integer" + place + " 80 40\n  value 1\n";
        text += "module srv" + n + " XServer" + place + " 120 360\n  port " +
                std::to_string(8000 + group % 1000) + "\n";
        text += "module name" + n + " Text" + place + " 80 40\n  value \"page" + n + ".html\"\n";
        text += "module page" + n + " JTextTapObj" + place + " 80 40\n";
        text += "module shown" + n + " Print" + place + " 80 60\n";
        text += "link on" + n + ".out srv" + n + ".readInput\n";
        text += "link name" + n + ".out page" + n + ".filename\n";
        text += "link page" + n + ".text srv" + n + ".templateText\n";
        text += "link srv" + n + ".int_0 shown" + n + ".int\n";
    }
    return text;
}

// A module with many entries: each of its own unknown key, or the one
// known key again and again, the reader's two paths.
constexpr int entryCounts[] = {10000, 100000};

std::string manyEntries(int entries, bool unknownKeys) {
    std::string text = "module n Integer 0 0 80 40\n";
    for (int n = 0; n < entries; ++n)
        text += (unknownKeys ? "  key" + std::to_string(n) : std::string("  value")) + " " +
                std::to_string(n) + "\n";
    return text;
}

std::string written(const BenchmarkFolder& folder, const std::string& name, const std::string& text) {
    const std::string path = folder.path(name);
    std::ofstream(path) << text;
    return path;
}

struct Command {
    const char* name;
    std::vector<std::string> arguments;  // after the patch
};

// The seconds of the command on the patch less those on the empty patch.
bool costOf(const Command& command, const std::string& patch, const std::string& emptyPatch,
            double& seconds) {
    auto argumentsFor = [&](const std::string& file) {
        std::vector<std::string> arguments{PATCHHOST_PATH, command.name, file};
        arguments.insert(arguments.end(), command.arguments.begin(), command.arguments.end());
        return arguments;
    };
    Run full, empty;
    if (!bestRun(argumentsFor(patch), rounds, full) || !bestRun(argumentsFor(emptyPatch), rounds, empty))
        return false;
    seconds = full.seconds - empty.seconds;
    return true;
}

}  // namespace

int main() {
    BenchmarkFolder folder("patch-size-benchmark");
    if (!folder.made()) return 2;
    const std::string emptyPatch = written(folder, "empty.patch", plugins);
    const std::vector<Command> commands = {
        {"classes", {}},
        {"save", {"-o", folder.path("saved.patch")}},
        {"draw", {"-o", folder.path("drawn.svg")}},
    };
    std::printf(
        "Patches of every module class, %d links per %d modules: read (`patchhost classes`), save and draw "
        "(each with its read), whole processes, best of %d, less the command on a patch of no modules\n",
        linksPerGroup, groupSize, rounds);
    std::printf("%8s %8s %10s %14s %10s %14s %10s %14s\n", "modules", "links", "read s", "read modules/s",
                "save s", "save modules/s", "draw s", "draw modules/s");
    for (int modules : sizes) {
        const std::string patch = written(folder, "patch.patch", patchOf(modules));
        std::printf("%8d %8d", modules, modules / groupSize * linksPerGroup);
        for (const Command& command : commands) {
            double seconds = 0;
            if (!costOf(command, patch, emptyPatch, seconds)) return 2;
            std::printf(" %10.3f %14.0f", seconds, modules / seconds);
        }
        std::printf("\n");
    }
    std::printf("\nOne module's entries, saved (with the read), as above: linear costs give the same rate\n");
    std::printf("%8s %14s %10s %14s\n", "entries", "keys", "save s", "entries/s");
    for (int entries : entryCounts)
        for (bool unknownKeys : {true, false}) {
            const std::string patch = written(folder, "entries.patch", manyEntries(entries, unknownKeys));
            double seconds = 0;
            if (!costOf(commands[1], patch, emptyPatch, seconds)) return 2;
            std::printf("%8d %14s %10.3f %14.0f\n", entries, unknownKeys ? "each unknown" : "one known",
                        seconds, entries / seconds);
        }
    return 0;
}

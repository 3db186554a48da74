// patchhost: loads plug-ins and runs, draws, saves or lists patches.
#include <malloc.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "Commands.h"
#include "CrashReport.h"
#include "ExitReport.h"
#include "NewPlugin.h"
#include "fundor/JPatchLock.h"
#include "patch/Plugins.h"

namespace {

// A server that lets clients wait holds a thousand connections and more; a
// soft limit of 1024 open files, a common default, would refuse them.
void raiseOpenFilesLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == limit.rlim_max) return;
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
}

// The canvas's threads each take a malloc arena of their own by default.
// An edit of 20,000 modules parses megabytes of JSON on one thread while
// the history keeps what it needs of it, and the arenas hold on to the
// holes between: a patch that large reached 750 MB after sixty drags of
// everything, and stays under 200 MB with two arenas.
constexpr int mostMallocArenas = 2;

}  // namespace

int main(int argc, char** argv) {
    installCrashReport();
    installExitReport();
    // Watched values and printed values reach a pipe line by line.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // A write past the file size limit then fails with EFBIG, which the
    // save reports, instead of ending the program half way.
    std::signal(SIGXFSZ, SIG_IGN);
    raiseOpenFilesLimit();
    ::mallopt(M_ARENA_MAX, mostMallocArenas);
    std::vector<std::string> arguments(argv + 1, argv + argc);
    if (!arguments.empty() && (arguments[0] == "--help" || arguments[0] == "-h")) {
        std::fputs(usageText, stdout);
        return 0;
    }
    if (arguments.size() == 1 && arguments[0] == "--version") {
        std::printf("patchhost %s\n", PATCHHOST_VERSION);
        return 0;
    }
    PatchHostOptions options;
    std::string error;
    if (!parseCommandLine(arguments, pluginFolderOfProgram(), options, error)) {
        std::fprintf(stderr, "patchhost: %s\n%s", error.c_str(), usageText);
        return usageError;
    }
    // A folder that is not there is most likely a slip of the keys; the
    // others are still looked in. The last one is the program's own.
    for (size_t n = 0; n + 1 < options.pluginFolders.size(); ++n)
        if (!isFolder(options.pluginFolders[n]))
            std::fprintf(stderr, "patchhost: --plugins %s: no such folder\n",
                         options.pluginFolders[n].c_str());
    if (options.command == "new-plugin")
        return newPluginCommand(options.newPluginName, options.newPluginFolder, sdkFolderOfProgram());
    // This thread calls into modules only while it holds the patch lock; it
    // lets go of it while it waits (for input, a signal, a thread).
    JPatchLock::Hold patch;
    if (options.command == "run" || options.command == "edit") return runCommand(options);
    if (options.command == "draw") return drawCommand(options);
    if (options.command == "save") return saveCommand(options);
    if (options.command == "format") return formatCommand(options);
    return classesCommand(options);
}

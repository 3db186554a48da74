#include "Commands.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "ListenerReport.h"
#include "PageFileCheck.h"
#include "PatchWatchdog.h"
#include "RunLoop.h"
#include "StopSignals.h"
#include "canvasserver/CanvasServer.h"
#include "console/Console.h"
#include "console/Watch.h"
#include "drawing/SvgDrawing.h"
#include "fundor/JLineQueue.h"
#include "fundor/JPlugin.h"
#include "fundor/JSocket.h"
#include "fundor/JSocketSettings.h"
#include "hostside/GuardedCalls.h"
#include "hostside/JModuleHostSide.h"
#include "patch/EditHistory.h"
#include "patch/FileStamp.h"
#include "patch/PatchReader.h"
#include "patch/PatchWriter.h"
#include "patch/Plugins.h"
#include "patch/SubpatchObj.h"
#include "patch/TextFile.h"
#include "pictel/JComponent.h"
#include "pictel/JDebugSink.h"
#include "tarnel/JValue.h"

namespace {

// Whether the file at path still holds what it held when the command
// started (before): another program's write meanwhile is not written over.
// False with the reason.
bool isAsItWas(const std::string& path, const FileStamp& before, std::string& error) {
    FileStamp now;
    if (!changedSince(path, before, now)) return true;
    error = path + ": not written: another program changed it while the patch was read; run the command " +
            "again to write over it";
    return false;
}

// Sends the debug log to a file (--log), and a copy of each line where
// copyTo says, while it lives. Without a file the log goes to stderr, whose
// lines the canvas copies itself.
class DebugLogFile {
public:
    using Sink = JDebugSink;

    DebugLogFile() = default;
    DebugLogFile(const DebugLogFile&) = delete;
    DebugLogFile& operator=(const DebugLogFile&) = delete;
    ~DebugLogFile() {
        if (!file_) return;
        // Once the sink is replaced no thread is writing through the old one.
        setDebugSink(nullptr);
        std::fclose(file_);
    }

    bool open(const std::string& path, std::string& error) {
        file_ = std::fopen(path.c_str(), "a");
        if (!file_) {
            error = path + ": cannot open the log: " + std::strerror(errno);
            return false;
        }
        install(nullptr);
        return true;
    }

    void copyTo(Sink copy) {
        if (file_) install(std::move(copy));
    }

private:
    void install(Sink copy) {
        std::FILE* file = file_;
        setDebugSink([file, copy](const std::string& line) {
            std::fputs((line + "\n").c_str(), file);
            std::fflush(file);
            if (copy) copy(line);
        });
    }

    std::FILE* file_ = nullptr;
};

int reportError(const std::string& error) {
    JLineQueue::standardError().writeLine(error);
    return patchError;
}

// What a declared setting is, after its default: "  # a real from 0.0 to 1.0".
std::string settingComment(JModuleObj& module, const std::string& key) {
    for (const JSetting& setting : module.declaredSettings())
        if (setting.name() == key) return "  # " + setting.description();
    return std::string();
}

void printClass(JModuleObj& module) {
    std::printf("%s: %d inputs, %d outputs\n", module.className(), module.inputCount, module.outputCount);
    for (int n = 0; n < module.inputCount; ++n)
        std::printf("  input %d %s %s\n", n, module.inputTag(n).str().c_str(), kindName(module.inputType(n)));
    for (int n = 0; n < module.outputCount; ++n)
        std::printf("  output %d %s %s\n", n, module.outputTag(n).str().c_str(),
                    kindName(module.outputType(n)));
    for (int n : module.outputsPastCount())
        std::printf("  output %d %s %s\n", n, module.outputTag(n).str().c_str(),
                    kindName(module.outputType(n)));
    JOutputStream settings;
    std::string fault;
    if (!writeModuleContent(module, settings, fault)) reportModuleFault(fault);
    for (const auto& [key, value] : settings.entries())
        std::printf("  setting %s %s%s\n", key.c_str(), value.c_str(), settingComment(module, key).c_str());
}

// The classes of the patch files found, each as a module of it.
int printSubpatchClasses(const PatchHostOptions& options) {
    std::vector<std::string> refused;
    auto classes = std::make_shared<SubpatchClasses>();
    for (const auto& found : classes->all(options.patchFile, options.pluginFolders, refused)) {
        SubpatchObj instance(found, SubpatchScope(), options.pluginFolders);
        printClass(instance);
        std::printf("  patch file %s\n", found->path.c_str());
    }
    for (const std::string& why : refused) reportError(why);
    return refused.empty() ? 0 : 1;
}

CanvasAccessSettings canvasAccessOf(const PatchHostOptions& options) {
    CanvasAccessSettings access;
    access.tokenAsked = options.canvasTokenAsked;
    access.tokenFile = options.canvasTokenFile;
    access.publicOrigin = options.canvasOrigin;
    return access;
}

}  // namespace

int runCommand(const PatchHostOptions& options) {
    // Before any thread starts, so that every thread inherits the mask.
    blockStopSignals();
    std::string error;
    // Destroyed last: it watches over the end of everything made after it.
    StopSignals stopSignals;
    if (!stopSignals.start(error)) return reportError(error);
    // Gone after the patch, so that a module that holds the patch as it
    // closes is named too.
    PatchWatchdog watchdog;
    JSocketSettings& sockets = socketSettings();
    sockets.bindAddress = options.bindAddress;
    sockets.clientTimeoutSeconds = options.clientTimeoutSeconds;
    sockets.requestTimeoutSeconds = options.requestTimeoutSeconds;
    sockets.whileServing = options.waitWhileServing ? WhileServing::wait : WhileServing::refuse;
    JLineQueue::Writers lineWriters;
    DebugLogFile log;
    if (!options.logFile.empty() && !log.open(options.logFile, error)) return reportError(error);

    // Made before the patch and gone after it: every server thread that
    // reports a listener has ended by then.
    ListenerReport listeners;
    // The document goes before the log, so that what the modules write
    // while they stop still reaches it.
    PatchDocument document;
    if (!PatchReader::readFile(document, options.patchFile, options.pluginFolders, error))
        return reportError(error);
    for (const std::string& name : options.watched) {
        JModuleObj* module = document.patch.findInside(name);
        if (!module) return reportError("--watch: no module named '" + name + "'");
        watchModule(*module);
    }
    // The history and the canvas go before the document, which the canvas's
    // threads read.
    EditHistory history(document);
    std::unique_ptr<CanvasServer> canvas;
    if (options.command == "edit") {
        canvas = std::make_unique<CanvasServer>(document, history, options.patchFile, options.pluginFolders,
                                                canvasFolderOfProgram());
        if (!canvas->start(options.canvasAddress, options.canvasPort, canvasAccessOf(options), error))
            return reportError(error);
        log.copyTo(canvas->logLines());
    }
    std::unique_ptr<Console> console;
    LineHandler lines;
    if (options.console) {
        console = std::make_unique<Console>(document, history, options.patchFile, options.pluginFolders);
        lines = [&console](std::string_view line) { return console->runLine(line); };
    }
    reportUnreadablePageFiles(document);
    document.patch.start();
    return runUntilStopped(stopSignals.stopFd(), lines, error) ? 0 : reportError(error);
}

int drawCommand(const PatchHostOptions& options) {
    PatchDocument document;
    std::string error;
    if (!PatchReader::readFile(document, options.patchFile, options.pluginFolders, error) ||
        !writeSvgFile(document.patch, options.outputFile, error))
        return reportError(error);
    return 0;
}

int saveCommand(const PatchHostOptions& options) {
    const FileStamp target = stampOf(options.outputFile);
    PatchDocument document;
    std::string error;
    if (!PatchReader::readFile(document, options.patchFile, options.pluginFolders, error) ||
        !isAsItWas(options.outputFile, target, error) || !writePatchFile(document, options.outputFile, error))
        return reportError(error);
    return 0;
}

int formatCommand(const PatchHostOptions& options) {
    const FileStamp target = stampOf(options.outputFile);
    PatchDocument document;
    std::string error, text;
    if (!PatchReader::readFile(document, options.patchFile, options.pluginFolders, error) ||
        !canonicalPatchText(document, text, error))
        return reportError(error);
    if (options.outputFile.empty()) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        return std::fflush(stdout) == 0 ? 0 : reportError(std::string("stdout: ") + std::strerror(errno));
    }
    return isAsItWas(options.outputFile, target, error) && writeTextFile(options.outputFile, text, error)
               ? 0
               : reportError(error);
}

int classesCommand(const PatchHostOptions& options) {
    PatchDocument document;
    std::string error;
    int status = 0;
    if (!options.patchFile.empty()) {
        if (!PatchReader::readFile(document, options.patchFile, options.pluginFolders, error))
            return reportError(error);
    } else {
        for (const std::string& plugin : pluginsIn(options.pluginFolders)) {
            std::vector<std::string> warnings;
            if (!loadPlugin(pluginPath(plugin, options.pluginFolders), error, warnings))
                status = reportError("cannot load plug-in '" + plugin + "': " + error);
            for (const std::string& warning : warnings) reportError(warning);
        }
    }
    for (const std::string& name : JObject::registeredClasses()) {
        bool threw = false;
        std::unique_ptr<JModuleObj> module = makeModule(std::string(), name, error, &threw);
        if (module) printClass(*module);
        if (threw) reportModuleFault(error);
    }
    return printSubpatchClasses(options) == 0 ? status : 1;
}

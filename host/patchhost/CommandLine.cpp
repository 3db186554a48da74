/*
 * Turns the program's arguments into a PatchHostOptions, or into one line that says why they are
 * refused. parseCommandLine settles the command first, then walks the remaining arguments: takes()
 * decides whether the command knows an option, and readOption checks and stores the value of those
 * that have one. What a command cannot do without, such as its patch file, is checked after the
 * walk, so options and patch may come in any order. The options are fit for use only when the
 * result is true, since a refusal can leave them half filled.
 */
#include "CommandLine.h"

#include <arpa/inet.h>

#include <map>

#include "fundor/PatchFormat.h"

// The options named here are also listed in takes(), which is what decides; a new option has to go
// into both.
const char* const usageText =
    "usage: patchhost run PATCH [--bind ADDR] [--client-timeout S] [--request-timeout S]\n"
    "                           [--while-serving refuse|wait] [--log FILE] [--watch NAME]...\n"
    "                           [--console] [--plugins DIR]...\n"
    "       patchhost edit PATCH [--canvas ADDR:PORT] [--canvas-token] [--canvas-token-file FILE]\n"
    "                            [--canvas-origin ORIGIN] [the options of run]\n"
    "       patchhost draw PATCH -o FILE.svg [--plugins DIR]...\n"
    "       patchhost save PATCH -o FILE [--plugins DIR]...\n"
    "       patchhost format PATCH [-o FILE] [--plugins DIR]...\n"
    "       patchhost classes [PATCH] [--plugins DIR]...\n"
    "       patchhost new-plugin NAME [DIR]   (a plug-in's folder to start from: DIR, or NAME)\n"
    "       patchhost --version\n"
    "Plug-ins are looked for in every --plugins DIR, in order, then in plugins/ beside the program.\n";

namespace {

// The sockets count timeouts in whole milliseconds, so a shorter one would
// close every connection before its first byte; a day is the longest.
constexpr double shortestTimeoutSeconds = 0.001;
constexpr double longestTimeoutSeconds = 86400;

// inet_pton reads numeric addresses only, so a host name such as localhost is refused and nothing
// is looked up. The 16 bytes are the size of an IPv6 address, the larger of the two.
bool isAddress(const std::string& text) {
    unsigned char address[16];
    return inet_pton(AF_INET, text.c_str(), address) == 1 || inet_pton(AF_INET6, text.c_str(), address) == 1;
}

bool parseSeconds(const std::string& text, double& seconds) {
    // Written so that a NaN, which compares false, is refused too.
    return readReal(text, seconds) && seconds >= shortestTimeoutSeconds && seconds <= longestTimeoutSeconds;
}

// Which options each command takes; the others are refused, not ignored.
bool takes(const std::string& command, const std::string& option) {
    // Every list begins and ends with a space because the search puts one on each side of the
    // option. That way "--canvas" is not found inside "--canvas-token", and the last option of a
    // list is still found.
    static const std::map<std::string, std::string> optionsOf = {
        {"run",
         " --bind --client-timeout --request-timeout --while-serving --log --watch --console --plugins "},
        {"edit",
         " --canvas --canvas-token --canvas-token-file --canvas-origin --bind --client-timeout "
         "--request-timeout --while-serving --log --watch --console --plugins "},
        {"draw", " -o --plugins "},
        {"save", " -o --plugins "},
        {"format", " -o --plugins "},
        {"classes", " --plugins "},
    };
    // at() throws for a command without an entry, so parseCommandLine must have refused unknown
    // commands and dealt with new-plugin before it asks.
    return optionsOf.at(command).find(" " + option + " ") != std::string::npos;
}

// http://HOST[:PORT] or https://HOST[:PORT], as a browser sends an Origin:
// no path, no end slash.
bool isOrigin(const std::string& text) {
    size_t at = text.find("://");
    if (at == std::string::npos) return false;
    const std::string scheme = text.substr(0, at), host = text.substr(at + 3);
    return (scheme == "http" || scheme == "https") && !host.empty() &&
           host.find_first_of("/?#@ \t") == std::string::npos;
}

// ADDR:PORT, an IPv6 address in brackets: [::1]:8090.
bool parseCanvasAddress(const std::string& text, PatchHostOptions& options) {
    // The last colon is the one before the port, as an IPv6 address has colons of its own:
    // [::1]:8090 splits into [::1] and 8090.
    size_t colon = text.rfind(':');
    if (colon == std::string::npos) return false;
    std::string address = text.substr(0, colon);
    // Brackets with nothing between them are left on, and isAddress then refuses them.
    if (address.size() > 2 && address.front() == '[' && address.back() == ']')
        address = address.substr(1, address.size() - 2);
    int port = 0;
    if (!readInteger(text.substr(colon + 1), port) || port < 0 || port > 65535 || !isAddress(address))
        return false;
    // Stored only once both parts have passed, so a refused text leaves the default address and
    // port in place.
    options.canvasAddress = address;
    options.canvasPort = port;
    return true;
}

bool readOption(const std::string& option, const std::string& value, PatchHostOptions& options,
                std::string& error) {
    // error has to be empty on entry, since an empty error at the end is what counts as success.
    // Several branches store the value even when they refuse it.
    if (option == "-o") {
        options.outputFile = value;
    } else if (option == "--plugins") {
        options.pluginFolders.push_back(value);
    } else if (option == "--bind") {
        if (!isAddress(value)) error = "--bind takes a numeric IPv4 or IPv6 address, not '" + value + "'";
        options.bindAddress = value;
    } else if (option == "--client-timeout" || option == "--request-timeout") {
        // A reference to the field that the option sets, so that both timeouts share one range
        // check and one message.
        double& seconds =
            option == "--client-timeout" ? options.clientTimeoutSeconds : options.requestTimeoutSeconds;
        if (!parseSeconds(value, seconds))
            error = option + " takes seconds from 0.001 to 86400, not '" + value + "'";
    } else if (option == "--while-serving") {
        if (value != "refuse" && value != "wait")
            error = "--while-serving takes refuse or wait, not '" + value + "'";
        options.waitWhileServing = value == "wait";
    } else if (option == "--canvas") {
        if (!parseCanvasAddress(value, options))
            error =
                "--canvas takes ADDR:PORT, a numeric address and a port from 0 to 65535, not '" + value + "'";
    } else if (option == "--canvas-token-file") {
        options.canvasTokenFile = value;
    } else if (option == "--canvas-origin") {
        if (!isOrigin(value))
            error = "--canvas-origin takes an origin, as https://board.local, not '" + value + "'";
        options.canvasOrigin = value;
    } else if (option == "--log") {
        options.logFile = value;
    } else {
        // Only --watch is left here: takes() has refused unknown options, and the caller handles
        // the two without a value. A new option that takes a value needs a branch above, or its
        // value would be taken for a module to watch.
        options.watched.push_back(value);
    }
    return error.empty();
}

}  // namespace

bool parseCommandLine(const std::vector<std::string>& arguments, const std::string& defaultPluginFolder,
                      PatchHostOptions& options, std::string& error) {
    // Back to the defaults, so that lists such as pluginFolders do not grow when the same object
    // is used again.
    options = PatchHostOptions();
    if (arguments.empty()) {
        error = "no command given";
        return false;
    }
    options.command = arguments[0];
    // Handled apart because it takes plain names: nothing after it is read as an option, and the
    // default plug-in folder is not added.
    if (options.command == "new-plugin") {
        if (arguments.size() < 2 || arguments.size() > 3) {
            error = "new-plugin takes NAME and, if you like, DIR";
            return false;
        }
        options.newPluginName = arguments[1];
        if (arguments.size() == 3) options.newPluginFolder = arguments[2];
        return true;
    }
    if (options.command != "run" && options.command != "edit" && options.command != "draw" &&
        options.command != "save" && options.command != "format" && options.command != "classes") {
        error = "unknown command '" + options.command + "'";
        return false;
    }
    // n also steps over the value of an option, whatever that looks like: in "-o -x" the file is
    // named "-x".
    for (size_t n = 1; n < arguments.size(); ++n) {
        const std::string& argument = arguments[n];
        // A single "-" is too short to be an option and is taken as the patch file's name.
        bool isOption = argument.size() > 1 && argument[0] == '-';
        if (!isOption) {
            if (!options.patchFile.empty()) {
                error = "more than one patch given: '" + argument + "'";
                return false;
            }
            options.patchFile = argument;
        } else if (!takes(options.command, argument)) {
            error = options.command + " does not take " + argument;
            return false;
        } else if (argument == "--console") {
            options.console = true;
        } else if (argument == "--canvas-token") {
            // Like --console, tested before the check for a missing value, so that it may be the
            // last argument.
            options.canvasTokenAsked = true;
        } else if (n + 1 == arguments.size()) {
            error = argument + " needs a value";
            return false;
        } else if (!readOption(argument, arguments[++n], options, error)) {
            return false;
        }
    }
    options.pluginFolders.push_back(defaultPluginFolder);
    if (options.patchFile.empty() && options.command != "classes") {
        error = options.command + " needs a patch file";
        return false;
    }
    // format is not asked for -o, as it can write to stdout.
    if (options.outputFile.empty() && (options.command == "draw" || options.command == "save")) {
        error = options.command + " needs -o FILE";
        return false;
    }
    return true;
}

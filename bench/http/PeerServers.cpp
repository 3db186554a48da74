/*
 * Builds the list of servers to compare, each with the request it is sent and a function that
 * makes its command line. Building the list already searches the machine for the installed
 * programs and asks them for their versions. The command functions run later, once the caller has
 * a port and a folder, and it is then that the patch or the nginx configuration is written. A
 * program that is not found still gets its row, with an empty command.
 */
#include "PeerServers.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace {

// The body of the XServer's "/i" with no values set, which every other
// server sends too.
const std::string listBody = "0,0,0,0,0,0,0,0,0,0";

// A small page with a value of each kind, for "/h".
const std::string pageTemplate = "<html><body><p>$i0 $r0 $s0</p></body></html>";

// The program's full path, from PATH or the system's sbin folders, where
// nginx lives; empty when there is none.
std::string findProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    // The system folders come last, so a program in PATH wins over one of the same name there.
    std::istringstream folders(std::string(path ? path : "") + ":/usr/local/sbin:/usr/sbin:/sbin");
    for (std::string folder; std::getline(folders, folder, ':');) {
        const std::filesystem::path candidate = std::filesystem::path(folder) / name;
        // Empty entries, such as the one an unset PATH leaves in front of the first colon, are
        // skipped.
        if (!folder.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return "";
}

// The first line that `program flag` prints on stdout or stderr.
std::string versionOf(const std::string& program, const std::string& flag) {
    // Both streams are read because nginx prints its version on stderr. The pointer calls pclose
    // on every way out, but not when popen gave null.
    std::unique_ptr<FILE, int (*)(FILE*)> output(::popen((program + " " + flag + " 2>&1").c_str(), "r"),
                                                 ::pclose);
    char line[200] = "";
    // A program that prints nothing gives an empty text; a first line longer than 199 characters
    // is cut there.
    if (!output || !std::fgets(line, sizeof line, output.get())) return "";
    std::string text = line;
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

// Writes a patch in which the page text is linked to the server's templateText and a constant 1 to
// its readInput, and returns the file's path. The stream is a temporary, closed at the end of its
// statement, so the file is complete before the host is started on it.
std::string xserverPatch(int port, const std::string& folder) {
    const std::string patch = folder + "/xserver.patch";
    std::ofstream(patch) << "load xserver\n"
                            "module on Integer 40 20 80 40\n"
                            "  value 1\n"
                            "module page Text 40 100 80 40\n"
                            "  value \""
                         << pageTemplate
                         << "\"\n"
                            "module srv XServer 320 60 150 340\n"
                            "  port "
                         << port
                         << "\n"
                            "link page.out srv.templateText\n"
                            "link on.out srv.readInput\n";
    return patch;
}

// The page the XServer's "/h" gives from pageTemplate with no values set,
// which nginx serves as a static file for "/h".
const std::string expandedPage = "<html><body><p>0 0.000000 </p></body></html>";

// One process, no daemon, every path in the folder, no log per request, no
// keep-alive.
std::string nginxConfig(int port, const std::string& folder) {
    // Named "h" because nginx appends the request's path to the root, which is this folder.
    std::ofstream(folder + "/h") << expandedPage;
    const std::string config = folder + "/nginx.conf";
    std::ofstream out(config);
    out << "daemon off;\n"
           "master_process off;\n"
           "worker_processes 1;\n"
           "pid "
        << folder << "/nginx.pid;\n"
        << "error_log " << folder << "/error.log;\n"
        << "events { worker_connections 64; }\n"
           "http {\n"
           "    access_log off;\n"
           "    keepalive_timeout 0;\n";
    // Without these nginx would use the paths it was built with, which may lie outside the folder.
    for (const char* temporary : {"client_body", "proxy", "fastcgi", "uwsgi", "scgi"})
        out << "    " << temporary << "_temp_path " << folder << "/" << temporary << ";\n";
    // The exact match for "/h" goes before the prefix "/", which answers any other path from the
    // configuration itself, without reading a file.
    out << "    server {\n"
           "        listen 127.0.0.1:"
        << port
        << ";\n"
           "        location = /h {\n"
           "            default_type text/html;\n"
           "            root "
        << folder
        << ";\n"
           "        }\n"
           "        location / {\n"
           "            default_type text/plain;\n"
           "            return 200 \""
        << listBody
        << "\";\n"
           "        }\n"
           "    }\n"
           "}\n";
    return config;
}

// The blank line ends the request; HTTP/1.0 without a keep-alive header asks for one reply per
// connection.
std::string request(const std::string& path) { return "GET " + path + " HTTP/1.0\r\n\r\n"; }

// The host's sockets refuse a connection that comes while a client is
// served, unless they wait while serving.
enum class WhileServing { refuse, wait };

// Makes the XServer's row for a path, named after how it is run: "XServer /i (patchhost)",
// "XServer /i, one idle beside" or "XServer /i, --while-serving wait". The last value marks it for
// several clients at once: both waiting rows and the plain "/i" row are, the plain "/h" row and
// the idle one are not.
PeerServer xserverRow(const std::string& path, WhileServing mode = WhileServing::refuse,
                      bool idleConnection = false) {
    const bool waits = mode == WhileServing::wait;
    std::string name = "XServer " + path;
    if (waits)
        name += ", --while-serving wait";
    else
        name += idleConnection ? ", one idle beside" : " (patchhost)";
    return {name,
            Role::xserver,
            request(path),
            [waits](int port, const std::string& folder) {
                // The patch is written as the command is made, since the port stands in the patch
                // and not among the arguments.
                std::vector<std::string> command{PATCHHOST, "run", xserverPatch(port, folder), "--plugins",
                                                 PLUGIN_DIR};
                if (waits) command.insert(command.end(), {"--while-serving", "wait"});
                return command;
            },
            "",
            idleConnection,
            !idleConnection && (path == "/i" || waits)};
}

// Of the loops only the one that keeps its listener is measured by several clients too, as the
// concurrent tables divide by its figures.
PeerServer bareLoopRow(const std::string& name, Role role, const std::string& mode) {
    return {name,
            role,
            request("/i"),
            [mode](int port, const std::string&) {
                return std::vector<std::string>{BARE_LOOP, mode, std::to_string(port)};
            },
            "",
            false,
            role == Role::keepingLoop};
}

// A serving command given the program's full path.
using ProgramCommand =
    std::function<std::vector<std::string>(const std::string& path, int port, const std::string& folder)>;

// A row for a program found on the machine; without it the row has no command.
PeerServer installedRow(const std::string& name, const std::string& program, const std::string& versionFlag,
                        ProgramCommand arguments, Role role = Role::other, const std::string& path = "/i") {
    // Looked up once, while the list is built; the command below captures the path found, so the
    // version shown and the server run come from the same program.
    const std::string found = findProgram(program);
    // The null command is what marks the row as not installed for the caller; its name and request
    // are still set.
    PeerServer row{name, role, request(path), nullptr, "", false, true};
    if (found.empty()) return row;
    row.version = program + ": " + versionOf(found, versionFlag);
    row.command = [found, arguments](int port, const std::string& folder) {
        return arguments(found, port, folder);
    };
    return row;
}

// Making the command also writes the configuration. The -e option names the log that nginx uses
// before it has read that configuration, in place of its built-in path.
std::vector<std::string> nginxCommand(const std::string& nginx, int port, const std::string& folder) {
    return {nginx, "-p", folder, "-c", nginxConfig(port, folder), "-e", folder + "/error.log"};
}

// HTTP_BENCH_DIR has to be a string literal, as it is joined to the slash at compile time. The
// script gets the port as its only argument.
std::vector<std::string> scriptCommand(const std::string& interpreter, const char* script, int port) {
    return {interpreter, std::string(HTTP_BENCH_DIR "/") + script, std::to_string(port)};
}

}  // namespace

// The tables print the rows in this order. The plain "/i" row has to stay ahead of the waiting
// one, because the idle row is compared with the first row of the same role and request.
std::vector<PeerServer> peerServers() {
    return {
        xserverRow("/i"),
        xserverRow("/h"),
        xserverRow("/i", WhileServing::refuse, true),
        xserverRow("/i", WhileServing::wait),
        xserverRow("/h", WhileServing::wait),
        bareLoopRow("bare loop, keeps its listener", Role::keepingLoop, "keep-listener"),
        bareLoopRow("bare loop, shutdown + listen", Role::relistenLoop, "shutdown-relisten"),
        bareLoopRow("bare loop, binds anew per reply", Role::other, "rebind"),
        installedRow("nginx /i (one worker)", "nginx", "-v", nginxCommand, Role::nginx, "/i"),
        installedRow("nginx /h (one worker)", "nginx", "-v", nginxCommand, Role::nginx, "/h"),
        installedRow("Node.js http", "node", "--version",
                     [](const std::string& node, int port, const std::string&) {
                         return scriptCommand(node, "node-server.js", port);
                     }),
        installedRow("Python http.server", "python3", "--version",
                     [](const std::string& python, int port, const std::string&) {
                         return scriptCommand(python, "python-server.py", port);
                     }),
    };
}

// Sequential HTTP serving: the XServer's "/i" (in patchhost, running a small
// patch) beside bare C loops that treat their listener in different ways, in
// one run with the runs interleaved, so that all of them meet the same
// machine and the same gathering of connections in TIME_WAIT. Prints one
// table of figures and the XServer's ratios to the loops; judges nothing.
//
// Another peer server is one more row in peerServers(): a name and the
// command that serves "/i" on a given port until it is killed.
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "SequentialClient.h"

namespace {

constexpr int warmUpRequests = 2000;
constexpr int runs = 3;
constexpr int requestsPerRun = 3000;
const std::string request = "GET /i HTTP/1.0\r\n\r\n";

// The XServer's row, and the loops it is held against.
const std::string subject = "XServer";
const std::string relistenLoop = "bare loop, shutdown + listen";
const std::string keepLoop = "bare loop, keeps its listener";

using Command = std::function<std::vector<std::string>(int port, const std::filesystem::path& folder)>;

struct PeerServer {
    std::string name;
    Command command;
};

std::filesystem::path xserverPatch(int port, const std::filesystem::path& folder) {
    std::filesystem::path patch = folder / "bench-xserver.patch";
    std::ofstream out(patch);
    out << "load xserver\n"
           "module on Integer 40 20 80 40\n"
           "  value 1\n"
           "module srv XServer 320 60 150 340\n"
           "  port "
        << port
        << "\n"
           "link on.out srv.readInput\n";
    return patch;
}

std::vector<PeerServer> peerServers() {
    auto bareLoop = [](const char* mode) {
        return [mode](int port, const std::filesystem::path&) {
            return std::vector<std::string>{BARE_LOOP, mode, std::to_string(port)};
        };
    };
    return {
        {subject,
         [](int port, const std::filesystem::path& folder) {
             return std::vector<std::string>{PATCHHOST, "run", xserverPatch(port, folder).string(),
                                             "--plugins", PLUGIN_DIR};
         }},
        {relistenLoop, bareLoop("shutdown-relisten")},
        {keepLoop, bareLoop("keep-listener")},
        {"bare loop, binds anew per reply", bareLoop("rebind")},
    };
}

int freePort() {
    int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(probe);
    return ntohs(address.sin_port);
}

// A server process, quiet, stopped with the object.
class ServerProcess {
public:
    explicit ServerProcess(const std::vector<std::string>& command) {
        pid_ = ::fork();
        if (pid_ != 0) return;
        std::vector<char*> argv;
        for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
        argv.push_back(nullptr);
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        ::execv(argv[0], argv.data());
        std::_Exit(127);
    }
    ~ServerProcess() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        for (int waited = 0; waited < 200; ++waited) {
            if (::waitpid(pid_, nullptr, WNOHANG) == pid_) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

private:
    pid_t pid_;
};

// Waits until one request on the port is answered.
bool answers(int port) {
    for (int tries = 0; tries < 100; ++tries) {
        if (runSequentialClient(port, request, 1).failed == 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

struct Figures {
    std::vector<double> microseconds;
    double seconds = 0;
    long refused = 0;
    long failed = 0;
    size_t requests() const { return microseconds.size(); }
};

double percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    size_t at =
        std::min(values.size() - 1, static_cast<size_t>(fraction * static_cast<double>(values.size())));
    return values[at];
}

void add(Figures& figures, const SequentialRun& run) {
    figures.microseconds.insert(figures.microseconds.end(), run.microseconds.begin(), run.microseconds.end());
    figures.seconds += run.seconds;
    figures.refused += run.refused;
    figures.failed += run.failed;
}

void printRatio(const char* what, const Figures& server, const Figures& loop) {
    std::printf("  %s to the loop that %s: median %.2fx, p99 %.2fx\n", subject.c_str(), what,
                percentile(server.microseconds, 0.5) / percentile(loop.microseconds, 0.5),
                percentile(server.microseconds, 0.99) / percentile(loop.microseconds, 0.99));
}

}  // namespace

int main() {
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("http-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::vector<PeerServer> peers = peerServers();
    std::vector<int> ports;
    std::vector<std::unique_ptr<ServerProcess>> processes;
    for (const PeerServer& peer : peers) {
        ports.push_back(freePort());
        processes.push_back(std::make_unique<ServerProcess>(peer.command(ports.back(), folder)));
        if (!answers(ports.back())) {
            std::fprintf(stderr, "http benchmark: %s does not answer on port %d\n", peer.name.c_str(),
                         ports.back());
            processes.clear();
            std::filesystem::remove_all(folder);
            return 1;
        }
    }

    std::vector<Figures> figures(peers.size());
    for (size_t k = 0; k < peers.size(); ++k) runSequentialClient(ports[k], request, warmUpRequests);
    for (int run = 0; run < runs; ++run)
        for (size_t k = 0; k < peers.size(); ++k)
            add(figures[k], runSequentialClient(ports[k], request, requestsPerRun));
    processes.clear();
    std::filesystem::remove_all(folder);

    std::printf(
        "Sequential requests for /i, a new connection each: %d interleaved runs of %d after %d others\n",
        runs, requestsPerRun, warmUpRequests);
    std::printf("  %-34s %9s %9s %9s %9s %8s %7s\n", "server", "req/s", "p50 us", "p90 us", "p99 us",
                "refused", "failed");
    for (size_t k = 0; k < peers.size(); ++k) {
        const Figures& f = figures[k];
        std::printf("  %-34s %9.0f %9.1f %9.1f %9.1f %8ld %7ld\n", peers[k].name.c_str(),
                    static_cast<double>(f.requests()) / f.seconds, percentile(f.microseconds, 0.5),
                    percentile(f.microseconds, 0.9), percentile(f.microseconds, 0.99), f.refused, f.failed);
    }
    auto row = [&](const std::string& name) {
        return figures[std::find_if(peers.begin(), peers.end(),
                                    [&](const PeerServer& p) { return p.name == name; }) -
                       peers.begin()];
    };
    printRatio("stops its listener with shutdown and listens again", row(subject), row(relistenLoop));
    printRatio("keeps its listener", row(subject), row(keepLoop));
    return 0;
}

// Sequential HTTP serving: the XServer's "/i" and "/h" (in patchhost,
// running a small patch, with its listener closed while it serves or kept
// listening) beside bare C loops that treat their listener in different ways
// and beside servers that a user might pick instead, each measured by one
// sequential client, a new connection per request, then by several such
// clients at once, in one run with the runs interleaved, so that all of them
// meet the same machine and the same gathering of connections in TIME_WAIT.
// Prints tables of figures and ratios; judges nothing.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "BenchmarkFolder.h"
#include "ConcurrentClients.h"
#include "LatencyFigures.h"
#include "PeerServers.h"
#include "SequentialClient.h"
#include "ServerProcess.h"

namespace {

// Sent once to each running server before its first measured run; measure() drops the result.
constexpr int warmUpRequests = 2000;
constexpr int runs = 3;
constexpr int requestsPerRun = 3000;
// The numbers of clients at once, and the requests of one run at each,
// shared among its clients.
constexpr int concurrentClients[] = {8, 32, 100};
constexpr int concurrentLevels = sizeof concurrentClients / sizeof concurrentClients[0];
// Divided among the clients in whole numbers: 8 clients send 500 each, 32 send 125 and 100 send
// 40. A number of clients that does not divide it would lose the remainder.
constexpr int concurrentRequestsPerRun = 4000;

// One server through the whole benchmark. After start() either the process is set or the absence
// is; measure() goes by the process, while the printing functions go by the absence, because
// main() has stopped every process by then.
struct Row {
    explicit Row(PeerServer peer) : server(std::move(peer)) {}

    PeerServer server;
    std::string absence;  // why there are no figures, or empty
    int port = 0;
    std::unique_ptr<ServerProcess> process;
    LatencyFigures figures;
    // Indexed like concurrentClients: the second element holds the runs with 32 clients.
    LatencyFigures concurrentFigures[concurrentLevels];
};

// Launches the row's server and waits until it answers. On failure it records why and leaves the
// process null, so that the benchmark goes on with the other servers.
void start(Row& row, const std::string& folder) {
    if (!row.server.command) {
        row.absence = "not installed";
        return;
    }
    std::filesystem::create_directories(folder);
    // Picked just before the launch, since the port is only known to have been free a moment ago.
    row.port = freePort();
    const std::string log = folder + "/output.log";
    row.process = std::make_unique<ServerProcess>(row.server.command(row.port, folder), log);
    if (row.process->answers(row.port, row.server.request)) return;
    row.absence = "does not answer";
    std::cerr << row.server.name << " does not answer on port " << row.port << "; its output:\n"
              << std::ifstream(log).rdbuf() << "\n";
    // Stops a server that runs but gave no answer in time, and makes measure() pass over the row.
    row.process.reset();
}

// Fills the figures of the rows that have a process. All servers stay up throughout, but only one
// is sent requests at a time, apart from the connection that an idle row's client keeps open
// during its own runs.
void measure(std::vector<Row>& rows) {
    for (Row& row : rows)
        if (row.process)
            runSequentialClient(row.port, row.server.request, warmUpRequests, row.server.idleConnection);
    // The runs are the outer loop, so each server gets its first run before any gets its second,
    // and a slow change in the machine falls on all of them alike.
    for (int run = 0; run < runs; ++run)
        for (Row& row : rows)
            if (row.process)
                row.figures.add(runSequentialClient(row.port, row.server.request, requestsPerRun,
                                                    row.server.idleConnection));
    // The same interleaving at each number of clients, after all the sequential runs are done.
    // Rows not marked concurrent keep empty figures here, and the printing functions leave them
    // out.
    for (int level = 0; level < concurrentLevels; ++level)
        for (int run = 0; run < runs; ++run)
            for (Row& row : rows)
                if (row.process && row.server.concurrent)
                    row.concurrentFigures[level].add(
                        runConcurrentClients(row.port, row.server.request, concurrentClients[level],
                                             concurrentRequestsPerRun / concurrentClients[level]));
}

// The first row with the role, or the first row of all when none has it, so the rows must not be
// empty.
const Row& rowOf(const std::vector<Row>& rows, Role role) {
    for (const Row& row : rows)
        if (row.server.role == role) return row;
    return rows.front();
}

// 150 over 100 gives 1.5; a measure of 0 gives 0 instead of a division by zero.
double ratio(double figure, double measure) { return measure > 0 ? figure / measure : 0; }

// The figures of every row, or of the rows measured concurrently too, at
// the level given.
using FiguresOf = std::function<const LatencyFigures&(const Row&)>;

// The return type is spelled out because the lambda would otherwise return a copy of the figures
// and not a reference into the row.
FiguresOf sequentialFigures() {
    return [](const Row& row) -> const LatencyFigures& { return row.figures; };
}

// The level is captured by value, since the function returned is called after this one has ended.
FiguresOf concurrentFigures(int level) {
    return [level](const Row& row) -> const LatencyFigures& { return row.concurrentFigures[level]; };
}

// Prints one line per row, with the figures that figuresOf picks. The last two columns divide by
// the loop that keeps its listener, so a p50 of 90 us beside its 60 us shows as 1.50x.
void printTable(const std::vector<Row>& rows, bool concurrent, const FiguresOf& figuresOf) {
    const LatencyFigures& keeping = figuresOf(rowOf(rows, Role::keepingLoop));
    std::printf("%-38s %8s %8s %8s %8s %8s %7s %6s %9s %9s\n", "server", "requests", "req/s", "p50 us",
                "p90 us", "p99 us", "refused", "failed", "p50/keep", "p99/keep");
    for (const Row& row : rows) {
        // Tested before the absence, so a row that is never measured concurrently is not listed as
        // absent in those tables either.
        if (concurrent && !row.server.concurrent) continue;
        if (!row.absence.empty()) {
            std::printf("%-38s %s\n", row.server.name.c_str(), row.absence.c_str());
            continue;
        }
        const LatencyFigures& f = figuresOf(row);
        std::printf("%-38s %8zu %8.0f %8.1f %8.1f %8.1f %7ld %6ld %8.2fx %8.2fx\n", row.server.name.c_str(),
                    f.requests(), f.requestsPerSecond(), f.percentile(0.5), f.percentile(0.9),
                    f.percentile(0.99), f.refused, f.failed,
                    ratio(f.percentile(0.5), keeping.percentile(0.5)),
                    ratio(f.percentile(0.99), keeping.percentile(0.99)));
    }
}

// Uses the sequential figures alone, as the relisten loop is not among the rows measured by
// several clients.
void printRelistenRatios(const std::vector<Row>& rows) {
    const LatencyFigures& relisten = rowOf(rows, Role::relistenLoop).figures;
    for (const Row& row : rows) {
        if (row.server.role != Role::xserver || !row.absence.empty()) continue;
        const LatencyFigures& f = row.figures;
        std::printf(
            "%s to the loop that stops its listener with shutdown and listens again: p50 %.2fx, p99 %.2fx\n",
            row.server.name.c_str(), ratio(f.percentile(0.5), relisten.percentile(0.5)),
            ratio(f.percentile(0.99), relisten.percentile(0.99)));
    }
}

// The row with an idle connection beside against the same row without.
void printIdleRatios(const std::vector<Row>& rows) {
    for (const Row& idle : rows) {
        if (!idle.server.idleConnection || !idle.absence.empty()) continue;
        for (const Row& plain : rows) {
            // The partner has the same role and the same request, and differs in having no idle
            // connection.
            if (plain.server.idleConnection || plain.server.role != idle.server.role ||
                plain.server.request != idle.server.request || !plain.absence.empty())
                continue;
            std::printf("%s to %s: p50 %.2fx, p99 %.2fx\n", idle.server.name.c_str(),
                        plain.server.name.c_str(),
                        ratio(idle.figures.percentile(0.5), plain.figures.percentile(0.5)),
                        ratio(idle.figures.percentile(0.99), plain.figures.percentile(0.99)));
            // Only the first match counts. The XServer has a second "/i" row, the one that waits
            // while serving, and without this the idle row would be compared with that one too.
            break;
        }
    }
}

// The XServer's rows against nginx's row for the same path.
void printNginxRatios(const std::vector<Row>& rows, bool concurrent, const FiguresOf& figuresOf) {
    for (const Row& row : rows) {
        if (row.server.role != Role::xserver || !row.absence.empty() ||
            (concurrent && !row.server.concurrent))
            continue;
        for (const Row& nginx : rows) {
            // Matched by request, so "/i" is held against nginx's fixed reply and "/h" against its
            // static file. When nginx is not installed, nothing is printed.
            if (nginx.server.role != Role::nginx || nginx.server.request != row.server.request ||
                !nginx.absence.empty())
                continue;
            const LatencyFigures& f = figuresOf(row);
            const LatencyFigures& n = figuresOf(nginx);
            std::printf("%s to %s: p50 %.2fx, p99 %.2fx, req/s %.2fx\n", row.server.name.c_str(),
                        nginx.server.name.c_str(), ratio(f.percentile(0.5), n.percentile(0.5)),
                        ratio(f.percentile(0.99), n.percentile(0.99)),
                        ratio(f.requestsPerSecond(), n.requestsPerSecond()));
        }
    }
}

// nginx has a row for each of two paths, both with the same version text; the search in what is
// already gathered lists it once.
void printVersions(const std::vector<Row>& rows) {
    std::string versions;
    for (const Row& row : rows)
        if (!row.server.version.empty() && versions.find(row.server.version) == std::string::npos)
            versions += (versions.empty() ? "" : "; ") + row.server.version;
    if (!versions.empty()) std::printf("programs: %s\n", versions.c_str());
}

}  // namespace

// Starts every server, measures them together, stops them and only then prints. It returns 2 when
// the folder cannot be made, and 0 even if some servers were absent, which the tables show.
int main() {
    // Declared before the rows, so that it is destroyed after them and outlives the servers that
    // write into it.
    BenchmarkFolder folder("http-benchmark");
    if (!folder.made()) return 2;
    std::vector<Row> rows;
    for (PeerServer& server : peerServers()) rows.emplace_back(std::move(server));
    // Each server gets a subfolder named after its index, which keeps the two nginx rows and the
    // XServer rows from overwriting each other's files.
    for (std::size_t k = 0; k < rows.size(); ++k) start(rows[k], folder.path(std::to_string(k)));
    measure(rows);
    for (Row& row : rows) row.process.reset();

    std::printf(
        "Sequential HTTP/1.0 requests, a new connection each, from one client: %d interleaved runs of %d "
        "per server after a warm-up of %d\n",
        runs, requestsPerRun, warmUpRequests);
    // Ten zeros and nine commas make the 19 bytes.
    std::printf(
        "every server but the XServer's \"/h\" sends the 19-byte body of \"/i\"; the XServer's "
        "replies have no status line or headers but for \"/h\"\n");
    printTable(rows, false, sequentialFigures());
    std::printf("p50/keep, p99/keep: the figure over the same figure of the loop that keeps its listener\n");
    printNginxRatios(rows, false, sequentialFigures());
    std::printf(
        "one idle beside: the client keeps another connection open on the server and sends nothing on it,\n"
        "as a browser does after it has loaded a page\n");
    printRelistenRatios(rows);
    printIdleRatios(rows);
    // One table per number of clients, followed by the nginx ratios at that same level.
    for (int level = 0; level < concurrentLevels; ++level) {
        std::printf(
            "\n%d such clients at once, each with its own connections: %d interleaved runs of %d requests "
            "per "
            "client\n",
            concurrentClients[level], runs, concurrentRequestsPerRun / concurrentClients[level]);
        printTable(rows, true, concurrentFigures(level));
        printNginxRatios(rows, true, concurrentFigures(level));
    }
    std::printf("a request's time includes the connects refused before it, which are tried again at once\n");
    printVersions(rows);
    return 0;
}

#include "testing/TestPorts.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <string>

namespace {

// The ports that tests take turns at; those of the kernel's own range are
// left out of it.
constexpr int lowestTestPort = 10000;
constexpr int highestTestPort = 65535;

struct PortRange {
    int low;
    int high;
};

// The range a bind to port 0 draws from (the kernel's default when it
// cannot be read).
PortRange ephemeralPorts() {
    PortRange range{32768, 60999};
    std::ifstream("/proc/sys/net/ipv4/ip_local_port_range") >> range.low >> range.high;
    return range;
}

std::filesystem::path lockFolder() {
    const char* temporary = std::getenv("TMPDIR");
    std::filesystem::path folder =
        std::filesystem::path(temporary && *temporary ? temporary : "/tmp") / "patchhost-test-ports";
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    return folder;
}

// Whether this process now holds the port's lock; the descriptor stays open,
// and the lock with it, until the process ends.
bool lockPort(const std::filesystem::path& folder, int port) {
    const std::string file = (folder / std::to_string(port)).string();
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    ::close(fd);
    return false;
}

// Whether nothing holds the port now: no listener, no connection in any state.
bool bindable(int port) {
    const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool bound = ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(probe);
    return bound;
}

}  // namespace

int freePort() {
    static std::mutex mutex;
    static const PortRange ephemeral = ephemeralPorts();
    static const std::filesystem::path folder = lockFolder();
    // Processes start their search at different places, so that the suite's
    // processes rarely try the same lock.
    static int next = lowestTestPort + static_cast<int>(::getpid()) % (highestTestPort - lowestTestPort);
    std::lock_guard<std::mutex> hold(mutex);
    for (int tried = 0; tried <= highestTestPort - lowestTestPort; ++tried) {
        const int port = next;
        next = port == highestTestPort ? lowestTestPort : port + 1;
        if (port >= ephemeral.low && port <= ephemeral.high) continue;
        if (lockPort(folder, port) && bindable(port)) return port;
    }
    throw std::runtime_error("no free port for a test");
}

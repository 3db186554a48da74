// The server thread: its start and stop, the listener, the wait for one
// client and the loop that serves one request per connection. What the
// server is to do is decided by serverSwitch (XServerSwitch.h): these steps
// ask it and tell it what happened.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>

#include "XServer.h"
#include "fundor/JException.h"
#include "pictel/JComponent.h"

namespace {

using Clock = std::chrono::steady_clock;

// One client at a time: the listener is closed while a client is served.
constexpr int listenBacklog = 1;
// The least time between two accepts while waiting for a client. The host's
// accept waits this long itself and returns the moment a client connects,
// so the pause only keeps an accept that fails at once from spinning; a stop
// ends it at once.
constexpr auto acceptPause = std::chrono::milliseconds(100);
// The pauses before a lost port is tried again: short at first, since a
// probe of a free port holds it for a moment only, then about a second.
constexpr auto firstListenAgainPause = std::chrono::milliseconds(10);
constexpr auto longestListenAgainPause = std::chrono::milliseconds(1000);

// A thread that no server runs: the host's. Only there may a stop wait for
// a server thread's end, since no server thread ever waits for the host's.
bool onAServerThread() { return JThread::currentTarget() != nullptr; }

}  // namespace

void XServer::startServer(int port) {
    if (!serverSwitch.start(port)) return;
    // The thread that ran before has ended, or is returning from run(): the
    // replacement waits for that.
    serverThread = JThread(this);
    serverThread.start();
    serverThread.setPriority(JThread::TNORM_PRIORITY + 1);
}

void XServer::openListener() {
    serverSocket = JServerSocket(static_cast<unsigned short>(listenPort));
    if (!serverSocket.listen(listenBacklog)) {
        listenError = errno;
        throw new JSocketException(JString("listen"));
    }
}

bool XServer::acceptClient() {
    if (!serverSocket.accept(clientSocket)) return false;
    serverSocket.close();
    inputStream = JSocketInputStream(clientSocket);
    outputStream = JSocketOutputStream(clientSocket);
    return true;
}

void XServer::closeConnection(int /*reason*/) {
    try {
        serverSocket.close();
        clientSocket.close();
    } catch (JException* e) {
        delete e;
    }
}

void XServer::run() {
    unsigned served = 0;
    // Nothing of the module may be touched once nextStart has given none.
    while (std::optional<XServerSwitch::Start> start = serverSwitch.nextStart()) {
        // A listen again keeps the port of its start, the one that port 0
        // was given included.
        const bool listenedBefore = start->number == served;
        if (!listenedBefore) listenPort = start->port;
        served = start->number;
        if (listenForClient(*start, listenedBefore)) serveClient();
    }
}

bool XServer::listenForClient(const XServerSwitch::Start& start, bool listenedBefore) {
    if (!openNextListener(start, listenedBefore)) return false;
    if (!serverSwitch.listening(start)) {
        closeConnection(waitStopped);
        return false;
    }
    repaint();
    serverTrace("try to connect");

    try {
        const bool taken = waitForClient(start);
        serverTrace("connected!");
        if (!taken || !serverSwitch.clientTaken(start)) {
            closeConnection(waitStopped);
            repaint();
            return false;
        }
    } catch (JException* e) {
        delete e;
        closeConnection(waitFailed);
        serverSwitch.listenFailed(start);
        repaint();
        return false;
    }
    serverTrace("connected");
    requestSeen = true;
    repaint();
    return true;
}

bool XServer::openNextListener(const XServerSwitch::Start& start, bool listenedBefore) {
    const bool listened = listenOnce(false);
    // The connection served last is closed only once the next listener is
    // taken: a client that connects again the moment its reply has ended
    // finds a listener, not a refusal, and the host keeps the listener that
    // this connection was accepted on, with the clients waiting on it, for
    // as long as the connection is open, however long this thread is kept
    // from running meanwhile.
    clientSocket.close();
    if (listened) return true;
    if (!listenedBefore) {
        serverSwitch.listenFailed(start);
        repaint();
        return false;
    }
    showProblem(JString("lost port " + std::to_string(listenPort) + ": " + std::strerror(listenError) +
                        "; trying again"));
    repaint();
    for (auto pause = firstListenAgainPause;; pause = std::min(2 * pause, longestListenAgainPause)) {
        const bool stillOn = serverSwitch.pauseBeforeListeningAgain(start, pause);
        if (!stillOn || listenOnce(true)) {
            clearProblem();
            return stillOn;
        }
    }
}

bool XServer::listenOnce(bool quiet) {
    try {
        openListener();
        if (listenPort == 0) listenPort = serverSocket.localPort();
        return true;
    } catch (JException* e) {
        if (!quiet) {
            JComponent::debug(JString("got exception"));
            JComponent::debug(e->getMessage());
        }
        delete e;
    }
    closeConnection(listenFailed);
    return false;
}

bool XServer::waitForClient(const XServerSwitch::Start& start) {
    while (serverSwitch.waitsForClient(start)) {
        const Clock::time_point began = Clock::now();
        if (acceptClient()) return true;
        const Clock::duration spent = Clock::now() - began;
        if (spent < acceptPause)
            serverSwitch.pauseWhileWaiting(start,
                                           std::chrono::ceil<std::chrono::milliseconds>(acceptPause - spent));
    }
    return false;
}

void XServer::serveClient() {
    handleRequest();
    // Lost, ended by the client, reset or stopped: the face shows it. The
    // connection stays open until the next listener is; one that was lost
    // while the request was read has been answered at most once, and is not
    // read again.
    if (serverState != serving) repaint();
}

int XServer::handleRequest() {
    JString path;
    const RequestRead read = readRequest(path);
    // Answered: a request that was whole before any stop (readRequest says
    // so to the switch), or that the client ended after sending it.
    const bool answering =
        read == RequestRead::ended || (read == RequestRead::clientEnded && serverSwitch.replyStarts());
    // A connection that the client ended or that was lost serves no more;
    // the state says so before the reply runs the patch.
    if (read == RequestRead::clientEnded || read == RequestRead::nothingArrived ||
        read == RequestRead::receiveFailed)
        serverSwitch.clientGone();
    const ReplySent sent = answering ? replyToRequest(path) : ReplySent::failed;
    // A stop while the answer was made left the connection open for it.
    if (serverSwitch.replyEnded()) closeConnection(serverClosing);
    if (!answering) return read == RequestRead::failed ? -1 : 0;
    if (sent == ReplySent::sendFailed) {
        closeConnection(sendFailed);
        serverSwitch.clientGone();
    }
    return sent == ReplySent::sent ? 0 : -1;
}

void XServer::close() {
    if (!serverSwitch.stop()) return;
    serverThread.setPriority(JThread::TNORM_PRIORITY);
    // On a server thread, this module's or another's, the stop is asked and
    // not waited for: that thread may be the one the wait would be for, or
    // may itself be waiting in this thread's close. The wait happens where
    // no cycle can form: the next start, the module's end, the host's thread.
    if (!onAServerThread()) serverSwitch.waitUntilStopped();
    repaint();
}

void XServer::endServerThread() {
    serverSwitch.stopForGood();
    serverSwitch.waitUntilThreadEnded();
    serverThread.waitFor();
}

void XServer::reset() {
    serverSwitch.reset();
    clientSocket.close();
}

void XServer::serverTrace(std::string_view text, std::string_view more) const {
    if (!debug) return;
    std::string line(text);
    line.append(more);
    JComponent::debug(JString(std::move(line)));
}

// The server thread: its start and stop, the listener, the wait for one
// client and the loop that serves one request per connection. The server's
// state changes here only: the request handling reports what happened, and
// these steps act on it.

#include <chrono>
#include <mutex>
#include <string>

#include "XServer.h"
#include "fundor/JException.h"
#include "pictel/JComponent.h"

namespace {

using Clock = std::chrono::steady_clock;

// One client at a time: the listener is closed while a client is served.
constexpr int listenBacklog = 1;
// The longest startServer keeps the host's thread waiting for a previous
// server thread that is still starting or ending, and how often it looks.
constexpr unsigned long startWaitMilliseconds = 200;
constexpr unsigned long startPollMilliseconds = 5;
// The least time between two looks at serverState while waiting for a
// client. The host's accept waits this long itself and returns the moment a
// client connects, so the pause costs a client nothing.
constexpr auto acceptPause = std::chrono::milliseconds(100);

}  // namespace

void XServer::startServer(int port) {
    // Reached on the server thread through a value that came back to
    // readInput: that thread is the server, and it cannot replace itself.
    if (serverThread.isCurrentThread()) return;

    // A thread that runs is starting (acceptPending), serving, or ending
    // after reset() or a failed listener. Give an ending one a moment; one
    // that still runs after it is the server, and no second one is started.
    for (unsigned long waited = 0;
         (acceptPending || serverThread.isRunning()) && waited < startWaitMilliseconds;
         waited += startPollMilliseconds)
        JThread::sleep(startPollMilliseconds);

    std::lock_guard<JCriticalSection> hold(stateLock);
    if (acceptPending || serverThread.isRunning()) return;
    listenPort = port;
    acceptPending = true;
    closeBegun = false;
    serverThread = JThread(this);
    serverThread.start();
    serverThread.setPriority(JThread::TNORM_PRIORITY + 1);
}

void XServer::openListener() {
    serverSocket = JServerSocket(static_cast<unsigned short>(listenPort));
    if (!serverSocket.listen(listenBacklog)) throw new JSocketException(JString("listen"));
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
    while (listenForClient() && serveClient()) {
    }
    // Also after an exception while waiting, so that no later start waits
    // for a flag that nobody clears.
    acceptPending = false;
}

bool XServer::listenForClient() {
    // The connection served last is closed only once the next listener is
    // open: a client that connects again the moment its reply has ended
    // finds a listener, not a refusal.
    const bool listening = openNextListener();
    clientSocket.close();
    if (!listening) return false;
    // Stored before closeBegun is looked at (in waitForClient), the reverse
    // of beginStop's order: a close that comes meanwhile is never lost.
    serverState = waitingForClient;
    repaint();
    serverTrace("try to connect");

    try {
        bool taken = waitForClient();
        serverTrace("connected!");
        acceptPending = false;
        // From waiting to serving only: a stop that came with the client wins.
        ServerState waiting = waitingForClient;
        if (!taken || !serverState.compare_exchange_strong(waiting, serving)) {
            closeConnection(waitStopped);
            serverState = stopped;
            repaint();
            return false;
        }
    } catch (JException* e) {
        delete e;
        closeConnection(waitFailed);
        repaint();
        return false;
    }
    serverTrace("connected");
    requestSeen = true;
    repaint();
    return true;
}

bool XServer::openNextListener() {
    // readInput may go to 0 while the thread still starts or is about to
    // listen again, before serverState shows a server that close() would
    // stop; the thread then ends by itself instead of serving on.
    if (closeBegun || threadRunning == 0) return false;
    try {
        openListener();
        return true;
    } catch (JException* e) {
        JComponent::debug(JString("got exception"));
        JComponent::debug(e->getMessage());
        delete e;
    }
    closeConnection(listenFailed);
    acceptPending = false;
    // After a served connection serverState still says "serving": the
    // server is stopped now, so the face shows it and the next start is not
    // ignored.
    serverState = stopped;
    repaint();
    return false;
}

bool XServer::waitForClient() {
    auto waitGoesOn = [this] { return serverState != stopped && !closeBegun && threadRunning != 0; };
    while (waitGoesOn()) {
        Clock::time_point began = Clock::now();
        if (acceptClient()) return true;
        // A stop closes the listener, which ends the accept at once; the
        // thread then ends without a pause.
        if (!waitGoesOn()) break;
        // An accept that gives up at once (a closed listener, no descriptor
        // left) must not turn this loop into a spin.
        Clock::duration spent = Clock::now() - began;
        if (spent < acceptPause)
            JThread::sleep(static_cast<unsigned long>(
                std::chrono::ceil<std::chrono::milliseconds>(acceptPause - spent).count()));
    }
    return false;
}

bool XServer::serveClient() {
    // readInput went to 0 without a close: the thread ends, and close()
    // closes the connection when it comes.
    if (threadRunning == 0) return false;
    handleRequest();
    // The connection stays open until the next listener is; one that was
    // lost while the request was read has been answered at most once, and
    // is not read again.
    if (closeBegun) return false;
    // Lost, ended by the client or reset: the face shows the stopped server.
    if (serverState != serving) repaint();
    if (threadRunning != 0) return true;
    clientSocket.close();
    return false;
}

int XServer::handleRequest() {
    JString path;
    const RequestRead read = readRequest(path);
    // A connection that the client ended or that was lost serves no more;
    // the state says so before the reply runs the patch.
    if (read == RequestRead::clientEnded || read == RequestRead::nothingArrived ||
        read == RequestRead::receiveFailed)
        serverState = stopped;
    if (read == RequestRead::failed) return -1;
    if (read != RequestRead::ended && read != RequestRead::clientEnded) return 0;

    const ReplySent sent = replyToRequest(path);
    if (sent == ReplySent::sendFailed) {
        closeConnection(sendFailed);
        serverState = stopped;
    }
    return sent == ReplySent::sent ? 0 : -1;
}

void XServer::beginStop() {
    // closeBegun first: the thread stores serverState before it looks at
    // closeBegun, so one of the two always sees the other's write.
    closeBegun = true;
    serverState = stopped;
    serverThread.setPriority(JThread::TNORM_PRIORITY);
    closeConnection(serverClosing);
}

void XServer::close() {
    if (serverThread.isCurrentThread()) {
        // A value that the thread broadcast came back to readInput. It cannot
        // wait for its own end, and takes no lock: a close on the host's
        // thread may hold stateLock while it waits for this very thread.
        if (serverState != stopped) {
            beginStop();
            repaint();
        }
        return;
    }
    std::lock_guard<JCriticalSection> hold(stateLock);
    if (serverState == stopped) return;
    beginStop();
    serverThread.waitFor();
    repaint();
}

void XServer::endServerThread() {
    std::lock_guard<JCriticalSection> hold(stateLock);
    if (serverThread.isRunning()) {
        beginStop();
        serverThread.waitFor();
    }
    serverState = stopped;
}

void XServer::reset() {
    serverState = stopped;
    clientSocket.close();
}

void XServer::serverTrace(std::string_view text, std::string_view more) const {
    if (!debug) return;
    std::string line(text);
    line.append(more);
    JComponent::debug(JString(std::move(line)));
}

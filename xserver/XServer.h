#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "XServerSwitch.h"
#include "fundor/JCriticalSection.h"
#include "fundor/JReference.h"
#include "fundor/JSocket.h"
#include "fundor/JString.h"
#include "fundor/JThread.h"
#include "tarnel/JModuleObj.h"
#include "text/RequestReading.h"
#include "text/SetQuery.h"
#include "text/TemplateText.h"

// The XML server module: a small HTTP server inside the host process that
// serves the values on the module's inputs, an HTML page built from the
// template on input 1 and a fixed XML-RPC response, and sets output values
// from "/set?" requests.
//
// Threads. The host's thread calls every virtual operation of the host. The
// server thread runs run() and what it calls: the request handling, the
// "/set?" parser, the page expansion, and their broadcasts, repaint() and
// debug lines. The values, the template members and the page are guarded by
// valueLock, which is never held across a call out of the module (a link's
// access(), broadcast(), repaint(), a wait). The start and stop of the
// server have one owner, serverSwitch, which both threads ask.
class XServer : public JAddObj {
public:
    // Fixed sizes of the module's values and buffers.
    static const int inputValueCount = 10;
    static const int outputValueCount = xservertext::outputValueCount;
    static const int templateSize = xservertext::templateSize;          // templateFormat and htmlPage
    static const int variableCount = xservertext::variableCount;        // references a template may hold
    static const int variableTextSize = xservertext::variableTextSize;  // one reference's text
    static const int requestTriggerOutput = 300;

    XServer();
    XServer(const XServer& other);
    XServer& operator=(const XServer& other);
    // Stops a running server and waits for its thread before any member goes.
    ~XServer() override;

    const char* className() const override;
    JObject* clone() const override;

    // The server thread's body (server thread).
    void run() override;
    // Stops the server and closes clientSocket without waiting (host's thread).
    void reset() override;
    // Stops the server; on the host's thread it also waits for the thread's
    // end. On a server thread (this module's or another's) it only asks the
    // thread to end: that thread may be waiting for this one.
    void close() override;
    void paint(JGraphics g, double a, double b, JRegion& region, double c) override;
    // The settings, the pins and the inputs' rows are declared
    // (XServer.cpp, XServerPins.cpp): the property sheet, the saved
    // entries, the tags, the kinds and the input geometry follow from them.
    void draw(JGraphics g, int left, int top, int faceWidth, int faceHeight) override;
    void access(int output, JLinkObj& link, const JDataType& data) override;
    bool inputAllowed(int input) override;
    // The value outputs' row follows numberOutputValues.
    JFRect outputArea(int output) override;
    int outputFace(int output) override;
    JFPoint outputPoint(int output, JLinkObj& link) override;
    void engine(int input, JLinkObj& link) override;
    // requestTrigger, past the outputs that outputCount offers.
    std::vector<int> outputsPastCount() override;
    // The page to open and two requests to try, for the host's banner.
    JString whereToConnect(const JString& address) override;

    // Starts the server on port, on either thread, unless it is on. A thread
    // that still runs (serving, or ending after a stop) serves the new start
    // itself, on its port: no second thread is started.
    virtual void startServer(int port);
    // Replaces serverSocket by a listener on listenPort; throws JSocketException* (server thread).
    // A start on port 0 keeps the port it was given: listenPort becomes that
    // port after its first listen.
    virtual void openListener();
    // Takes one waiting client into clientSocket, if one comes (server thread).
    virtual bool acceptClient();
    // Closes serverSocket, then clientSocket (either thread).
    virtual void closeConnection(int reason);

    // One request on the connection being served (server thread): reads it
    // until it ends (its blank line, or the client's end of sending) and
    // answers it by the path of its first line; the server's state follows
    // what the reading and the reply came to. 0 when the reply was sent, or
    // when none was due (no byte arrived, or the request was cut off before
    // its end); -1 when sending failed or an exception ended the request. A
    // failed send closes the connection at once; otherwise it is left to
    // run, which closes it once its next listener is open.
    int handleRequest();
    // Whether the text holds two line-break characters in a row, after the
    // CR LF pairs that may come before the request line.
    static bool requestComplete(const char* text);
    // The path of the request line in a chunk, up to a space or a line
    // break; empty when there is none.
    static JString extractRequestedUrl(const char* chunk);

    // "/set?" requests (server thread).
    void applySetRequest();
    void setIntValue(const char* parameter);
    void setRealValue(const char* parameter);
    void setStringValue(const char* parameter);

    // The HTML template, on either thread. compileTemplate, expandTemplate
    // and formatVariable take valueLock themselves and let it go before they
    // write to the debug log. htmlPage is only written whole under valueLock:
    // the server side calls expandTemplate() and then copies htmlPage with
    // valueLock held, which gives one whole page.
    // Compiles templateText into templateFormat and the reference table.
    void compileTemplate();
    // Expands htmlPage from the output values of this moment.
    void expandTemplate();
    // The kind and index of the reference whose text follows its "$"; an
    // unknown kind letter is written to the debug log with what follows it,
    // as compileTemplate writes it. Takes no lock.
    void parseVariable(int* kind, int* index, const char* text);
    // The text of one value into text, a slot of variableTextSize characters.
    void formatVariable(int kind, int index, char* text);

    // A heap copy of text, which the caller frees with delete[] right after
    // handing it on.
    static char* duplicateString(const char* text);

public:
    // Members, in declaration order. Public so that the host's tests and
    // tools can read them; the module itself is their only writer.

    // The owner of the server's start and stop, whose state serverState,
    // threadRunning and acceptPending show. First, since they refer to it.
    XServerSwitch serverSwitch{[this] { closeConnection(serverClosing); }};
    std::atomic<bool> requestSeen{false};
    JSocket clientSocket;
    JServerSocket serverSocket;
    JSocketInputStream inputStream;
    JSocketOutputStream outputStream;
    using ServerState = XServerSwitch::ServerState;
    static constexpr ServerState stopped = XServerSwitch::stopped;
    static constexpr ServerState waitingForClient = XServerSwitch::waitingForClient;
    static constexpr ServerState serving = XServerSwitch::serving;
    const std::atomic<ServerState>& serverState = serverSwitch.state();
    JThread serverThread;
    JString templateText;
    // The last value of readInput.
    const std::atomic<int>& threadRunning = serverSwitch.readInputValue();
    int inputInts[inputValueCount];
    double inputReals[inputValueCount];
    JString inputStrings[inputValueCount];
    int port;
    std::atomic<bool> debug{false};
    std::atomic<bool> disableBrowserCaching{false};
    bool synchOutputsWithInputs;
    // Read by the server thread for the "/json" reply.
    std::atomic<int> numberOutputValues;
    int htmlRefreshInterval;
    // A start is under way: its listener is not open yet.
    const std::atomic<bool>& acceptPending = serverSwitch.starting();
    // The port of the start being served (server thread).
    int listenPort;
    // The reason, an errno, that the last listener could not be opened
    // (server thread).
    int listenError = 0;
    int outputInts[outputValueCount];
    double outputReals[outputValueCount];
    JString outputStrings[outputValueCount];
    JString requestedUrl;
    char templateFormat[templateSize];
    char htmlPage[templateSize];
    char variableText[variableCount][variableTextSize];
    int variableKind[variableCount];
    int variableIndex[variableCount];

    // Guards the values, the template members, the page and requestedUrl.
    mutable JCriticalSection valueLock;

    // The reasons that closeConnection is given; they name the call site only.
    enum CloseReason {
        listenFailed = 1,
        waitStopped = 2,
        waitFailed = 3,
        serverClosing = 5,
        sendFailed = 7,
    };

    // The reply to a route, from the values of this moment; runs the "/set?"
    // query for Route::setValues (server thread; takes valueLock for the
    // copies, never across a broadcast).
    std::string replyTo(xservertext::Route route, const JString& path);
    // The "/json" reply, after the query of a "/json?QUERY" path has been
    // applied as a "/set?" query is.
    std::string valuesJsonReply(std::string_view path);

    // Stops the server whatever its state and waits until its thread has
    // ended (host's thread). The destructor calls it after close(): a thread
    // may still be ending while the server is off, and none may outlive the
    // module.
    void endServerThread();

private:
    // What reading one request came to, which the serving loop acts on.
    enum class RequestRead {
        ended,           // its blank line arrived: it is answered
        clientEnded,     // the client ended its sending after some bytes: answered
        nothingArrived,  // the client ended its sending before a byte
        receiveFailed,   // the connection is lost
        cutOff,          // the pass limit, or a stop or a reset while reading
        failed,          // an exception ended the reading
    };
    // Reads one request and gives its path (server thread). It never
    // changes serverState, and reads only while the server serves.
    RequestRead readRequest(JString& path);
    // What answering a request came to.
    enum class ReplySent { sent, sendFailed, failed };
    // Answers the request for path: sets requestedUrl, builds the reply and
    // sends it whole (server thread; takes valueLock only to copy values and
    // to set requestedUrl).
    ReplySent replyToRequest(const JString& path);
    // Stores one assignment of a "/set?" query and broadcasts its output.
    void assign(const xservertext::SetAssignment& assignment);

    // Steps of run() (server thread), for one start. listenForClient opens
    // the listener, closes the connection served before and waits for a
    // client: true when one is being served. serveClient answers it.
    bool listenForClient(const XServerSwitch::Start& start, bool listenedBefore);
    // Opens the listener for the next client, the first one included, and
    // then closes the connection served before. A
    // first listen of a start that fails switches the server off. A listen
    // again that fails (another program took the port meanwhile) is shown as
    // the module's problem and tried again, at growing pauses, until it
    // listens or the start ends: false then.
    bool openNextListener(const XServerSwitch::Start& start, bool listenedBefore);
    // One try of openListener; a failure closes the sockets and, unless
    // quiet, writes the two lines of a listener that cannot be opened (once
    // for a port lost, not at every try again).
    bool listenOnce(bool quiet);
    bool waitForClient(const XServerSwitch::Start& start);
    void serveClient();
    // A debug line, the two texts joined, written only while debug is on.
    void serverTrace(std::string_view text, std::string_view more = {}) const;
};

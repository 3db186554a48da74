#pragma once

#include "fundor/JCriticalSection.h"
#include "fundor/JReference.h"
#include "fundor/JSocket.h"
#include "fundor/JString.h"
#include "fundor/JThread.h"
#include "tarnel/JModuleObj.h"

#include <atomic>
#include <cstdint>
#include <string>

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
// access(), broadcast(), repaint(), a wait). stateLock is held by
// startServer() and close() for their whole sequence; the server thread
// never takes it. The flags that both threads use are atomic.
class XServer : public JAddObj {
public:
    // Fixed sizes of the module's values and buffers.
    static const int inputValueCount = 10;
    static const int outputValueCount = 100;
    static const int templateSize = 2000;       // templateFormat and htmlPage, with their NUL
    static const int variableCount = 100;       // references a template may hold
    static const int variableTextSize = 50;     // one reference's text, with its NUL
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
    // Sets serverState to 0 and closes clientSocket without waiting (host's thread).
    void reset() override;
    // Stops the server and waits for its thread's end (host's thread); on the
    // server thread itself it stops the server without waiting.
    void close() override;
    void paint(JGraphics g, double a, double b, JRegion& region, double c) override;
    JArray getProperties() override;
    bool updateProperty(JProperty& property) override;
    JString inputTag(int input) override;
    JString outputTag(int output) override;
    int inputType(int input) override;
    int outputType(int output) override;
    void draw(JGraphics g, int x, int y, int width, int height) override;
    void access(int output, JLinkObj& link, const JDataType& data) override;
    bool inputAllowed(int input) override;
    JFRect inputArea(int input) override;
    JFRect outputArea(int output) override;
    int inputFace(int input) override;
    int outputFace(int output) override;
    JFPoint inputPoint(int input, JLinkObj& link) override;
    JFPoint outputPoint(int output, JLinkObj& link) override;
    void engine(int input, JLinkObj& link) override;

    // Starts the server thread on port (host's thread).
    virtual void startServer(int port);
    // Replaces serverSocket by a listener on listenPort; throws JSocketException* (server thread).
    virtual void openListener();
    // Takes one waiting client into clientSocket, if one comes (server thread).
    virtual bool acceptClient();
    // Closes serverSocket, then clientSocket (either thread).
    virtual void closeConnection(int reason);

    // Request handling (server thread): 0 when the reply was sent, -1 when
    // sending failed or an exception ended the reading.
    int handleRequest();
    // Whether the text holds two line-break characters in a row.
    static bool requestComplete(const char* text);
    // The path of the request line in a chunk; empty when there is none.
    static JString extractRequestedUrl(const char* chunk);

    // "/set?" requests (server thread).
    void applySetRequest();
    void setIntValue(const char* parameter);
    void setRealValue(const char* parameter);
    void setStringValue(const char* parameter);

    // The HTML template.
    void compileTemplate();
    void expandTemplate();
    void parseVariable(int* kind, int* index, const char* text);
    void formatVariable(int kind, int index, char* text);

    // A heap copy of text, which the caller frees right after handing it on.
    static char* duplicateString(const char* text);

protected:
    void writeContent(JOutputStream& out) override;
    void readContent(JDictionary& in) override;

public:
    // Members, in declaration order. Public so that the host's tests and
    // tools can read them; the module itself is their only writer.
    std::atomic<bool> requestSeen{false};
    JSocket clientSocket;
    JServerSocket serverSocket;
    JSocketInputStream inputStream;
    JSocketOutputStream outputStream;
    std::atomic<uint8_t> serverState{0};  // 0 stopped, 1 waiting for a client, 2 serving
    JThread serverThread;
    JCriticalSection stateLock;
    JString templateText;
    std::atomic<int> threadRunning{0};
    int inputInts[inputValueCount];
    double inputReals[inputValueCount];
    JString inputStrings[inputValueCount];
    int port;
    std::atomic<bool> debug{false};
    std::atomic<bool> disableBrowserCaching{false};
    bool synchOutputsWithInputs;
    int numberOutputValues;
    int htmlRefreshInterval;
    std::atomic<bool> acceptPending{false};
    int listenPort;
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
};

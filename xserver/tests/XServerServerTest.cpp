// The server side of the module, over real sockets on 127.0.0.1: routes and
// replies, value setting, chunked requests and the lifecycle of the thread.
#include <limits>

#include "XServerServerFixture.h"
#include "fundor/JException.h"
#include "hostside/JModuleHostSide.h"

TEST_F(XServerServer, everyRouteRepliesByteForByte) {
    // Integer k gets k + 1, so a reply that mixes up index and value shows: $i3 in the template
    // has to give 4, not 3.
    for (int k = 0; k < 10; ++k) JPatch::send(*server, firstIntInput + k, k + 1);
    JPatch::send(*server, firstRealInput + 0, 0.5);
    JPatch::send(*server, firstRealInput + 1, -1.25);
    // 1e20 makes fixed notation visible: it comes back as 21 digits, a point and six decimals,
    // with no exponent.
    JPatch::send(*server, firstRealInput + 2, 1e20);
    JPatch::send(*server, firstStringInput + 0, std::string("a"));
    // A comma inside a string is sent as it is, without quoting. The "/s" reply therefore has ten
    // values but ten commas, nine of them separators and one from "b,c".
    JPatch::send(*server, firstStringInput + 1, std::string("b,c"));
    JPatch::send(*server, firstStringInput + 2, std::string("ok"));
    JPatch::send(*server, templateInput, std::string("A=$i3, B=$r0, C=$s2."));
    start();

    const std::string ints = "1,2,3,4,5,6,7,8,9,10";
    const std::string reals =
        "0.500000,-1.250000,100000000000000000000.000000,0.000000,0.000000,0.000000,0.000000,0.000000,0."
        "000000,"
        "0.000000";
    const std::string strings = "a,b,c,ok,,,,,,,";
    const std::string page = "A=4, B=0.500000, C=ok.";
    // The length counts the filled-in page, not the template: "A=4, " is 5 characters,
    // "B=0.500000, " is 12 and "C=ok." is 5, together 22.
    const std::string pageReply =
        "HTTP/1.1 200 OK\r\nContent-Length: 22\r\nContent-Type: text/html\r\n\r\n" + page;
    // The chunk size is hexadecimal: 7c is 124, the number of characters from "<?xml" to the line
    // break after "</methodResponse>". The line break that follows belongs to the chunk framing,
    // and the chunk of size 0 ends the body.
    const std::string xmlRpc =
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nContent-Type: text/xml\r\n\r\n"
        "7c \r\n"
        "<?xml version=\"1.0\"?>\n<methodResponse>\n<params>\n"
        "<param><value><string></string></value></param>\n</params>\n</methodResponse>\n"
        "\r\n0\r\n\r\n";
    const struct {
        const char* path;
        std::string reply;
    } cases[] = {
        {"/i", ints},         {"/r", reals},
        {"/s", strings},      {"/a", ints + "," + reals + "," + strings},
        {"/x", xmlRpc},       {"/h", pageReply},
        {"/html", pageReply}, {"/xml", helpFor("/xml")},
        {"/", helpFor("/")},  {"/set?", "values set"},
    };
    // "/a" joins the three lists with commas. "/" and "/xml" match no route and get the help text,
    // and "/set?" with an empty query is still answered although it stores nothing.
    for (const auto& c : cases) EXPECT_EQ(get(c.path), c.reply) << c.path;

    server->disableBrowserCaching = true;
    const std::string noCache =
        "<META HTTP-EQUIV=\"Cache-Control\" CONTENT=\"no-cache\"> \n"
        "<META HTTP-EQUIV=\"Pragma\" CONTENT=\"no-cache\"> \n"
        "<meta http-equiv=\"expires\" content=\"FRI, 13 APR 1999 01:00:00 GMT\"> ";
    // The header lines that forbid caching are part of the body and count in its length: 169
    // characters of META tags plus the 22 of the page make 191.
    const std::string noCacheReply =
        "HTTP/1.1 200 OK\r\nContent-Length: 191\r\nContent-Type: text/html\r\n\r\n" + noCache + page;
    EXPECT_EQ(get("/h"), noCacheReply);
    EXPECT_EQ(get("/html"), noCacheReply);
}

// The lengths are chosen to go well past small fixed buffers: two strings of 1500 characters, a
// template of 1900 before its placeholder, and a real whose decimal form needs 309 characters.
TEST_F(XServerServer, aLongPageAndLongValuesAreSentWhole) {
    const std::string longText(1500, 'w');
    JPatch::send(*server, firstStringInput + 0, longText);
    JPatch::send(*server, firstStringInput + 9, longText);
    JPatch::send(*server, firstRealInput + 0, -1e300);
    JPatch::send(*server, templateInput, std::string(1900, 'p') + "$s0");
    start();

    std::string page = get("/h");
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: ";
    ASSERT_EQ(page.compare(0, head.size(), head), 0);
    std::string body = page.substr(page.find("\r\n\r\n") + 4);
    // The number is cut out of the first header line, from the end of the fixed head to the next
    // line break, and compared with the bytes that really came after the empty line.
    EXPECT_EQ(std::to_string(body.size()),
              page.substr(head.size(), page.find("\r\n", head.size()) - head.size()));
    EXPECT_EQ(body.substr(0, 1900), std::string(1900, 'p'));

    std::string strings = get("/s");
    EXPECT_EQ(strings, longText + ",,,,,,,,," + longText);
    std::string reals = get("/r");
    // Beyond the first digits, the decimal expansion of 1e300 depends on the nearest double, so
    // the test compares just the start and the total length.
    EXPECT_EQ(reals.substr(0, 2), "-1");
    // The first value takes 309 characters: a sign, 301 digits, a point and six decimals. Each of
    // the nine others adds ",0.000000", which is 9 characters, so the reply has 390.
    EXPECT_EQ(reals.size(), 300 + 8 + 1 + 9 * 9);
}

TEST_F(XServerServer, setQueriesStoreAndBroadcastInTheirOrder) {
    const std::string long150(150, 'q');
    // The outputs are interleaved by kind: integer k is output 3k, real k is 3k + 1 and string k
    // is 3k + 2. So i3, r3 and s3 come out at 9, 10 and 11, and s9 at 29. Integers that do not fit
    // wrap modulo 2 to the 32nd: 4294967297 becomes 1, and 99999999999999999999 becomes
    // 1661992959.
    const struct {
        std::string query;
        Broadcasts broadcasts;
    } cases[] = {
        {"", {}},
        {"i3=42&r3=2.5&s3=hello", {{9, 42}, {10, 2.5}, {11, std::string("hello")}}},
        {"i0=7", {{0, 7}}},
        {"r0=7", {{1, 7.0}}},
        {"s0=7", {{2, std::string("7")}}},
        {"s9=x", {{29, std::string("x")}}},
        {"i3=42abc", {{9, 42}}},
        {"i3=-7", {{9, -7}}},
        {"i3=+8", {{9, 8}}},
        {"i3=", {{9, 0}}},
        {"r0=2e2", {{1, 200.0}}},
        {"r0=abc", {{1, 0.0}}},
        {"r0=.5&r1=5.&r2=-1.5e+1x", {{1, 0.5}, {4, 5.0}, {7, -15.0}}},
        {"r0=inf&r1=0x10&r2=nan", {{1, 0.0}, {4, 0.0}, {7, 0.0}}},
        {"r0=1e999&r1=-1e999&r2=1e-999",
         {{1, std::numeric_limits<double>::infinity()},
          {4, -std::numeric_limits<double>::infinity()},
          {7, 0.0}}},
        {"s1=a%20b+c", {{5, std::string("a%20b+c")}}},
        {"s1=", {{5, std::string()}}},
        {"s1=" + long150 + "&i2=5", {{5, long150.substr(0, 99)}, {6, 5}}},
        {"i12=5&I3=5&x3=5&i=5&ix=5&ai1=5", {}},
        {"i1=1&i1=2", {{3, 1}, {3, 2}}},
        {"&&i1=2", {{3, 2}}},
        {"i0=2147483647&i1=2147483648&i2=4294967297",
         {{0, 2147483647}, {3, std::numeric_limits<int>::min()}, {6, 1}}},
        {"i0=-2147483649&i1=99999999999999999999", {{0, 2147483647}, {3, 1661992959}}},
    };
    start();
    for (const auto& c : cases) {
        // The recorder is emptied before each query, so the comparison covers the order and number
        // of this query's broadcasts alone. A name given twice is broadcast twice, as "i1=1&i1=2"
        // shows.
        recorder.clear();
        EXPECT_EQ(get("/set?" + c.query), "values set") << c.query;
        EXPECT_EQ(valueBroadcasts(), c.broadcasts) << c.query;
    }
    // The server thread still runs here, so the stored values are read under the lock that guards
    // them.
    std::lock_guard<JCriticalSection> hold(server->valueLock);
    // The cases share one server and what they store adds up. Integer 3 was 42, -7 and 8 in turn,
    // and the last query to name it was "i3=", which stores 0. Real 3 and string 3 still hold what
    // the second case gave them.
    EXPECT_EQ(server->outputInts[3], 0);
    EXPECT_EQ(server->outputInts[1], 1661992959);
    EXPECT_EQ(server->outputReals[3], 2.5);
    EXPECT_EQ(server->outputStrings[3], "hello");
    // A string value keeps at most 99 characters, so 99 of the 150 sent are left. The parameter
    // after the long one is still found, since the cut shortens the stored value and not the
    // query.
    EXPECT_EQ(server->outputStrings[1], std::string(99, 'q').c_str());
}

TEST_F(XServerServer, aRequestSentOneCharacterAtATimeFiresTheTriggerForEveryChunkAndRoutesByItsFirstLine) {
    start();
    const std::string request = "GET /i HTTP/1.0\r\n";
    LoopbackClient client = connectedClient();
    // Waiting for the broadcast of each character before sending the next keeps TCP from merging
    // them into one chunk. The path is then spread over several chunks, so it has to be found in
    // the text gathered so far and not in the latest chunk.
    for (size_t n = 0; n < request.size(); ++n) {
        ASSERT_TRUE(client.send(request.substr(n, 1)));
        ASSERT_TRUE(recorder.waitForCount(n + 1, 5s)) << n;
    }
    EXPECT_EQ(client.receiveAll(defaultTimeout).text, "0,0,0,0,0,0,0,0,0,0");
    // The request line has 17 characters, its two line break characters included, so the trigger
    // fires 17 times.
    EXPECT_EQ(triggers(), request.size());
    EXPECT_TRUE(server->requestSeen);
}

TEST_F(XServerServer, aPathKeepsAtMost199Characters) {
    start();
    // The slash counts towards the limit: 1 + 198 is 199. This path is echoed whole, while the one
    // with "tail" added has 203 characters and loses those last four.
    const std::string path199 = "/" + std::string(198, 'p');
    EXPECT_EQ(get(path199), helpFor(path199));
    EXPECT_EQ(get(path199 + "tail"), helpFor(path199));
    std::lock_guard<JCriticalSection> hold(server->valueLock);
    EXPECT_EQ(server->requestedUrl, path199.c_str());
}

// Carriage return and line feed count alike, and two of them side by side in either order end the
// request. One "\r\n" is therefore enough: the server does not wait for header lines or for an
// empty line. In "a\nb\rc\n" the breaks are never neighbours, so that text stays incomplete.
TEST(XServerRequestText, aRequestIsCompleteAtTwoLineBreaksInARow) {
    const struct {
        const char* text;
        bool complete;
    } cases[] = {
        {"", false},
        {"GET /i HTTP/1.1", false},
        {"GET /i HTTP/1.1\r", false},
        {"GET /i HTTP/1.1\r\n", true},
        {"a\n\nb", true},
        {"a\r\rb", true},
        {"a\nb\rc\n", false},
        {"\n\r", true},
    };
    for (const auto& c : cases) EXPECT_EQ(XServer::requestComplete(c.text), c.complete) << c.text;
}

// The word ends at the next space, carriage return or line feed, or at the end of the text. With
// two spaces after GET the second one ends the word at once and the path is empty, as it is when
// there is no space at all.
TEST(XServerRequestText, thePathIsTheWordAfterTheFirstSpace) {
    const struct {
        const char* chunk;
        const char* path;
    } cases[] = {
        {"GET /i HTTP/1.1\r\n", "/i"},
        {"GET /i\r\n", "/i"},
        {"GET /h\n\n", "/h"},
        {"GET /set?s0=abc\r\n\r\n", "/set?s0=abc"},
        {"GET /i\rx", "/i"},
        {"GET", ""},
        {"GET ", ""},
        {" ", ""},
        {"GET  /i", ""},
        {"x", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(XServer::extractRequestedUrl(c.chunk), c.path) << c.chunk;
}

// "/h" matches as a prefix and is tried before "/set?", which is why "/hset?i0=1" gives the page.
// "/x", "/i" and their like must match exactly, and "/set?" needs its question mark. Case matters,
// and a path with its line break still attached falls through to the help text.
TEST(XServerRequestText, theRouteIsChosenByThePathInOrder) {
    using Route = XServer::Route;
    const struct {
        const char* path;
        Route route;
    } cases[] = {
        {"/h", Route::page},      {"/html", Route::page},      {"/hset?i0=1", Route::page},
        {"/x", Route::xmlRpc},    {"/xml", Route::help},       {"/i", Route::integers},
        {"/i/", Route::help},     {"/r", Route::reals},        {"/s", Route::strings},
        {"/a", Route::allValues}, {"/set?", Route::setValues}, {"/set?i0=1", Route::setValues},
        {"/set", Route::help},    {"/SET?i0=1", Route::help},  {"", Route::help},
        {"/", Route::help},       {"/i\r\n", Route::help},
    };
    for (const auto& c : cases) EXPECT_EQ(XServer::routeOf(JString(c.path)), c.route) << c.path;
}

TEST_F(XServerServer, withDebugOnARequestIsTracedStepByStep) {
    server->debug = true;
    start();
    EXPECT_EQ(get("/i"), "0,0,0,0,0,0,0,0,0,0");
    auto listens = [&] {
        std::vector<std::string> lines = log.lines();
        return std::count(lines.begin(), lines.end(), "try to connect");
    };
    // The second "try to connect" is written after the reply has gone out, when the server listens
    // again. Waiting for it makes sure the trace of the whole request is in the log before the
    // lines are copied.
    ASSERT_TRUE(waitUntil([&] { return listens() == 2; }, defaultTimeout));
    std::vector<std::string> lines = log.lines();
    const std::string handlePrefix = "socketHandle is ";
    // The handle differs from run to run. It is checked to consist of digits and then replaced by
    // N, so that the whole log can be compared at once.
    for (std::string& line : lines) {
        if (line.compare(0, handlePrefix.size(), handlePrefix) != 0) continue;
        EXPECT_EQ(line.find_first_not_of("0123456789", handlePrefix.size()), std::string::npos) << line;
        line = handlePrefix + "N";
    }
    // The received line breaks are logged as visible backslash sequences. The send result of 19 is
    // the size of the reply: ten digits and nine commas.
    const std::vector<std::string> expected = {
        "try to connect",
        "connected!",
        "connected",
        "socketHandle is N",
        "got result",
        "requestedURL is:",
        "/i",
        "dataBuf now: GET /i HTTP/1.0\\r\\n\\r\\n",
        "0,0,0,0,0,0,0,0,0,0",
        "send result is 19",
        "try to connect",
    };
    EXPECT_EQ(lines, expected);
}

// The host's thread keeps replacing a string and the template, and reading an output, while
// requests read the same values and write that output. A reply may show the old or the new value,
// but not a mixture of both.
TEST_F(XServerServer, valuesReplacedOnTheHostsThreadAreServedWhole) {
    const std::string as(300, 'a');
    const std::string bs(300, 'b');
    JPatch::send(*server, firstStringInput, as);
    JPatch::send(*server, templateInput, std::string("<$s0>"));
    start();
    std::atomic<bool> stop{false};
    std::thread host([&] {
        for (int n = 0; !stop; ++n) {
            JPatch::send(*server, firstStringInput, n % 2 ? as : bs);
            JPatch::send(*server, templateInput, std::string(n % 2 ? "<$s0>" : "[$s0]"));
            // Output 5 is string 1, the one that the "/set?s1=" requests below write on the server
            // thread at the same time.
            readOutput(*server, 5);
        }
    });
    auto uniform = [](const std::string& text) {
        return !text.empty() && text.find_first_not_of(text[0]) == std::string::npos;
    };
    for (int n = 0; n < 40; ++n) {
        std::string strings = get("/s");
        EXPECT_TRUE(strings == as + ",,,,,,,,," || strings == bs + ",,,,,,,,,") << strings;
        std::string page = get("/h");
        std::string body = page.substr(page.find("\r\n\r\n") + 4);
        // The checks below take the first and last character and cut both off. With fewer than two
        // characters, size() - 2 would wrap round to a huge number.
        ASSERT_GE(body.size(), 3u) << page;
        // String and template are replaced in two separate sends, so a page may combine the new
        // string with the old template. The test therefore accepts either letter inside either
        // pair of brackets, and requires just that both brackets belong together and that the text
        // between them is one letter throughout.
        const bool bracketsMatch =
            (body.front() == '<' && body.back() == '>') || (body.front() == '[' && body.back() == ']');
        EXPECT_TRUE(bracketsMatch && uniform(body.substr(1, body.size() - 2))) << body;
        EXPECT_EQ(get("/set?s1=" + std::string(n % 2 ? "xy" : "zw")), "values set");
    }
    stop = true;
    host.join();
}

TEST_F(XServerServer, aStopWhileWaitingEndsTheThreadAndClosesTheListener) {
    server->debug = true;
    start();
    EXPECT_TRUE(log.contains("try to connect"));
    int repaints = hostSide(*server).repaintCount();
    JPatch::send(*server, readInput, 0);
    // close() has waited for the thread's end.
    EXPECT_FALSE(server->serverThread.isRunning());
    EXPECT_EQ(server->serverState, 0);
    // Ending the wait logs "connected!" even though no client came, while "connected" follows only
    // for a real connection. The two checks work together because contains() compares whole lines.
    EXPECT_TRUE(log.contains("connected!"));
    EXPECT_FALSE(log.contains("connected"));
    EXPECT_GT(hostSide(*server).repaintCount(), repaints);
    EXPECT_FALSE(LoopbackClient(port).connected());
}

// A stop that relied on serverState alone would take the server for stopped already, and the
// thread would then go on to open its listener. Twenty rounds give the two threads a chance to
// meet at different moments.
TEST_F(XServerServer, aStopThatComesWhileTheServerStillStartsIsNotLost) {
    for (int round = 0; round < 20; ++round) {
        // 0 comes before the thread has its listener: serverState is still 0.
        JPatch::send(*server, readInput, 1);
        JPatch::send(*server, readInput, 0);
        ASSERT_TRUE(threadEnded());
        EXPECT_EQ(server->serverState, 0);
        EXPECT_FALSE(LoopbackClient(port).connected());
    }
    start();
    EXPECT_EQ(get("/i"), "0,0,0,0,0,0,0,0,0,0");
}

TEST_F(XServerServer, aStopWhileARequestIsReadClosesTheConnectionWithoutAReply) {
    server->debug = true;
    start();
    LoopbackClient client = connectedClient();
    // Without a line break the request stays incomplete and the server keeps reading. The
    // broadcast awaited next proves that it has received the text, so the stop arrives in the
    // middle of a request.
    client.send("GET /i HTTP/1.1");
    ASSERT_TRUE(recorder.waitForCount(1, 5s));
    JPatch::send(*server, readInput, 0);
    EXPECT_FALSE(server->serverThread.isRunning());
    EXPECT_EQ(server->serverState, 0);
    LoopbackClient::Received received = client.receiveAll(defaultTimeout);
    EXPECT_TRUE(received.closedByServer);
    EXPECT_EQ(received.text, "");
    // The stop must end the request before a reply is tried. A send on the closed connection would
    // leave this line in the log.
    EXPECT_FALSE(log.contains("send result is -1"));
    EXPECT_FALSE(LoopbackClient(port).connected());
}

TEST_F(XServerServer, aCloseWhileServingEndsTheThreadEvenThoughReadInputIsOn) {
    start();
    LoopbackClient client = connectedClient();
    client.send("GET /i HTTP/1.1");
    ASSERT_TRUE(recorder.waitForCount(1, 5s));
    // close() is called directly, so readInput keeps its non-zero value. The thread has to end
    // because of the close itself and must not take that input as a reason to go on.
    server->close();
    EXPECT_FALSE(server->serverThread.isRunning());
    EXPECT_TRUE(client.receiveAll(defaultTimeout).closedByServer);
    EXPECT_FALSE(LoopbackClient(port).connected());
    // readInput is still on: the next non-zero value starts a new server.
    start();
    EXPECT_EQ(get("/i"), "0,0,0,0,0,0,0,0,0,0");
}

TEST_F(XServerServer, aResetWhileWaitingEndsTheThreadAndTheNextValueStartsAgain) {
    start();
    server->reset();
    // A reset sets the state back at once but, unlike a close, does not wait for the thread. The
    // start that follows can therefore meet a thread that has not ended yet.
    EXPECT_EQ(server->serverState, 0);
    // At once, while the old thread may still be leaving its wait.
    start();
    EXPECT_EQ(get("/i"), "0,0,0,0,0,0,0,0,0,0");
}

TEST_F(XServerServer, aResetWhileServingDropsTheConnectionAndTheServerListensAgain) {
    start();
    LoopbackClient client = connectedClient();
    client.send("GET /i HTTP/1.1");
    ASSERT_TRUE(recorder.waitForCount(1, 5s));
    server->reset();
    LoopbackClient::Received received = client.receiveAll(defaultTimeout);
    EXPECT_TRUE(received.closedByServer);
    EXPECT_EQ(received.text, "");
    // No start() comes before this request. A reset during a request drops just the connection,
    // and the server goes back to listening by itself, whereas a reset during the wait for a
    // client ends the thread.
    EXPECT_EQ(get("/i"), "0,0,0,0,0,0,0,0,0,0");
}

// The listener is closed as soon as a client has been accepted, and opened again after that client
// was served. In between, the port refuses connections instead of queueing them.
TEST_F(XServerServer, aSecondClientIsRefusedWhileOneIsServed) {
    start();
    LoopbackClient first = connectedClient();
    EXPECT_FALSE(LoopbackClient(port).connected());
    first.send(requestLine("/i"));
    EXPECT_EQ(first.receiveAll(defaultTimeout).text, "0,0,0,0,0,0,0,0,0,0");
    // The next listener opens on the same port.
    EXPECT_EQ(get("/r"),
              "0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,0.000000");
}

TEST_F(XServerServer, twoRequestsNeedTwoConnections) {
    start();
    LoopbackClient client = connectedClient();
    // Both request lines go out in one send. The server answers the first and closes the
    // connection, so whatever follows the first line is dropped.
    client.send(requestLine("/i") + requestLine("/s"));
    LoopbackClient::Received received = client.receiveAll(defaultTimeout);
    EXPECT_EQ(received.text, "0,0,0,0,0,0,0,0,0,0");
    EXPECT_TRUE(received.closedByServer);
    EXPECT_EQ(get("/s"), ",,,,,,,,,");
}

TEST_F(XServerServer, aPortThatCannotBeListenedOnLogsTwoLinesAndLeavesTheServerStopped) {
    {
        PortBlocker blocker(port);
        ASSERT_TRUE(blocker.bound());
        JPatch::send(*server, readInput, 1);
        // "listen" is the second of the two lines, so once it is there the first has been written
        // too. The blocker has to live until the thread has ended, or the port could come free too
        // early.
        ASSERT_TRUE(log.waitFor("listen", 5s));
        EXPECT_TRUE(threadEnded());
    }
    std::vector<std::string> lines = log.lines();
    auto at = std::find(lines.begin(), lines.end(), "got exception");
    ASSERT_NE(at, lines.end());
    ASSERT_NE(at + 1, lines.end());
    EXPECT_EQ(*(at + 1), "listen");
    EXPECT_EQ(server->serverState, 0);
    EXPECT_FALSE(server->acceptPending);
    // The port is free again: the next non-zero value starts the server.
    start();
    EXPECT_EQ(get("/i"), "0,0,0,0,0,0,0,0,0,0");
}

TEST_F(XServerServer, aStartWhileAThreadStillStartsStartsNoSecondThread) {
    server->debug = true;
    // The test calls startServer() itself instead of sending a value to readInput, so it first
    // sets the flag by hand. The second call comes while the first thread may still have
    // serverState at 0.
    server->threadRunning = 1;
    server->startServer(port);
    server->startServer(port);
    ASSERT_TRUE(waitUntil([&] { return server->serverState == 1; }, defaultTimeout));
    server->close();
    // A second thread would have listened, or failed to, on the same port.
    std::vector<std::string> lines = log.lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "try to connect"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "got exception"), 0);
}

// Waiting for the server thread's end on that same thread would never finish. Here close() can
// only mark the server as stopped and let the thread run out after the broadcast returns, so the
// test waits for the end separately.
TEST_F(XServerServer, aCloseReachedOnTheServerThreadStopsTheServerWithoutWaitingForItself) {
    std::string error;
    // "/set?i0=0" sends 0 from int_0 back into readInput, on the server thread.
    ASSERT_TRUE(patch.link(*server, 0, *server, readInput, error)) << error;
    start();
    LoopbackClient client = LoopbackClient::whenListening(port, defaultTimeout);
    client.send(requestLine("/set?i0=0"));
    EXPECT_TRUE(client.receiveAll(defaultTimeout).closedByServer);
    EXPECT_TRUE(threadEnded());
    EXPECT_EQ(server->serverState, 0);
    EXPECT_EQ(server->threadRunning, 0);
    EXPECT_FALSE(LoopbackClient(port).connected());
    start();
    // This 5 also travels back into readInput. A non-zero value on a running server changes
    // nothing, so the request gets its normal reply.
    EXPECT_EQ(get("/set?i0=5"), "values set");
}

TEST_F(XServerServer, closesOnTheServerThreadAndTheHostsThreadAtOnceDoNotDeadlock) {
    std::atomic<bool> arrived{false};
    std::atomic<bool> released{false};
    std::string error;
    // The relay holds the server thread inside its broadcast until the host's close is under way,
    // and then calls close() from there. Its wait has a time limit, so a failed test does not hang
    // here for good.
    JModuleObj* relay = patch.add("relay", std::make_unique<ActionModule>([&] {
                                      arrived = true;
                                      waitUntil([&] { return released.load(); }, defaultTimeout);
                                      server->close();
                                  }),
                                  error);
    ASSERT_TRUE(patch.link(*server, 0, *relay, 0, error)) << error;
    start();
    LoopbackClient client = LoopbackClient::whenListening(port, defaultTimeout);
    client.send(requestLine("/set?i0=1"));
    ASSERT_TRUE(waitUntil([&] { return arrived.load(); }, defaultTimeout));
    expectFinishes("the two closes", [&] {
        // The host's close holds stateLock while it waits for the server thread.
        std::thread host([&] { server->close(); });
        // State 0 shows that the host's close has begun its work. Only then is the relay let go,
        // so the second close meets the first one while that is still waiting.
        waitUntil([&] { return server->serverState == 0; }, defaultTimeout);
        released = true;
        host.join();
    });
    EXPECT_FALSE(server->serverThread.isRunning());
    EXPECT_TRUE(client.receiveAll(defaultTimeout).closedByServer);
}

// The exception is thrown as a pointer, so the server thread has to catch it as one. It ends that
// one request without a reply, and the thread goes on to serve the next client.
TEST_F(XServerServer, anExceptionFromThePatchIsLoggedAndItsConnectionClosedAtOnce) {
    std::string error;
    JModuleObj* thrower = patch.add(
        "thrower", std::make_unique<ActionModule>([] { throw new JException(JString("refused")); }), error);
    ASSERT_TRUE(patch.link(*server, 0, *thrower, 0, error)) << error;
    start();
    LoopbackClient first = LoopbackClient::whenListening(port, defaultTimeout);
    first.send(requestLine("/set?i0=1"));
    // Closed without waiting for a next client.
    LoopbackClient::Received received = first.receiveAll(defaultTimeout);
    EXPECT_TRUE(received.closedByServer);
    EXPECT_EQ(received.text, "");
    EXPECT_TRUE(log.contains("input stream thread got exception"));
    EXPECT_EQ(get("/i"), "0,0,0,0,0,0,0,0,0,0");
}

TEST_F(XServerServer, theFourHundredthReceivePassEndsTheRequestWithoutAReply) {
    start();
    LoopbackClient client = connectedClient();
    // No line break is sent, so the request can never be complete. Waiting after every character
    // makes each one a receive pass of its own: 399 passes bring a byte and fire the trigger, and
    // the 400th ends the request without one.
    for (size_t n = 1; n <= 399; ++n) {
        ASSERT_TRUE(client.send("a"));
        ASSERT_TRUE(recorder.waitForCount(n, 5s)) << n;
    }
    LoopbackClient::Received received = client.receiveAll(defaultTimeout);
    EXPECT_TRUE(received.closedByServer);
    EXPECT_EQ(received.text, "");
    EXPECT_EQ(triggers(), 399u);
    EXPECT_EQ(get("/i"), "0,0,0,0,0,0,0,0,0,0");
}

TEST_F(XServerServer, aConnectionLostWhileReadingIsAnsweredOnceThenClosed) {
    JPatch::send(*server, firstIntInput, 3);
    start();
    LoopbackClient client = connectedClient();
    client.send("GET /i HTTP/1.1");
    // This closes the sending direction alone, so the client can still receive. The text read so
    // far already holds a path, and it is answered although no line break ever came.
    client.shutdownSending();
    LoopbackClient::Received received = client.receiveAll(defaultTimeout);
    EXPECT_EQ(received.text, "3,0,0,0,0,0,0,0,0,0");
    EXPECT_TRUE(received.closedByServer);
    EXPECT_EQ(get("/s"), ",,,,,,,,,");
}

// A connection that brought no byte is closed unanswered: above all an
// earlier "/set?" query is not applied again.
class XServerSilentClient : public XServerServer, public ::testing::WithParamInterface<bool> {
protected:
    // The short timeout lets the case that waits for it end after 0.2 seconds. The settings are
    // shared by all sockets, so TearDown() has to put 5 seconds back for the tests that follow.
    void SetUp() override { JSocket::settings().clientTimeoutSeconds = 0.2; }
    void TearDown() override { JSocket::settings().clientTimeoutSeconds = 5.0; }
};

TEST_P(XServerSilentClient, isClosedUnansweredAndNoEarlierQueryIsAppliedAgain) {
    const bool closesAtOnce = GetParam();
    start();
    EXPECT_EQ(get("/set?i0=5"), "values set");
    recorder.clear();
    {
        LoopbackClient client = connectedClient();
        // With true the client ends its sending at once. With false it stays connected and silent
        // until the server's receive times out.
        if (closesAtOnce) client.shutdownSending();
        LoopbackClient::Received received = client.receiveAll(defaultTimeout);
        EXPECT_TRUE(received.closedByServer);
        EXPECT_EQ(received.text, "");
    }
    EXPECT_EQ(get("/i"), "0,0,0,0,0,0,0,0,0,0");
    // The single trigger belongs to the "/i" request. The silent connection fired none, and int_0
    // was not broadcast a second time.
    EXPECT_EQ(recorder.outputs(), std::vector<int>{requestTrigger});
}

INSTANTIATE_TEST_SUITE_P(ClosedOrTimedOut, XServerSilentClient, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "theClientClosesAtOnce" : "theReceiveTimesOut";
                         });

TEST_F(XServerServer, theHelpTextEscapesTheEchoedPathForHtml) {
    start();
    // The ampersand of the path becomes "&amp;", while those that start the other entities are not
    // escaped again. The second path has none of the five special characters and comes back
    // unchanged.
    EXPECT_EQ(get("/<b>&\"x'"), helpFor("/&lt;b&gt;&amp;&quot;x&#39;"));
    EXPECT_EQ(get("/plain/path?q=1"), helpFor("/plain/path?q=1"));
}

// Modules of their own, deleted by the test.
class XServerDestruction : public ::testing::Test {
protected:
    int port = freePort();
    // The port must be declared before the server, since members are initialized in that order and
    // newServer() takes the port.
    std::unique_ptr<XServer> server = newServer(port);
};

TEST_F(XServerDestruction, destroyingAModuleWhoseServerServesStopsItFirst) {
    ASSERT_TRUE(startOn(*server));
    LoopbackClient client = LoopbackClient::whenListening(port, defaultTimeout);
    client.send("GET /i HTTP/1.1");
    ASSERT_TRUE(waitUntil([&] { return server->requestSeen.load(); }, defaultTimeout));
    // server.reset() with a dot empties the unique_ptr and so runs the destructor. server->reset()
    // with an arrow, used in the tests below, is the module's own reset and leaves the object
    // alive.
    expectFinishes("the destructor", [&] { server.reset(); });
    EXPECT_TRUE(client.receiveAll(defaultTimeout).closedByServer);
    EXPECT_FALSE(LoopbackClient(port).connected());
}

TEST_F(XServerDestruction, destroyingAModuleRightAfterAResetWaitsForTheEndingThread) {
    ASSERT_TRUE(startOn(*server));
    server->reset();
    expectFinishes("the destructor", [&] { server.reset(); });
}

// After a reset during a request the thread would open its listener again. The destructor has to
// prevent that as well as wait, or the thread would go on using a deleted module.
TEST_F(XServerDestruction, destroyingAModuleResetWhileServingEndsAThreadThatWouldListenAgain) {
    ASSERT_TRUE(startOn(*server));
    LoopbackClient client = LoopbackClient::whenListening(port, defaultTimeout);
    client.send("GET /i HTTP/1.1");
    ASSERT_TRUE(waitUntil([&] { return server->requestSeen.load(); }, defaultTimeout));
    server->reset();
    expectFinishes("the destructor", [&] { server.reset(); });
    EXPECT_FALSE(LoopbackClient(port).connected());
}

TEST_F(XServerDestruction, destroyingAModuleWhoseListenerFailedWaitsForTheEndingThread) {
    PortBlocker blocker(port);
    ASSERT_TRUE(blocker.bound());
    JPatch::send(*server, readInput, 1);
    // There is no pause after the send, so the destructor may meet the thread before, during or
    // after its failure to listen, and has to wait for it in each case.
    expectFinishes("the destructor", [&] { server.reset(); });
}

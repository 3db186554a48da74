// The replies of the server by route, over real sockets on 127.0.0.1: byte
// for byte, long ones whole, traced, and the path they are chosen by.
#include "XServerServerFixture.h"

TEST_F(XServerServer, everyRouteRepliesByteForByte) {
    for (int k = 0; k < 10; ++k) JPatch::send(*server, firstIntInput + k, k + 1);
    JPatch::send(*server, firstRealInput + 0, 0.5);
    JPatch::send(*server, firstRealInput + 1, -1.25);
    // Reals are written in fixed notation with six decimals, so 1e20 comes out with all its 21
    // digits and no exponent.
    JPatch::send(*server, firstRealInput + 2, 1e20);
    JPatch::send(*server, firstStringInput + 0, std::string("a"));
    // A comma inside a value is not escaped: the ten strings of /s then read like eleven fields.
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
    const std::string pageReply =
        "HTTP/1.1 200 OK\r\nContent-Length: 22\r\nContent-Type: text/html\r\nConnection: close\r\n\r\n" +
        page;
    // The chunk size is hexadecimal: 7c is 124, the bytes from the XML declaration to the line
    // break after the closing methodResponse tag. The chunk of size 0 ends the body.
    const std::string xmlRpc =
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nContent-Type: text/xml\r\nConnection: close\r\n\r\n"
        "7c\r\n"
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
    for (const auto& c : cases) EXPECT_EQ(get(c.path), c.reply) << c.path;

    server->disableBrowserCaching = true;
    const std::string noCache =
        "<META HTTP-EQUIV=\"Cache-Control\" CONTENT=\"no-cache\"> \n"
        "<META HTTP-EQUIV=\"Pragma\" CONTENT=\"no-cache\"> \n"
        "<meta http-equiv=\"expires\" content=\"FRI, 13 APR 1999 01:00:00 GMT\"> ";
    // The three tags take 169 bytes and the page 22, which makes 191.
    const std::string noCacheReply =
        "HTTP/1.1 200 OK\r\nContent-Length: 191\r\nContent-Type: text/html\r\nConnection: close\r\n\r\n" +
        noCache + page;
    EXPECT_EQ(get("/h"), noCacheReply);
    EXPECT_EQ(get("/html"), noCacheReply);
}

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
    // The announced length must equal the bytes that came after the blank line, so a body cut
    // short on its way would show.
    EXPECT_EQ(std::to_string(body.size()),
              page.substr(head.size(), page.find("\r\n", head.size()) - head.size()));
    EXPECT_EQ(body.substr(0, 1900), std::string(1900, 'p'));

    std::string strings = get("/s");
    EXPECT_EQ(strings, longText + ",,,,,,,,," + longText);
    std::string reals = get("/r");
    EXPECT_EQ(reals.substr(0, 2), "-1");
    // -1e300 takes 309 characters: the sign, 301 digits, the point and six decimals. The nine
    // other reals add 9 characters each with their comma, 81 in all. Only the start and the size
    // are compared, because a double holds no exact 1e300 and its later digits are not all zeros.
    EXPECT_EQ(reals.size(), 300 + 8 + 1 + 9 * 9);
}

TEST_F(XServerServer, aRequestSentOneCharacterAtATimeFiresTheTriggerForEveryChunkAndRoutesByItsFirstLine) {
    start();
    const std::string request = "GET /i HTTP/1.0\r\n";
    LoopbackClient client = connectedClient(request.substr(0, 1));
    ASSERT_TRUE(recorder.waitForCount(1, 5s));
    // Waiting for the trigger after each byte keeps two bytes from arriving as one chunk. With n
    // bytes sent before, the next one makes n + 1 broadcasts; the request is 17 bytes long and
    // complete only at its LF, so 17 triggers are due.
    for (size_t n = 1; n < request.size(); ++n) {
        ASSERT_TRUE(client.send(request.substr(n, 1)));
        ASSERT_TRUE(recorder.waitForCount(n + 1, 5s)) << n;
    }
    EXPECT_EQ(client.receiveAll(defaultTimeout).text, "0,0,0,0,0,0,0,0,0,0");
    EXPECT_EQ(triggers(), request.size());
    EXPECT_TRUE(server->requestSeen);
}

TEST_F(XServerServer, aPathKeepsAtMost199Characters) {
    start();
    // The slash counts: 1 + 198 is 199, the longest path kept whole. The four characters added
    // below are dropped, and the help text echoes the shortened path.
    const std::string path199 = "/" + std::string(198, 'p');
    EXPECT_EQ(get(path199), helpFor(path199));
    EXPECT_EQ(get(path199 + "tail"), helpFor(path199));
    std::lock_guard<JCriticalSection> hold(server->valueLock);
    EXPECT_EQ(server->requestedUrl, path199.c_str());
}

TEST_F(XServerServer, withDebugOnARequestIsTracedStepByStep) {
    server->debug = true;
    start();
    EXPECT_EQ(get("/i"), "0,0,0,0,0,0,0,0,0,0");
    // The server logs this line each time it begins to wait for a client. The second one means
    // that the request is over and its trace complete; the client can have its reply before the
    // last lines are written.
    auto listens = [&] {
        std::vector<std::string> lines = log.lines();
        return std::count(lines.begin(), lines.end(), "try to connect");
    };
    ASSERT_TRUE(waitUntil([&] { return listens() == 2; }, defaultTimeout));
    std::vector<std::string> lines = log.lines();
    const std::string handlePrefix = "socketHandle is ";
    // The handle's number can differ from run to run, so it is checked to be digits only and
    // replaced by N.
    for (std::string& line : lines) {
        if (line.compare(0, handlePrefix.size(), handlePrefix) != 0) continue;
        EXPECT_EQ(line.find_first_not_of("0123456789", handlePrefix.size()), std::string::npos) << line;
        line = handlePrefix + "N";
    }
    // The 19 is the length of the reply: ten digits and nine commas.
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

TEST_F(XServerServer, valuesReplacedOnTheHostsThreadAreServedWhole) {
    const std::string as(300, 'a');
    const std::string bs(300, 'b');
    JPatch::send(*server, firstStringInput, as);
    JPatch::send(*server, templateInput, std::string("<$s0>"));
    start();
    std::atomic<bool> stop{false};
    // The host keeps swapping the string and the template while the server reads them. Output 5 is
    // string_1, the one that the /set? requests below write, so that value is shared in the other
    // direction.
    std::thread host([&] {
        for (int n = 0; !stop; ++n) {
            JPatch::send(*server, firstStringInput, n % 2 ? as : bs);
            JPatch::send(*server, templateInput, std::string(n % 2 ? "<$s0>" : "[$s0]"));
            readOutput(*server, 5);
        }
    });
    auto uniform = [](const std::string& text) {
        return !text.empty() && text.find_first_not_of(text[0]) == std::string::npos;
    };
    for (int n = 0; n < 40; ++n) {
        std::string strings = get("/s");
        // String 1 stays empty here although /set? writes it, because /s lists inputs and /set?
        // changes outputs.
        EXPECT_TRUE(strings == as + ",,,,,,,,," || strings == bs + ",,,,,,,,,") << strings;
        std::string page = get("/h");
        std::string body = page.substr(page.find("\r\n\r\n") + 4);
        ASSERT_GE(body.size(), 3u) << page;
        // The template and the string are sent one after the other, so a page may pair a new
        // string with an old template. What must hold is that each is whole: matching brackets
        // around a run of one letter.
        const bool bracketsMatch =
            (body.front() == '<' && body.back() == '>') || (body.front() == '[' && body.back() == ']');
        EXPECT_TRUE(bracketsMatch && uniform(body.substr(1, body.size() - 2))) << body;
        EXPECT_EQ(get("/set?s1=" + std::string(n % 2 ? "xy" : "zw")), "values set");
    }
    stop = true;
    host.join();
}

TEST_F(XServerServer, theHelpTextEscapesTheEchoedPathForHtml) {
    start();
    EXPECT_EQ(get("/<b>&\"x'"), helpFor("/&lt;b&gt;&amp;&quot;x&#39;"));
    EXPECT_EQ(get("/plain/path?q=1"), helpFor("/plain/path?q=1"));
}

TEST_F(XServerServer, aRequestAfterEmptyLinesIsAnsweredByItsRequestLine) {
    JPatch::send(*server, firstIntInput, 6);
    server->debug = true;
    start();
    for (const std::string lead : {"\r\n", "\r\n\r\n\r\n"})
        EXPECT_EQ(replyTo(port, lead + "GET /i HTTP/1.0\r\n\r\n"), "6,0,0,0,0,0,0,0,0,0") << lead.size();
    // The trace of a chunk still shows the path that its own first space gives.
    EXPECT_TRUE(log.contains("dataBuf now: \\r\\nGET /i HTTP/1.0\\r\\n\\r\\n"));
}

TEST_F(XServerServer, jsonAnswersTheInputsAndTheShownOutputsAfterApplyingItsQuery) {
    server->numberOutputValues = 2;
    // With pass-through off the inputs below neither reach the outputs nor broadcast, so the value
    // broadcasts found later come from the query alone.
    server->synchOutputsWithInputs = false;
    JPatch::send(*server, firstIntInput + 9, -4);
    // JSON writes this real as 0.1, where /r would write six decimals.
    JPatch::send(*server, firstRealInput + 0, 0.1);
    JPatch::send(*server, firstStringInput + 1, std::string("a\"b\n"));
    start();
    const std::string zeros = "[0,0,0,0,0,0,0,0,0,0]";
    const std::string inputs =
        "{\"int\":[0,0,0,0,0,0,0,0,0,-4],\"real\":[0.1,0,0,0,0,0,0,0,0,0],"
        "\"string\":[\"\",\"a\\\"b\\n\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"]}";
    auto reply = [](const std::string& body) {
        return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
               std::to_string(body.size()) + "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n" +
               body;
    };
    EXPECT_EQ(get("/json"), reply("{\"inputs\":" + inputs +
                                  ",\"outputs\":{\"int\":[0,0],\"real\":[0,0],\"string\":[\"\",\"\"]}}"));
    EXPECT_EQ(valueBroadcasts(), Broadcasts{});

    // The query is applied before the reply is built. i9 is applied and broadcast on 3 * 9 = 27
    // but is not shown, since only two outputs of each kind are; the inputs stay as they were.
    EXPECT_EQ(get("/json?i1=7&r0=2.5&s1=x&i9=1"),
              reply("{\"inputs\":" + inputs +
                    ",\"outputs\":{\"int\":[0,7],\"real\":[2.5,0],\"string\":[\"\",\"x\"]}}"));
    // The same broadcasts in the same order as the "/set?" query gives.
    EXPECT_EQ(valueBroadcasts(), (Broadcasts{{3, 7}, {1, 2.5}, {5, std::string("x")}, {27, 1}}));
    EXPECT_EQ(get("/json?"), get("/json"));
    EXPECT_EQ(get("/jsonx"), helpFor("/jsonx"));
}

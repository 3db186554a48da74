// The text of a request, without a socket: where it ends, its path and the
// route that the path chooses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../XServer.h"
#include "text/RequestReading.h"

TEST(XServerRequestText, aRequestIsCompleteAtTwoLineBreaksInARow) {
    // Two adjacent CR or LF characters end a request, so the single CR LF after a request line is
    // enough, while the three breaks of "a\nb\rc\n" never touch. Leading CR LF pairs are set aside
    // first, which leaves "\r\n\r" with one lone CR: not yet two in a row.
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
        // CR LF pairs before the request line are skipped, split or not.
        {"\r\n", false},
        {"\r\n\r\n\r\n", false},
        {"\r\nGET /i\r\n", true},
        {"\r\n\r", false},
        {"\r\r", true},
        {"\r\n\n", false},
    };
    for (const auto& c : cases) EXPECT_EQ(XServer::requestComplete(c.text), c.complete) << c.text;
}

TEST(XServerRequestText, thePathIsTheWordAfterTheFirstSpace) {
    // The word starts right after the first space and ends at the next space, CR or LF. Two spaces
    // in a row therefore give an empty path, as does a text with no space.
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

TEST(XServerRequestText, theFirstLineIsTheRequestLineAfterAnyLeadingEmptyLines) {
    const struct {
        std::vector<std::string> chunks;
        const char* firstLine;
    } cases[] = {
        {{"\r\nGET /i HTTP/1.0\r\n\r\n"}, "GET /i HTTP/1.0"},
        {{"\r", "\n", "\r\nGET /s", " HTTP/1.1\r\n"}, "GET /s HTTP/1.1"},
        {{"\rGET /i\r\n"}, ""},
        {{"\nGET /i\r\n"}, ""},
    };
    for (const auto& c : cases) {
        // take adds each chunk to what came before, so every case needs its own request. In the
        // second case the first CR LF is split over two chunks and is still skipped; a lone CR or
        // LF is no such pair and ends an empty first line.
        xservertext::ReceivedRequest request;
        for (const std::string& chunk : c.chunks) request.take(chunk);
        EXPECT_EQ(request.firstLine(), c.firstLine) << c.chunks.front();
    }
}

TEST(XServerRequestText, theRouteIsChosenByThePathInOrder) {
    using xservertext::Route;
    // The page route goes by the start of the path, /h, even for /hset?i0=1. The one-letter routes
    // /i and /x need the whole path, so /i/ gets help; /set needs its question mark, and /json
    // stands alone or before one.
    const struct {
        const char* path;
        Route route;
    } cases[] = {
        {"/h", Route::page},         {"/html", Route::page},      {"/hset?i0=1", Route::page},
        {"/x", Route::xmlRpc},       {"/xml", Route::help},       {"/i", Route::integers},
        {"/i/", Route::help},        {"/r", Route::reals},        {"/s", Route::strings},
        {"/a", Route::allValues},    {"/set?", Route::setValues}, {"/set?i0=1", Route::setValues},
        {"/set", Route::help},       {"/SET?i0=1", Route::help},  {"", Route::help},
        {"/", Route::help},          {"/i\r\n", Route::help},     {"/json", Route::json},
        {"/json?i0=1", Route::json}, {"/json?", Route::json},     {"/jsonp", Route::help},
        {"/JSON", Route::help},
    };
    for (const auto& c : cases) EXPECT_EQ(xservertext::routeOf(c.path), c.route) << c.path;
}

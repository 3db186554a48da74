// The text of a request, without a socket: where it ends, its path and the
// route that the path chooses.
#include <gtest/gtest.h>

#include "../XServer.h"
#include "text/RequestReading.h"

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

TEST(XServerRequestText, theRouteIsChosenByThePathInOrder) {
    using xservertext::Route;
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
    for (const auto& c : cases) EXPECT_EQ(xservertext::routeOf(c.path), c.route) << c.path;
}

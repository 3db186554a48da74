// "/set?" requests over real sockets on 127.0.0.1: what each query stores,
// and the broadcasts of its outputs in their order.
#include <limits>

#include "XServerServerFixture.h"

TEST_F(XServerServer, setQueriesStoreAndBroadcastInTheirOrder) {
    // Longer than the 99 characters that a stored string keeps; the rest is dropped, and the
    // parameter after it is still read.
    const std::string long150(150, 'q');
    // A broadcast's pin is 3 * index + kind, with 0 for i, 1 for r and 2 for s, so r3 leaves on
    // 10. Numbers are read up to the first character that doesn't fit, and no digits give 0.
    // Integers wrap to 32 bits: 4294967297 is 2^32 + 1 and becomes 1. Names need a lower-case kind
    // and a single-digit index, so i12 and I3 set nothing.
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
        // One server runs through the whole table, so the broadcasts of the previous query must go
        // before the next is compared.
        recorder.clear();
        EXPECT_EQ(get("/set?" + c.query), "values set") << c.query;
        EXPECT_EQ(valueBroadcasts(), c.broadcasts) << c.query;
    }
    // The server thread is still running, so its values are read under the lock. They are what the
    // last query to touch each one left: "i3=" set int 3 back to 0.
    std::lock_guard<JCriticalSection> hold(server->valueLock);
    EXPECT_EQ(server->outputInts[3], 0);
    EXPECT_EQ(server->outputInts[1], 1661992959);
    EXPECT_EQ(server->outputReals[3], 2.5);
    EXPECT_EQ(server->outputStrings[3], "hello");
    EXPECT_EQ(server->outputStrings[1], std::string(99, 'q').c_str());
}

TEST_F(XServerServer, eachSetterStoresOneParameterAndBroadcastsThePinOfItsKind) {
    start();
    // The text setter is given "3=hello&i1=5" and takes "hello" alone: i1
    // is the next parameter's, set once.
    EXPECT_EQ(get("/set?i3=42&r3=2.5&s3=hello&i1=5&ix=1&r12=1&s"), "values set");
    // ix, r12 and the bare s set nothing and don't disturb the parameters before them.
    EXPECT_EQ(valueBroadcasts(), (Broadcasts{{9, 42}, {10, 2.5}, {11, std::string("hello")}, {3, 5}}));
    std::lock_guard<JCriticalSection> hold(server->valueLock);
    EXPECT_EQ(server->outputStrings[3], "hello");
}

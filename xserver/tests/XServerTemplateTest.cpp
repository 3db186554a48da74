// The HTML template: compiling, expanding, its traces and its limits.
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../XServer.h"
#include "pictel/JDebugCapture.h"
#include "tarnel/JPatch.h"

namespace {

using Lines = std::vector<std::string>;

// One place of the buffer is kept for the terminating null, so a page of exactly this length is
// still shown whole.
constexpr size_t pageLimit = XServer::templateSize - 1;
constexpr size_t valueTextLimit = XServer::variableTextSize - 1;

// A module with known output values that a template can show.
class XServerTemplate : public ::testing::Test {
protected:
    XServerTemplate() {
        module.outputInts[0] = 3;
        module.outputInts[1] = 11;
        module.outputInts[2] = -7;
        module.outputInts[3] = 42;
        // The row "<$x5>" uses the digit 5 with an unknown letter, so this 55 must not turn up on
        // its page.
        module.outputInts[5] = 55;
        // This value is there to be missed: "$i12" reads one digit only, so it shows output 1 and
        // then the text "2", giving "112" and not "99".
        module.outputInts[12] = 99;
        module.outputReals[0] = 2.5;
        module.outputReals[1] = -0.5;
        module.outputStrings[2] = "ok";
    }

    // The template arrives on input 1, which compiles and expands it.
    void receive(const std::string& text) { JPatch::send(module, 1, text); }

    static std::string repeated(const std::string& piece, int times) {
        std::string text;
        for (int n = 0; n < times; ++n) text += piece;
        return text;
    }

    XServer module;
};

}  // namespace

TEST_F(XServerTemplate, referencesShowTheOutputValuesAndEverythingElseIsText) {
    struct Case {
        const char* text;
        const char* compiled;
        const char* page;
    };
    // The compiled form is a printf-style format, so a plain "%" is doubled and each reference
    // becomes "%s", whatever its kind. A missing digit means index 0, as in "$ia". An unknown
    // letter is consumed with its digit and shows nothing: in "$$i1" the second "$" is taken as
    // that letter, which leaves "i1" as text. A backslash is dropped and does not protect another
    // backslash, so two of them before "$i3" still give "$i3".
    const Case cases[] = {
        {"A=$i3, B=$r0, C=$s2.", "A=%s, B=%s, C=%s.", "A=42, B=2.500000, C=ok."},
        {"$I3=$i3 $R1 $S2", "%s=%s %s %s", "42=42 -0.500000 ok"},
        {"$i2", "%s", "-7"},
        {"$ia", "%sa", "3a"},
        {"\\$i3", "$i3", "$i3"},
        {"a\\bc\\", "abc", "abc"},
        {"\\\\$i3", "$i3", "$i3"},
        {"<$x5>", "<%s>", "<>"},
        {"$$i1", "%si1", "i1"},
        {"end$", "end%s", "end"},
        {"width=100%", "width=100%%", "width=100%"},
        {"%s %d %%", "%%s %%d %%%%", "%s %d %%"},
        {"", "", ""},
        {"$i -5", "%s -5", "3 -5"},
        {"$i12", "%s2", "112"},
        {"$s", "%s", ""},
    };
    JDebugCapture unknownReferences;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The same module takes each row in turn, so a row also shows that nothing of the previous
        // template remains; the empty row must clear the page.
        receive(c.text);
        EXPECT_STREQ(module.templateFormat, c.compiled);
        EXPECT_STREQ(module.htmlPage, c.page);
    }
}

TEST_F(XServerTemplate, thePageShowsTheOutputValuesOfTheMomentItIsExpanded) {
    receive("[$i0|$s0]");
    EXPECT_STREQ(module.htmlPage, "[3|]");
    // Input 2 carries integer 0 and input 22 string 0; with pass-through on, both values reach the
    // outputs that the template reads.
    JPatch::send(module, 2, 8);
    JPatch::send(module, 22, std::string("new"));
    module.expandTemplate();
    EXPECT_STREQ(module.htmlPage, "[8|new]");

    // Input values are never shown: without pass-through the outputs stay.
    module.synchOutputsWithInputs = false;
    // The 9 stops at the input, so output 0 still holds the 8 sent before.
    JPatch::send(module, 2, 9);
    module.expandTemplate();
    EXPECT_STREQ(module.htmlPage, "[8|new]");
}

TEST_F(XServerTemplate, aPageIsCutAt1999Characters) {
    const std::string longest(pageLimit, 'a');
    receive(longest);
    EXPECT_EQ(std::string(module.htmlPage), longest);
    receive(longest + "bcd");
    EXPECT_EQ(std::string(module.htmlPage), longest);

    // A page longer than its template is cut the same way.
    module.outputStrings[0] = std::string(40, 'v').c_str();
    // The template has only 300 characters, but its 100 references of 40 characters each would
    // make a page of 4000.
    receive(repeated("$s0", 100));
    EXPECT_EQ(std::string(module.htmlPage), std::string(pageLimit, 'v'));
    module.outputStrings[0] = "0123456789";
    // Here the limit on references acts before the one on length: 300 references would give 3000
    // characters, but only the first 100 show their ten.
    receive(repeated("$s0", 300));
    EXPECT_EQ(std::string(module.htmlPage), repeated("0123456789", 100));

    // A "%" that no longer fits is left out whole, never as half of its escape.
    receive(std::string(pageLimit - 1, 'a') + "%b");
    // After 1998 characters one place is left, while the escaped "%" needs two. The "b" would fit,
    // yet it is not taken either, so the page stays a true beginning of the text.
    EXPECT_EQ(std::string(module.htmlPage), std::string(pageLimit - 1, 'a'));
}

TEST_F(XServerTemplate, theDemoPageKeepsItsScriptWholeWithTheLongestValuesItShows) {
    std::ifstream file(SOURCE_DIR "/examples/page.html");
    std::ostringstream page;
    page << file.rdbuf();
    // INT_MIN has the longest decimal form of a 32-bit int, 11 characters with its sign; the real
    // and the string below are both longer than a value text may be.
    module.outputInts[0] = module.outputInts[1] = INT_MIN;
    module.outputReals[0] = -1e300;
    const std::string longText(100, 'x');
    module.outputStrings[0] = longText.c_str();
    receive(page.str());
    const std::string shown = module.htmlPage;
    EXPECT_NE(shown.find(std::string(valueTextLimit, 'x')), std::string::npos);
    const std::string end = "</script>\n</body>\n</html>\n";
    // Must stop the test here: with a shorter page the subtraction below would wrap round and
    // substr would throw.
    ASSERT_GE(shown.size(), end.size());
    EXPECT_EQ(shown.substr(shown.size() - end.size()), end);
}

TEST_F(XServerTemplate, referencesPastTheHundredthShowNothing) {
    receive(repeated("$i0,", 101));
    // The 101st reference shows nothing, but the comma after it is ordinary text and stays.
    EXPECT_EQ(std::string(module.htmlPage), repeated("3,", 100) + ",");
    EXPECT_EQ(module.variableKind[99], 1);
}

TEST_F(XServerTemplate, aValueTextIsCutAt49Characters) {
    std::string longText;
    for (int n = 0; n < 20; ++n) longText += "0123456789";
    module.outputStrings[4] = longText.c_str();
    module.outputReals[4] = 1e300;
    receive("<$s4>");
    EXPECT_EQ(std::string(module.htmlPage), "<" + longText.substr(0, valueTextLimit) + ">");
    receive("$r4");
    ASSERT_EQ(std::strlen(module.htmlPage), valueTextLimit);
    // Only the leading digits are compared, because 1e300 has no exact double and its later digits
    // are not zeros.
    EXPECT_EQ(std::string(module.htmlPage, 6), "100000");
}

TEST_F(XServerTemplate, aTemplateWithDebugOnTracesItselfItsCompiledFormAndThePage) {
    JDebugCapture log;
    module.debug = true;
    receive("A$i0$q");
    // The unknown reference is logged while the template is being compiled, so its lines come
    // before the compiled form.
    EXPECT_EQ(log.lines(), (Lines{"templateText is:", "A$i0$q", "Unknown variable referenced in template:",
                                  "q", "A%s%s", "ServerOutput:", "A3"}));
}

TEST_F(XServerTemplate, onlyAnUnknownReferenceIsTracedWithDebugOff) {
    JDebugCapture log;
    receive("ok $i0 $x5 end$");
    // The trace holds the template from just after the "$", not only the reference; a "$" at the
    // very end therefore logs an empty line.
    EXPECT_EQ(log.lines(), (Lines{"Unknown variable referenced in template:", "x5 end$",
                                  "Unknown variable referenced in template:", ""}));
    EXPECT_STREQ(module.htmlPage, "ok 3  end");
}

TEST_F(XServerTemplate, anUnknownReferenceLogsAtMostSixtyCharactersOfTheTemplateAfterIt) {
    JDebugCapture log;
    const std::string rest = "(function() { return 1; })" + std::string(3000, 'x');
    // The second "$" lies more than 3000 characters in, past what a page can hold, and must still
    // be traced.
    receive("$" + rest + "$" + rest);
    const std::string shown = rest.substr(0, 60);
    EXPECT_EQ(log.lines(), (Lines{"Unknown variable referenced in template:", shown,
                                  "Unknown variable referenced in template:", shown}));
}

TEST_F(XServerTemplate, parseVariableReadsTheKindLetterAndOneDigitAndLogsAnUnknownLetter) {
    JDebugCapture log;
    const struct {
        const char* text;
        int kind;
        int index;
    } cases[] = {
        {"i3", 1, 3}, {"R12", 2, 1}, {"s", 3, 0}, {"S x", 3, 0}, {"q5 rest", 0, 0}, {"", 0, 0},
    };
    for (const auto& c : cases) {
        // Neither -1 is a valid result, so a parse that left one of them unset would fail, even
        // for an unknown letter, which must give 0 for both.
        int kind = -1;
        int index = -1;
        module.parseVariable(&kind, &index, c.text);
        EXPECT_EQ(kind, c.kind) << c.text;
        EXPECT_EQ(index, c.index) << c.text;
    }
    EXPECT_EQ(log.lines(), (Lines{"Unknown variable referenced in template:", "q5 rest",
                                  "Unknown variable referenced in template:", ""}));
}

TEST_F(XServerTemplate, templatesValuesAndPagesMayBeUsedFromTwoThreadsAtOnce) {
    // The server thread expands and copies the page while the patch sends
    // templates and values; every copy is one whole page.
    const std::string pages[] = {"[$i0]", "<$s0>"};
    std::atomic<bool> done{false};
    std::thread server([&] {
        while (!done) {
            module.expandTemplate();
            std::string page;
            {
                // The lock covers only the copy; the check below works on the thread's own string,
                // so the sending thread is not held up by it.
                std::lock_guard<JCriticalSection> hold(module.valueLock);
                page = module.htmlPage;
            }
            // An empty page is allowed because this thread may expand before the first template
            // has arrived. Mixed brackets would mean a page made of two templates.
            const bool whole = page.empty() || (page.front() == '[' && page.back() == ']') ||
                               (page.front() == '<' && page.back() == '>');
            EXPECT_TRUE(whole) << page;
            readOutput(module, 0);
        }
    });
    for (int n = 0; n < 300; ++n) {
        receive(pages[n % 2]);
        JPatch::send(module, 2, n);
        JPatch::send(module, 22, std::string(n % 7, 's'));
    }
    // Must come before the join, since the server thread loops until it sees this flag.
    done = true;
    server.join();
}

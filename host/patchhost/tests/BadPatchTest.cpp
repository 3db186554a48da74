// A bad patch is refused with its file, line and reason, and nothing starts.
#include <gtest/gtest.h>

#include <cctype>

#include "TestSupport.h"
#include "testing/TempFolder.h"

using namespace std::chrono_literals;

namespace {

// Lines 1 to 5: a source and a Print that would show "p.int 1" at start.
const char* const goodStart =
    "load xserver\n"
    "module on Integer\n"
    "  value 1\n"
    "module p Print\n"
    "link on.out p.int\n";

struct BadPatch {
    // Also becomes the test's name once spaces and punctuation are dropped, so two cases may not
    // differ in those alone.
    const char* what;
    const char* lines;    // from line 6 on
    const char* message;  // after "FILE:"
};

// ctest lists a case by what it is, not by its bytes.
void PrintTo(const BadPatch& bad, std::ostream* out) { *out << bad.what; }

const BadPatch badPatches[] = {
    {"an unknown statement", "modul x Print\n", "6: unknown statement 'modul'"},
    {"an unknown class", "module x Nothing\n", "6: unknown class 'Nothing'"},
    {"an unknown module", "link on.out q.int\n", "6: no module named 'q'"},
    {"an unknown output", "link on.value p.int\n", "6: module 'on' has no output 'value'"},
    {"an unknown input", "link on.out p.bool\n",
     "6: module 'p' has no input 'bool'; its inputs are int, real, string"},
    {"a module without outputs", "link p.out on.out\n",
     "6: module 'p' has no output 'out'; it has no outputs"},
    {"an unknown plug-in", "load no-such-plugin\n",
     "6: cannot load plug-in 'no-such-plugin': no no-such-plugin.so in "},
    {"a mistyped output", "load JTextTapObj\nmodule f JTextTapObj\nlink f.txt p.string\n",
     "8: module 'f' has no output 'txt' (did you mean 'text'?)"},
    {"a link written backwards", "link p.string on.out\n",
     "6: module 'p' has no output 'string' ('string' is an input of 'p')"},
    {"a mistyped class", "module srv XServr\n", "6: unknown class 'XServr' (did you mean 'XServer'?)"},
    {"a class named as its plug-in, which is loaded", "module srv xserver\n",
     "6: unknown class 'xserver' (did you mean 'XServer'?)"},
    {"a class of a plug-in not loaded", "module f JTextTapObj\n",
     "6: unknown class 'JTextTapObj': JTextTapObj is in the plug-in JTextTapObj: add `load JTextTapObj`"},
    {"pins of different kinds", "link on.out p.string\n",
     "6: cannot link integer output to string input (on.out -> p.string)"},
    {"a second link into an input that takes one",
     "module srv XServer\nlink on.out srv.readInput\nlink on.out srv.0\n",
     "8: input srv.readInput takes no more links"},
    {"an unterminated text", "module t Text\n  value \"open\n", "7: unterminated text"},
    {"a key that could not be saved back", "module t Text\n  val\x01ue \"x\"\n",
     "7: a key must be one word without spaces, quotes or control bytes"},
    {"a text for an integer setting", "module srv XServer\n  port \"8080\"\n",
     "7: 'port' of XServer takes an integer, not a text"},
    {"a bare word for a setting that takes no label", "module t Text\n  value one\n",
     "7: bad value 'one' (a number, or a text in double quotes)"},
    {"a bare word for a key the class does not have", "module srv XServer\n  prot on\n",
     "7: bad value 'on' (a number, or a text in double quotes)"},
    {"an entry outside a module", "  port 80\n", "6: an indented entry outside a module"},
    {"an entry that is not KEY VALUE", "module t Text\n  value\n", "7: expected KEY VALUE"},
    {"a module name taken twice", "module on Print\n", "6: a module named 'on' exists already"},
    {"a bad canvas size", "module x Print 0 0 -5 10\n", "6: bad width '-5'"},
    {"a link without a pin", "link on p.int\n", "6: expected MODULE.PIN, not 'on'"},
    {"a place beyond the canvas", "module x Print 1e308 20 80 40\n",
     "6: bad x '1e308' (a number from -1000000"},
    {"a size beyond the canvas", "module x Print 0 0 80 1000001\n", "6: bad height '1000001'"},
    {"lines that end in CR alone", "module q Print\r  # a note\r",
     "6: the lines end in CR alone; a patch file's lines end in LF or CR LF"},
    {"control bytes in the offending text", "modul\x1b[2J\x07 x Print\n",
     "6: unknown statement 'modul\\x1b[2J\\x07'"},
};

// The suite made from this fixture is registered with the prefix BadPatches/, so the plain TEST of
// the same name further down, which does not use the fixture, does not clash with it.
class ABadPatch : public testing::TestWithParam<BadPatch> {};

// The good start alone would print "p.int 1", so an empty output shows that the lines before the
// fault were not run either. The exit code and the message are checked apart, since a host could
// print the reason and still end with 0.
TEST_P(ABadPatch, isRefusedWithFileLineAndReason) {
    const BadPatch& bad = GetParam();
    TempFolder folder;
    std::string patch = folder.write("bad.patch", std::string(goodStart) + bad.lines);
    auto host = startPatchHost({"run", patch});
    // The wait comes before the checks on the output: while the host still runs, an empty output
    // proves nothing.
    auto status = host->waitForExit(patienceTimeout);
    EXPECT_EQ(exitCode(status), 1) << bad.what;
    EXPECT_NE(host->errors().find(patch + ":" + bad.message), std::string::npos) << host->errors();
    EXPECT_EQ(host->output(), "") << "the patch started";
}

// googletest takes only letters, digits and underscores in a parameterised name, so the text of
// `what` is joined in capitalised words: "an unknown plug-in" becomes AnUnknownPlugIn.
INSTANTIATE_TEST_SUITE_P(BadPatches, ABadPatch, testing::ValuesIn(badPatches),
                         [](const testing::TestParamInfo<BadPatch>& info) {
                             std::string name;
                             bool wordStart = true;
                             for (const char* c = info.param.what; *c; ++c) {
                                 // std::isalnum and std::toupper are undefined for a negative
                                 // value, which a plain char may hold.
                                 unsigned char letter = static_cast<unsigned char>(*c);
                                 if (std::isalnum(letter)) name += wordStart ? std::toupper(letter) : letter;
                                 // Any dropped character starts a new word, so the letter after a
                                 // hyphen is capitalised as the one after a space is.
                                 wordStart = !std::isalnum(letter);
                             }
                             return name;
                         });

// No line was read, so the reason follows the path directly, without a line number. The match ends
// at "No such file", the start of the system's own text for the error.
TEST(ABadPatch, thatIsMissingIsNamedWithTheReason) {
    TempFolder folder;
    auto host = startPatchHost({"run", folder.path("absent.patch")});
    EXPECT_EQ(exitCode(host->waitForExit(patienceTimeout)), 1);
    EXPECT_NE(host->errors().find(folder.path("absent.patch") + ": cannot read the patch: No such file"),
              std::string::npos)
        << host->errors();
}

}  // namespace

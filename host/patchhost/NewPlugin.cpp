/*
 * Writes the three starting files of a plug-in project from templates held in the program, then
 * prints the commands that build, test and run it. newPluginCommand checks the name, the class
 * name made from it and the target folder before it creates anything, and a failed check leaves
 * through refuse. The templates carry marks such as @NAME@ and @CLASS@, which filled replaces one
 * mark at a time. sdkFolderOfProgram looks for the CMake package beside the running program; such
 * a folder, given as sdkFolder, becomes a HINTS entry in the CMake file.
 */
#include "NewPlugin.h"

#include <cctype>
#include <filesystem>
#include <system_error>

#include "ApiClassNames.h"
#include "fundor/JLineQueue.h"
#include "fundor/JObject.h"
#include "patch/TextFile.h"

namespace {

// Of @HINTS@ and @PREFIX_HINT@ one is filled and the other left empty, depending on whether an SDK
// folder is known. Both marks occur in this template alone.
const char* const cmakeTemplate =
    R"(# The @NAME@ plug-in: @NAME@.so, which a patch loads with `load @NAME@` once
# patchhost runs with --plugins pointing at the build folder.
#   cmake -S . -B build@PREFIX_HINT@
#   cmake --build build && ctest --test-dir build
cmake_minimum_required(VERSION 3.20)
project(@NAME@ CXX)
find_package(patchhost REQUIRED@HINTS@)
enable_testing()
add_host_plugin(@NAME@ @CLASS@.cpp)
add_host_plugin_test(@NAME@_test @CLASS@Test.cpp PLUGIN @NAME@)
)";

// The raw string ends at the first closing parenthesis that a double quote follows directly, so
// the template text must not contain that pair. The same holds for the other two templates.
const char* const moduleTemplate =
    R"(// @CLASS@: an integer on its input "in", times the setting "factor", goes out
// on its output "out". Pins and settings are declared once, in the
// constructor; the host's property sheet, the saved patch and the pin
// operations follow from them. See "Adding a plug-in" in patchhost's README.
#include "patchhost/plugin.h"

namespace {

class @CLASS@ : public JAddObj {
public:
    @CLASS@() {
        declarePins({{"in", JIntegerData::id}}, {{"out", JIntegerData::id}});
        declareSettings({JSetting::integer("factor", &@CLASS@::factor, 2, -1000, 1000)});
        width = 80;
        height = 40;
    }
    const char* className() const override { return "@CLASS@"; }
    JObject* clone() const override { return new @CLASS@(*this); }

    // A value arrives on "in": fetch it, then send the result on.
    void engine(int, JLinkObj& link) override {
        result_ = factor * link.fetch<int>();
        broadcast(0);
    }
    // A receiver fetches the value of "out" through its own wrapper.
    void access(int, JLinkObj&, const JDataType& data) override { handOut(data, result_); }
    // The face, inside the frame that the host draws.
    void draw(JGraphics g, int left, int top, int faceWidth, int faceHeight) override {
        drawText(g, "@CLASS@", JRect(left, top, faceWidth, faceHeight));
    }

    int factor = 2;

private:
    int result_ = 0;
};

}  // namespace

REGISTER_MODULE(@CLASS@);
)";

// The numbers here depend on moduleTemplate: the default factor 2 turns 21 into 42, factor 3 turns
// 5 into 15, and 2000 lies outside the declared range of -1000 to 1000. A change to the default or
// the range there needs the same change here.
const char* const testTemplate =
    R"(// @CLASS@ without the host program: a patch of one module, a value into its
// input, and what it broadcast. ctest runs it.
#include <cstdio>

#include "patchhost/testing.h"

namespace {

int failures = 0;

void check(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "failed: %s\n", what);
    ++failures;
}

}  // namespace

int main() {
    JPatch patch;
    std::string error;
    JModuleObj* module = patch.add("m", "@CLASS@", error);
    if (!module) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    JRecorder recorder(*module);
    JPatch::send(*module, 0, JValue(21));
    check(readOutput(*module, 0) == JValue(42), "21 on \"in\" gives 42 on \"out\"");
    check(recorder.outputs() == std::vector<int>{0}, "one broadcast on \"out\"");
    // Settings by name, as a patch file writes them; the sheet's range holds.
    check(setSettings(*module, {{"factor", "3"}}, error), "factor 3 is taken");
    JPatch::send(*module, 0, JValue(5));
    check(readOutput(*module, 0) == JValue(15), "5 at factor 3 gives 15");
    check(!setSettings(*module, {{"factor", "2000"}}, error), "factor 2000 is refused");
    return failures == 0 ? 0 : 1;
}
)";

std::string filled(std::string text, const std::string& mark, const std::string& value) {
    // The search goes on behind the inserted value, so a value that contains the mark itself is
    // not replaced again and cannot keep the loop running.
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size()))
        text.replace(at, mark.size(), value);
    return text;
}

// A name that is a C++ identifier, so that it can name the class and the
// targets as it is.
bool isIdentifier(const std::string& name) {
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) return false;
    // The characters are taken as unsigned char because isalnum and isdigit are undefined for
    // negative values, which a plain char can hold for bytes above 127.
    for (unsigned char c : name)
        if (!std::isalnum(c) && c != '_') return false;
    return true;
}

// A class name that the host holds already: one of the plug-in API, or a
// module class of the host's own (Print), which a patch would take in
// place of the plug-in's.
bool isHostClassName(const std::string& className) {
    for (const char* name : apiClassNames)
        if (className == name) return true;
    return JObject::isRegistered(className);
}

// Returns the exit status of the command, so that a caller can report and leave in one return
// statement.
int refuse(const std::string& reason) {
    JLineQueue::standardError().writeLine("new-plugin: " + reason);
    return 1;
}

}  // namespace

std::string sdkFolderOfProgram() {
    std::error_code failure;
    // /proc/self/exe is Linux's link to the running program, so the working folder and the way the
    // program was called do not matter. From /usr/lib/patchhost/patchhost, two steps up give
    // /usr/lib, and the package is looked for in /usr/lib/cmake/patchhost.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", failure);
    const std::filesystem::path package = program.parent_path().parent_path() / "cmake" / "patchhost";
    return std::filesystem::exists(package / "patchhostConfig.cmake", failure) ? package.string()
                                                                               : std::string();
}

int newPluginCommand(const std::string& name, const std::string& folder, const std::string& sdkFolder) {
    if (!isIdentifier(name))
        return refuse("'" + name + "' is not a name for a plug-in: letters, digits and _, not first a digit");
    // Only the class and the source files get the capital: "gain" gives the class Gain in Gain.cpp
    // and GainTest.cpp, while the CMake target and the .so that a patch loads stay "gain". The
    // check against the host's classes therefore has to use the changed name.
    std::string className = name;
    className[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(className[0])));
    if (isHostClassName(className))
        return refuse("the class '" + className +
                      "' is the host's own; a plug-in's class needs a name of its own");
    const std::filesystem::path where = folder.empty() ? name : folder;
    std::error_code failure;
    // is_empty gives false on an error too, so a folder that cannot be listed is refused here as
    // well.
    if (std::filesystem::exists(where, failure) && !std::filesystem::is_empty(where, failure))
        return refuse(where.string() + " is not empty; a new plug-in needs a folder of its own");
    // create_directories also returns false when the folder exists already, which is fine for an
    // empty one; only a set error code means that it failed.
    if (!std::filesystem::create_directories(where, failure) && failure)
        return refuse(where.string() + ": " + failure.message());

    // The path is put in quotes so that CMake takes a folder with spaces as one argument.
    const std::string hints = sdkFolder.empty() ? "" : " HINTS \"" + sdkFolder + "\"";
    const std::string prefixHint = sdkFolder.empty() ? " -DCMAKE_PREFIX_PATH=PREFIX" : "";
    const struct {
        std::string file;
        std::string text;
    } files[] = {
        {"CMakeLists.txt", filled(filled(cmakeTemplate, "@HINTS@", hints), "@PREFIX_HINT@", prefixHint)},
        {className + ".cpp", moduleTemplate},
        {className + "Test.cpp", testTemplate},
    };
    // @NAME@ and @CLASS@ are filled here for all three files. Neither value can bring in a new
    // mark, since an identifier holds no @. When a write fails, the files written before it stay
    // in the folder.
    for (const auto& file : files) {
        std::string error;
        const std::string text = filled(filled(file.text, "@NAME@", name), "@CLASS@", className);
        if (!writeTextFile((where / file.file).string(), text, error)) return refuse(error);
    }
    JLineQueue::standardOutput().writeLine("wrote " + (where / "CMakeLists.txt").string() + ", " + className +
                                           ".cpp and " + className + "Test.cpp; build and test it with");
    // Without an SDK folder the printed command ends in -DCMAKE_PREFIX_PATH=PREFIX, where the
    // reader puts the install prefix in place of PREFIX.
    JLineQueue::standardOutput().writeLine("  cmake -S " + where.string() + " -B " +
                                           (where / "build").string() + prefixHint);
    JLineQueue::standardOutput().writeLine("  cmake --build " + (where / "build").string() +
                                           " && ctest --test-dir " + (where / "build").string());
    JLineQueue::standardOutput().writeLine("and run it: a patch with `load " + name + "` and `module m " +
                                           className + "`, with --plugins " + (where / "build").string());
    return 0;
}

// Plug-ins built for another host are refused at load, with what differs.
#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "TestSupport.h"
#include "fundor/JPluginLoad.h"
#include "testing/TempFolder.h"

namespace {

// Shared by the tests that refuse whole plug-ins. differs is the complete error: loadPluginAsHost
// must return it exactly, while the runs of patchhost look for it inside their longer output.
const struct {
    const char* plugin;
    const char* library;
    std::string differs;
} otherBuilds[] = {
    {OTHER_ABI_PLUGIN, "otherabi.so",
     "otherabi.so was built with -D_GLIBCXX_USE_CXX11_ABI=0: remove the flag"},
    {OTHER_SDK_PLUGIN, "othersdk.so",
     "othersdk.so was built for version 2 of the SDK; this host is version 1: rebuild it against this host's "
     "SDK"},
    {OLDER_SDK_PLUGIN, "oldersdk.so",
     "oldersdk.so was built for version 0 of the SDK; this host is version 1: rebuild it against this host's "
     "SDK"},
};

// Each plug-in gets a patch of its own, so that each refused load must by itself end save with
// status 1.
TEST(PluginStamps, aPatchThatLoadsAPluginOfAnotherBuildDoesNotStartAndSaysWhatDiffers) {
    TempFolder folder;
    for (const auto& c : otherBuilds) {
        std::string patch =
            folder.write("p.patch", std::string("load ") + c.plugin + "\nmodule o OtherBuild\n");
        auto host = startPatchHost({"save", patch, "-o", folder.path("out")});
        EXPECT_EQ(exitCode(host->waitForExit(patienceTimeout)), 1) << c.plugin;
        EXPECT_NE(host->errors().find(patch + ":1: cannot load plug-in '" + c.plugin + "': " + c.differs),
                  std::string::npos)
            << host->errors();
    }
}

// The refused libraries lie beside one that matches. Doubler must still be listed, but the status
// is 1, and the class OtherBuild must not appear, since a refused library contributes no classes.
TEST(PluginStamps, classesListsThePluginsThatMatchAndNamesTheOthers) {
    TempFolder folder;
    for (const auto& c : otherBuilds) std::filesystem::copy_file(c.plugin, folder.path(c.library));
    std::filesystem::copy_file(PLUGIN_DIR "/doubler.so", folder.path("doubler.so"));
    auto host = startPatchHost({"classes", "--plugins", folder.root()});
    EXPECT_EQ(exitCode(host->waitForExit(patienceTimeout)), 1);
    EXPECT_NE(host->output().find("Doubler: 1 inputs, 1 outputs"), std::string::npos) << host->output();
    EXPECT_EQ(host->output().find("OtherBuild"), std::string::npos) << host->output();
    for (const auto& c : otherBuilds)
        EXPECT_NE(host->errors().find(c.differs), std::string::npos) << host->errors();
}

// The library's bytes with the size that its stamp section's header states
// set to size: the section header named "patchhost_stamp" in the table of
// section names.
std::string withStampSectionSize(const std::string& library, uint64_t size) {
    std::ifstream file(library, std::ios::binary);
    std::ostringstream read;
    read << file.rdbuf();
    std::string bytes = read.str();
    // Headers are copied out and back with memcpy because a string's bytes need not be aligned for
    // these structs. The library must be a 64-bit ELF file.
    Elf64_Ehdr header;
    std::memcpy(&header, bytes.data(), sizeof header);
    // Gives the address of header n inside bytes, so that a copy to it edits the result: at 64
    // bytes each, header 3 lies 192 bytes past e_shoff.
    auto sectionAt = [&](unsigned n) { return bytes.data() + header.e_shoff + n * sizeof(Elf64_Shdr); };
    Elf64_Shdr names;
    std::memcpy(&names, sectionAt(header.e_shstrndx), sizeof names);
    for (unsigned n = 0; n < header.e_shnum; ++n) {
        Elf64_Shdr section;
        std::memcpy(&section, sectionAt(n), sizeof section);
        // sh_name is an offset into the section of names, not a pointer.
        if (std::strcmp(bytes.data() + names.sh_offset + section.sh_name, "patchhost_stamp") != 0) continue;
        // Only the stated size changes; the file keeps its length, which is what makes the section
        // run past its end.
        section.sh_size = size;
        std::memcpy(sectionAt(n), &section, sizeof section);
        return bytes;
    }
    // Marks the test as failed but goes on, with the bytes unchanged.
    ADD_FAILURE() << library << " has no stamp section";
    return bytes;
}

// A stamp section larger than its file once aborted `classes` or had the
// host allocate what the section claimed, before any code of it ran.
TEST(PluginStamps, aLibraryWhoseStampSectionRunsPastItsFileIsRefusedByNameAndTheOthersLoad) {
    TempFolder folder;
    // No allocation can give 2^62 bytes, while one of 1.5 GB may well succeed, so a host that
    // believed the header could go wrong in two different ways.
    const struct {
        const char* library;
        uint64_t size;
    } damaged[] = {{"huge.so", uint64_t(1) << 62}, {"large.so", 1500000000}};
    for (const auto& d : damaged) folder.write(d.library, withStampSectionSize(SMOOTHER_PLUGIN, d.size));
    std::filesystem::copy_file(PLUGIN_DIR "/doubler.so", folder.path("doubler.so"));
    auto host = startPatchHost({"classes", "--plugins", folder.root()});
    EXPECT_EQ(exitCode(host->waitForExit(patienceTimeout)), 1) << host->errors();
    EXPECT_NE(host->output().find("Doubler: 1 inputs, 1 outputs"), std::string::npos) << host->output();
    EXPECT_EQ(host->output().find("Smoother"), std::string::npos) << host->output();
    for (const auto& d : damaged)
        EXPECT_NE(host->errors().find(std::string(d.library) + ": its stamp section of " +
                                      std::to_string(d.size) + " bytes at "),
                  std::string::npos)
            << host->errors();
    // The refusal must be an ordinary error, with no crash report beside it.
    EXPECT_EQ(host->errors().find("crashed"), std::string::npos) << host->errors();
}

// Calls loadPluginAsHost directly instead of starting patchhost, and expects the same text to the
// letter.
TEST(PluginStamps, aTestThatLoadsAPluginAsTheHostDoesIsRefusedItsLibraryTheSameWay) {
    for (const auto& c : otherBuilds) {
        const JPluginLoad load = loadPluginAsHost(c.plugin);
        EXPECT_FALSE(load.loaded) << c.plugin;
        EXPECT_EQ(load.error, c.differs);
    }
}

}  // namespace

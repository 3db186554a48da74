// What a plug-in's stamp says when it differs from this host's build.
#include <gtest/gtest.h>

#include "fundor/PluginStampReader.h"

namespace {

// Starts from this build's own stamp, so that the two fields given here are the only ones that can
// differ from the host's.
JPluginStamp stampOf(int sdkMajor, int cxx11Abi) {
    JPluginStamp stamp = JPluginStamp::ofThisBuild();
    stamp.sdkMajor = sdkMajor;
    stamp.cxx11Abi = cxx11Abi;
    return stamp;
}

TEST(StampMismatch, namesTheVersionOrTheLibraryThatDiffersAndWhatToDoAndNothingForAMatch) {
    const JPluginStamp host = JPluginStamp::ofThisBuild();
    const std::string hostAbi = std::to_string(host.cxx11Abi);
    const std::string rebuild = ": rebuild it against this host's SDK";
    // The expected texts are worked out from the host's stamp, so the table holds for either ABI
    // setting: 1 - cxx11Abi turns 1 into 0 and 0 into 1, and -1 is the case of another standard
    // library. An empty list counts as a match.
    const struct {
        std::vector<JPluginStamp> stamps;
        std::string mismatch;
    } cases[] = {
        {{}, ""},
        {{host, host}, ""},
        {{host, stampOf(host.sdkMajor + 2, host.cxx11Abi)},
         "was built for version " + std::to_string(host.sdkMajor + 2) + " of the SDK; this host is version " +
             std::to_string(host.sdkMajor) + rebuild},
        {{stampOf(host.sdkMajor, 1 - host.cxx11Abi)},
         host.cxx11Abi == 1
             ? "was built with -D_GLIBCXX_USE_CXX11_ABI=0: remove the flag"
             : "was built without -D_GLIBCXX_USE_CXX11_ABI=0, which this host was built with: add the flag"},
        {{stampOf(host.sdkMajor, -1)},
         "was built with a C++ standard library other than libstdc++; this host with libstdc++ "
         "(_GLIBCXX_USE_CXX11_ABI=" +
             hostAbi + ")" + rebuild},
    };
    // The third case puts a matching stamp before the differing one, so looking at the first stamp
    // alone would not pass.
    for (const auto& c : cases) EXPECT_EQ(stampMismatch(c.stamps), c.mismatch);
}

}  // namespace

#pragma once

// What a plug-in was built for, stamped into its library by REGISTER_MODULE
// (tarnel/JModuleObj.h) in a section of its own. The host reads the stamps
// from the library's file before it loads it, so that a plug-in built for
// another SDK or another C++ library ABI is refused before any of its code
// runs: its strings and the host's would not agree on their layout.

// The SDK's major version: plug-ins built against another one are refused.
// The project's version (CMakeLists.txt) starts with it. It goes up with
// every change that moves what a plug-in's code was compiled against (a new
// virtual operation moves every module's table of virtuals): 1 brought
// JModuleObj::start().
#define PATCHHOST_SDK_MAJOR 1

// The section of a plug-in's library that holds its stamps, one a class.
#define PATCHHOST_STAMP_SECTION "patchhost_stamp"

// The C++ library ABI of this translation unit: libstdc++'s dual ABI, -1
// for another standard library.
#ifdef _GLIBCXX_USE_CXX11_ABI
#define PATCHHOST_CXX11_ABI _GLIBCXX_USE_CXX11_ABI
#else
#define PATCHHOST_CXX11_ABI (-1)
#endif

struct JPluginStamp {
    // Marks a stamp among the bytes of its section.
    static constexpr char mark[16] = "patchhost stamp";

    char tag[16];
    int sdkMajor;
    int cxx11Abi;

    // The stamp of the code being compiled, as a plug-in's library holds it.
    static constexpr JPluginStamp ofThisBuild() {
        return {{'p', 'a', 't', 'c', 'h', 'h', 'o', 's', 't', ' ', 's', 't', 'a', 'm', 'p', '\0'},
                PATCHHOST_SDK_MAJOR,
                PATCHHOST_CXX11_ABI};
    }
};

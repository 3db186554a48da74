#pragma once

#include <string>
#include <vector>

// What the command line asks for:
//   patchhost run PATCH [--bind ADDR] [--client-timeout S] [--request-timeout S]
//                       [--while-serving refuse|wait] [--log FILE] [--watch NAME]...
//                       [--console] [--plugins DIR]...
//   patchhost edit PATCH [--canvas ADDR:PORT] [--canvas-token] [--canvas-token-file FILE]
//                        [--canvas-origin ORIGIN] [the options of run]
//   patchhost draw PATCH -o FILE.svg [--plugins DIR]...
//   patchhost save PATCH -o FILE [--plugins DIR]...
//   patchhost format PATCH [-o FILE] [--plugins DIR]...
//   patchhost classes [PATCH] [--plugins DIR]...
//   patchhost new-plugin NAME [DIR]
struct PatchHostOptions {
    std::string command;
    std::string patchFile;
    std::string outputFile;
    // Where plug-ins named without a path are looked for, in order: every
    // --plugins DIR as given, then the folder beside the program.
    std::vector<std::string> pluginFolders;
    std::string bindAddress = "127.0.0.1";
    double clientTimeoutSeconds = 5.0;
    double requestTimeoutSeconds = 10.0;
    // Whether a connection that comes while a server serves is refused or waits.
    bool waitWhileServing = false;
    std::string logFile;
    std::vector<std::string> watched;
    bool console = false;
    // Where edit serves the canvas; port 0 picks a free one.
    std::string canvasAddress = "127.0.0.1";
    int canvasPort = 8090;
    // Whether the canvas asks for a token on loopback too, the file that
    // holds its token (empty: a fresh one), and the origin that a proxy
    // serves it under, as https://board.local (empty: none).
    bool canvasTokenAsked = false;
    std::string canvasTokenFile;
    std::string canvasOrigin;
    // The plug-in that new-plugin writes, and its folder (empty: NAME).
    std::string newPluginName;
    std::string newPluginFolder;
};

// Reads the arguments after the program name; false with the reason.
// defaultPluginFolder comes after the folders of --plugins.
bool parseCommandLine(const std::vector<std::string>& arguments, const std::string& defaultPluginFolder,
                      PatchHostOptions& options, std::string& error);

// The usage text printed for --help and after a usage error.
extern const char* const usageText;

#pragma once

// What a plug-in's tests include to drive a module without the host
// program (see "Testing a module" in the README):
//   JPatch patch;                      the modules and links, which it owns
//   patch.add("d", "Doubler", error)   a module of a registered class
//   patch.link(from, 0, to, 0, error)  a link, checked as a patch file's
//   JPatch::send(module, 0, JValue(21))  a value into an input
//   setSettings(module, {{"factor", "0.25"}, {"format", "hex"}}, error)
//                                      settings by name, as a patch file writes them
//   JRecorder recorder(module)         every broadcast of the module, with its value
//   readOutput(module, 0)              the value on an output now
//   JDebugCapture log                  the debug log's lines while it lives
//   loadPluginAsHost(PLUGIN_FILE)      the plug-in's library loaded as the host loads it:
//                                      its stamp, its registration and the checks of both
// A test program that add_host_plugin_test builds links the plug-in's code,
// or with LOADED loads its library (PLUGIN_FILE), and the plug-in API's
// libraries.

#include "fundor/JPluginLoad.h"
#include "patchhost/plugin.h"
#include "pictel/JDebugCapture.h"
#include "tarnel/JModuleSettings.h"
#include "tarnel/JPatch.h"
#include "tarnel/JRecorder.h"

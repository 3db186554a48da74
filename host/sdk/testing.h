#pragma once

// What a plug-in's tests include to drive a module without the host
// program (see "Testing a module" in the README):
//   JPatch patch;                      the modules and links, which it owns
//   patch.add("d", "Doubler", error)   a module of a registered class
//   patch.link(from, 0, to, 0, error)  a link, checked as a patch file's
//   JPatch::send(module, 0, JValue(21))  a value into an input
//   JRecorder recorder(module)         every broadcast of the module, with its value
//   readOutput(module, 0)              the value on an output now
//   JDebugCapture log                  the debug log's lines while it lives
// A test program links the plug-in's code (or loads its library with
// add_host_plugin_test) and the host libraries.

#include "patchhost/plugin.h"
#include "pictel/JDebugCapture.h"
#include "tarnel/JPatch.h"
#include "tarnel/JRecorder.h"

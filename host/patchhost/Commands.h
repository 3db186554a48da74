#pragma once

#include "CommandLine.h"

// The commands. Each runs on the main thread and gives the exit status:
// 0, or patchError when the patch or a file could not be read or written (a
// patch that cannot be read does not start).
constexpr int patchError = 1;
constexpr int usageError = 2;

// Runs the patch until SIGINT, SIGTERM, or quit or end of input with
// --console; then deletes every module (servers stop, their threads end).
// For edit, serves the canvas meanwhile.
int runCommand(const PatchHostOptions& options);
int drawCommand(const PatchHostOptions& options);
// Writes the patch as it was read, with what the host changed of it.
int saveCommand(const PatchHostOptions& options);
// Writes the patch in the host's own form (canonicalPatchText), to -o or
// to stdout.
int formatCommand(const PatchHostOptions& options);
// Lists every class (those of the patch's plug-ins, or of every plug-in in
// the folder) with its pins and settings.
int classesCommand(const PatchHostOptions& options);

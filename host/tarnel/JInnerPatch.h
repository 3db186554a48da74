#pragma once

class JPatch;

// A module that runs a patch of its own: an instance of a patch file used
// as a class. JPatch::find reaches its modules, which are named
// "OUTER/INNER" (the instance's name, a '/', the name in the file), so that
// they are named alike in every message, watch and request.
class JInnerPatch {
public:
    virtual ~JInnerPatch() = default;
    // The patch it runs; null while it has none (closed, or not yet read).
    // On the host's thread or under the patch lock.
    virtual JPatch* innerPatch() = 0;
};

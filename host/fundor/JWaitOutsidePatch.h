#pragma once

#include <memory>

// Lets go of the patch lock for its lifetime, and takes it back at the depth
// it had when it goes; it does nothing on a thread that does not hold the
// lock. A module holds one while it waits for a thread of its own that may
// deliver into the patch (which takes the patch lock), as the XServer waits
// for its server thread to stop: without it the two would wait for each
// other. Take it before any lock of the module's own, and let it go after.
class JWaitOutsidePatch {
public:
    JWaitOutsidePatch();
    ~JWaitOutsidePatch();
    JWaitOutsidePatch(const JWaitOutsidePatch&) = delete;
    JWaitOutsidePatch& operator=(const JWaitOutsidePatch&) = delete;

private:
    struct LetGo;
    std::unique_ptr<LetGo> letGo_;
};

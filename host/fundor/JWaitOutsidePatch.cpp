/*
 * Wraps JPatchLock::LetGo behind a pointer, so that users of the header need not include the patch
 * lock.
 */
#include "fundor/JWaitOutsidePatch.h"

#include "fundor/JPatchLock.h"

// Its construction and destruction are the whole work: the wrapped guard lets the lock go and
// takes it back.
struct JWaitOutsidePatch::LetGo {
    JPatchLock::LetGo letGo;
};

JWaitOutsidePatch::JWaitOutsidePatch() : letGo_(std::make_unique<LetGo>()) {}

// Defaulted here, where LetGo is complete: unique_ptr cannot delete an incomplete type.
JWaitOutsidePatch::~JWaitOutsidePatch() = default;

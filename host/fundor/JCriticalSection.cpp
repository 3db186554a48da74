/*
 * Takes a free or already owned lock without touching the patch lock.
 */
#include "fundor/JCriticalSection.h"

#include "fundor/JPatchLock.h"

void JCriticalSection::lock() {
    if (mutex_.try_lock()) return;
    JPatchLock::LetGo waiting;
    mutex_.lock();
}

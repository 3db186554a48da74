#pragma once

#include <mutex>

#include "fundor/JObject.h"

// A recursive lock. Copying or assigning one leaves each object with a lock
// of its own, so a copied module never shares its source's lock.
class JCriticalSection : public JObject {
public:
    JCriticalSection() = default;
    JCriticalSection(const JCriticalSection&) : JObject() {}
    JCriticalSection& operator=(const JCriticalSection&) { return *this; }

    void lock() { mutex_.lock(); }
    void unlock() { mutex_.unlock(); }

private:
    std::recursive_mutex mutex_;
};

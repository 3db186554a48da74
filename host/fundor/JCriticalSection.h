#pragma once

#include <mutex>

#include "fundor/JObject.h"

// A recursive lock. Copying or assigning one leaves each object with a lock
// of its own, so a copied module never shares its source's lock. A thread
// that must wait for it lets go of the patch lock meanwhile: the thread that
// holds this one may be waiting to deliver.
class JCriticalSection : public JObject {
public:
    JCriticalSection() = default;
    JCriticalSection(const JCriticalSection&) : JObject() {}
    JCriticalSection& operator=(const JCriticalSection&) { return *this; }
    JObject* clone() const override { return new JCriticalSection(*this); }

    void lock();
    void unlock() { mutex_.unlock(); }

private:
    std::recursive_mutex mutex_;
};

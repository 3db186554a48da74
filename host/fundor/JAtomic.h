#pragma once

#include <atomic>

// A value that a module's own thread and the host's thread share, which a
// copy of the module copies. A std::atomic cannot be copied, so a module
// that holds one needs a copy constructor written by hand for its clone();
// one that holds a JAtomic needs none. A setting may be bound to it
// (tarnel/JSetting.h), as to the plain value. Every access is atomic; a copy
// reads the source's value once.
template <typename Value>
class JAtomic {
public:
    JAtomic(Value value = Value()) : value_(value) {}
    JAtomic(const JAtomic& other) : value_(other.load()) {}
    JAtomic& operator=(const JAtomic& other) {
        store(other.load());
        return *this;
    }
    JAtomic& operator=(Value value) {
        store(value);
        return *this;
    }

    operator Value() const { return load(); }
    Value load() const { return value_.load(); }
    void store(Value value) { value_.store(value); }
    // For a whole number: adds one and gives the new value.
    Value operator++() { return ++value_; }

private:
    std::atomic<Value> value_;
};

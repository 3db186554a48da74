/*
 * Shares a socket's descriptor by shared_ptr; copy assignment only drops the one held, taking
 * nothing.
 */
#include "fundor/JReference.h"

JReference::JReference(const JSocket& socket) : descriptor_(socket.descriptor()) {}

JReference& JReference::operator=(const JReference& other) {
    if (this != &other) descriptor_.reset();
    return *this;
}

JReference::operator int() const { return descriptor_ ? JSocket::handleOf(*descriptor_) : -1; }

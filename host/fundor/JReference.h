#pragma once

#include "fundor/JSocket.h"

// A counted reference to the descriptor of a socket. As long as it lives the
// descriptor number that it gives stays valid, even after the socket closed.
// A copy of a live reference is empty; assigning from a temporary transfers it.
class JReference : public JObject {
public:
    JReference() = default;
    explicit JReference(const JSocket& socket);
    JReference(const JReference&) : JObject() {}
    JReference& operator=(const JReference&);
    JReference(JReference&&) noexcept = default;
    JReference& operator=(JReference&&) noexcept = default;

    // The descriptor number, or -1 for an empty reference.
    operator int() const;

private:
    std::shared_ptr<JSocketDescriptor> descriptor_;
};

class JSocketInputStream : public JReference {
public:
    JSocketInputStream() = default;
    explicit JSocketInputStream(const JSocket& socket) : JReference(socket) {}
};

class JSocketOutputStream : public JReference {
public:
    JSocketOutputStream() = default;
    explicit JSocketOutputStream(const JSocket& socket) : JReference(socket) {}
};

#pragma once

#include <cstddef>
#include <string>

// What a request's bytes say about the request as they arrive, chunk by
// chunk, whatever part of them the handler keeps: its first line, which
// gives the path, and its end, two line-break characters in a row.
class XServerRequestEnd {
public:
    // Looks at every byte of one received chunk.
    void take(const char* bytes, size_t count);
    // Two line breaks (CR or LF) in a row have arrived.
    bool complete() const { return complete_; }
    // The first line without its line break, or all of it that arrived.
    const std::string& firstLine() const { return firstLine_; }

private:
    // The first line keeps no more than a path can use, and some.
    static constexpr size_t firstLineLimit = 1000;

    int lineBreaksInARow_ = 0;
    bool firstLineEnded_ = false;
    bool complete_ = false;
    std::string firstLine_;
};

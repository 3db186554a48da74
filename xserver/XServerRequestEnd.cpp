/*
 * Scans received bytes one by one; members carry the state between chunks.
 */
#include "XServerRequestEnd.h"

namespace {

bool isLineBreak(char c) { return c == '\n' || c == '\r'; }

}  // namespace

void XServerRequestEnd::take(const char* bytes, size_t count) {
    for (size_t at = 0; at < count && !complete_; ++at) {
        const char c = bytes[at];
        lineBreaksInARow_ = isLineBreak(c) ? lineBreaksInARow_ + 1 : 0;
        complete_ = lineBreaksInARow_ == 2;
        if (isLineBreak(c)) firstLineEnded_ = true;
        // Past the limit bytes are dropped, yet the scan for the end continues.
        if (!firstLineEnded_ && firstLine_.size() < firstLineLimit) firstLine_ += c;
    }
}

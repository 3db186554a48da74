#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "canvasserver/MappedPages.h"

// A text built once for each state of what it shows and shared by every
// reply meanwhile (the patch's JSON: many tabs, a reload, a script asking
// again and again), so that the canvas holds one copy of it however many
// requests ask at once, and builds it again only once something changed.
// Its pages are the system's, given back when the last reply that sends
// them ends. Called holding the patch lock, which also guards it.
class SharedText {
public:
    // The text for state: the one built last when it was built for the
    // same state, otherwise what build gives, which stays until the state
    // changes. build is given the size of the text it replaces.
    std::shared_ptr<const MappedText> of(uint64_t state, const std::function<MappedText(size_t)>& build);

private:
    uint64_t state_ = 0;
    std::shared_ptr<const MappedText> text_;
};

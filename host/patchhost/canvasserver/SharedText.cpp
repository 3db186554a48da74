#include "canvasserver/SharedText.h"

std::shared_ptr<const MappedText> SharedText::of(uint64_t state,
                                                 const std::function<MappedText(size_t)>& build) {
    if (text_ && state_ == state) return text_;
    const size_t lastSize = text_ ? text_->size() : 0;
    // Let go of the old text before the new one is made: only the replies
    // still sending it hold it.
    text_.reset();
    text_ = std::make_shared<const MappedText>(build(lastSize));
    state_ = state;
    return text_;
}

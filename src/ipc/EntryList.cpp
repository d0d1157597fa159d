// The entry list the message codes fill and read.
#include "ipc/EntryList.h"

namespace velmor {

bool EntryList::Clear() {
    const bool had = !entries_.empty();
    entries_.clear();
    position_ = 0;
    return had;
}

const std::u16string *EntryList::At(std::size_t index) const {
    // A negative position cast to size_t becomes huge and is refused here as well.
    if (index >= entries_.size())
        return nullptr;
    return &entries_[index];
}

void EntryList::SetPosition(std::int32_t position) {
    if (position < 0 || entries_.empty()) {
        position_ = position < 0 ? -1 : 0;
        return;
    }
    // With three entries last is 2, so a request for 7 gives 2 and a request for 1 stays 1.
    const auto last = static_cast<std::int32_t>(entries_.size() - 1);
    position_ = position > last ? last : position;
}

} // namespace velmor

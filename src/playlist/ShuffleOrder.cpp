// The shuffle order. Insertions are placed in batches and the wrap-around morph draws from a
// sliding pool, so every operation is linear in the list length.
#include "playlist/ShuffleOrder.h"

#include "base/Random.h"

#include <algorithm>
#include <new>
#include <utility>

namespace velmor {

uint32_t ShuffleOrder::Random31() {
    return random_->Next32() >> 1;
}

void ShuffleOrder::Reset() {
    ApplyPending();
    position_ = 0;
    std::vector<int32_t>().swap(order_);
    pendingCount_ = 0;
}

bool ShuffleOrder::Valid(int32_t count) {
    ApplyPending();
    return everBuilt_ && !dirty_ && static_cast<int64_t>(order_.size()) == count;
}

const std::vector<int32_t> &ShuffleOrder::Order() {
    ApplyPending();
    return order_;
}

void ShuffleOrder::NoteInserted(int32_t newIndex) {
    if (!everBuilt_ || dirty_ || order_.empty()) {
        dirty_ = true;
        return;
    }
    if (pendingCount_ > 0 && newIndex != pendingBase_ + pendingCount_)
        ApplyPending();
    if (pendingCount_ == 0)
        pendingBase_ = newIndex;
    ++pendingCount_;
}

// Places the pending run: old indices at or above its base move up, and the new ones take
// uniformly random slots among those after the position, in random order. Inserting them one
// by one at random slots of the tail gives the same distribution.
void ShuffleOrder::ApplyPending() {
    if (pendingCount_ == 0)
        return;
    const int32_t base = pendingBase_;
    const int32_t added = pendingCount_;
    pendingCount_ = 0;
    if (dirty_)
        return;
    try {
        for (int32_t &index : order_)
            if (index >= base)
                index += added;
        const std::size_t head =
            order_.empty() ? 0 : std::min<std::size_t>(position_ + 1, order_.size());
        const std::size_t tail = order_.size() - head + added;
        std::vector<uint8_t> isNew(tail, 0);
        std::fill(isNew.end() - added, isNew.end(), 1);
        for (std::size_t k = 1; k < tail; ++k)
            std::swap(isNew[k], isNew[Random31() % (k + 1)]);
        std::vector<int32_t> fresh(added);
        for (int32_t k = 0; k < added; ++k)
            fresh[k] = base + k;
        for (std::size_t k = 1; k < fresh.size(); ++k)
            std::swap(fresh[k], fresh[Random31() % (k + 1)]);
        std::vector<int32_t> merged;
        merged.reserve(order_.size() + added);
        merged.insert(merged.end(), order_.begin(), order_.begin() + head);
        std::size_t oldAt = head;
        std::size_t freshAt = 0;
        for (uint8_t n : isNew)
            merged.push_back(n ? fresh[freshAt++] : order_[oldAt++]);
        order_ = std::move(merged);
    } catch (const std::bad_alloc &) {
        // The order no longer matches the list; the next step rebuilds it.
        dirty_ = true;
    }
}

void ShuffleOrder::NoteRemoved(int32_t index) {
    ApplyPending();
    if (!everBuilt_ || dirty_ || order_.empty()) {
        dirty_ = true;
        return;
    }
    std::size_t out = 0;
    for (std::size_t slot = 0; slot < order_.size(); ++slot) {
        const int32_t value = order_[slot];
        if (value == index) {
            if (position_ >= static_cast<int64_t>(slot) && position_ > 0)
                --position_;
            continue;
        }
        order_[out++] = value > index ? value - 1 : value;
    }
    order_.resize(out);
}

void ShuffleOrder::Remap(const std::vector<int32_t> &newIndexOf) {
    ApplyPending();
    if (!everBuilt_ || dirty_ || order_.empty()) {
        dirty_ = true;
        return;
    }
    const int32_t oldPosition = position_;
    int32_t removedAtOrBefore = 0;
    std::size_t out = 0;
    for (std::size_t slot = 0; slot < order_.size(); ++slot) {
        const int32_t value = order_[slot];
        const int32_t mapped = value >= 0 && static_cast<std::size_t>(value) < newIndexOf.size()
                                   ? newIndexOf[value]
                                   : -1;
        if (mapped < 0) {
            if (static_cast<int64_t>(slot) <= oldPosition)
                ++removedAtOrBefore;
            continue;
        }
        order_[out++] = mapped;
    }
    order_.resize(out);
    position_ = std::max(0, oldPosition - removedAtOrBefore);
}

void ShuffleOrder::Rebuild(int32_t count, int32_t current) {
    order_.resize(count);
    for (int32_t k = 0; k < count; ++k)
        order_[k] = k;
    dirty_ = false;
    std::size_t first = 0;
    if (!everBuilt_ && current >= 0 && current < count) {
        std::swap(order_[0], order_[current]);
        first = 1;
    }
    everBuilt_ = true;
    // Fisher-Yates over [first, count), as the list's randomize does.
    for (std::size_t k = first + 1; k < order_.size(); ++k) {
        const std::size_t r = first + Random31() % (k - first + 1);
        std::swap(order_[k], order_[r]);
    }
    position_ = 0;
}

// Shuffling every window [i, i + w) in turn for i = 0..count-2 fixes slot i to a uniform pick
// among the window's elements and leaves the rest to be shuffled again by the next window. So
// drawing slot i from a pool of the w candidates, then adding order[i + w], gives the same
// distribution in linear time.
void ShuffleOrder::Morph(int32_t count, int32_t morphRate) {
    int64_t w = (static_cast<int64_t>(count) * morphRate + 50) / 100;
    if (w <= 2)
        w = 2;
    const std::size_t n = order_.size();
    const std::size_t window = static_cast<std::size_t>(std::min<int64_t>(w, count));
    std::vector<int32_t> pool(order_.begin(), order_.begin() + window);
    std::size_t next = window;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t pick = pool.size() > 1 && i + 1 < n ? Random31() % pool.size() : 0;
        order_[i] = pool[pick];
        pool[pick] = pool.back();
        pool.pop_back();
        if (next < n)
            pool.push_back(order_[next++]);
    }
}

ShuffleOrder::StepResult ShuffleOrder::Step(int32_t delta, int32_t count, int32_t current,
                                            bool repeat, int32_t morphRate) {
    if (delta == SHUFFLE_RESET) {
        Reset();
        return {-1, 0};
    }
    ApplyPending();
    if (count <= 0) {
        order_.clear();
        position_ = 0;
        return {-1, 0};
    }
    if (static_cast<int64_t>(order_.size()) != count || dirty_) {
        Rebuild(count, current);
    } else {
        position_ = static_cast<int32_t>(
            std::clamp<int64_t>(static_cast<int64_t>(position_) + delta, INT32_MIN, INT32_MAX));
    }
    if (position_ >= count) {
        if (repeat) {
            position_ = 0;
            if (count > 2)
                Morph(count, morphRate);
        } else {
            position_ = count - 1;
        }
        return {order_[position_], 1};
    }
    if (position_ < 0) {
        position_ = 0;
        return {order_[0], 1};
    }
    return {order_[position_], 0};
}

} // namespace velmor

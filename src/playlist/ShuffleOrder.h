// The shuffle play order: a permutation of the entry indices walked by a position, built
// lazily, kept in step with appends and deletions, and morphed when play wraps with repeat on.
#pragma once

#include <cstdint>
#include <vector>

namespace velmor {

class RandomSource;

// Shuffle step by this delta: free the order and start over at its first slot.
inline constexpr int32_t SHUFFLE_RESET = -666;

// Not synchronised: the playlist lock guards it. The random source must outlive the order; a
// random number is its 31-bit output (the 32-bit output shifted right by one).
class ShuffleOrder {
public:
    explicit ShuffleOrder(RandomSource &random) : random_(&random) {}
    void SetRandom(RandomSource &random) { random_ = &random; }
    [[nodiscard]] RandomSource &Random() const { return *random_; }

    struct StepResult {
        int32_t current; // the entry to make current; -1 leaves it unchanged
        int32_t wrapped; // 1 when the order wrapped or was clamped, else 0
    };
    // One shuffle step by delta over `count` entries. A never-built order that is rebuilt with a
    // valid `current` keeps that entry first. morphRate is a percentage (0..255).
    [[nodiscard]] StepResult Step(int32_t delta, int32_t count, int32_t current, bool repeat,
                                  int32_t morphRate);

    // The entry newIndex was inserted (every existing index >= newIndex moved up by one). The
    // new index lands at a uniformly random slot after the position, so it still plays in this
    // pass. Consecutive notes are merged and applied together on the next read.
    void NoteInserted(int32_t newIndex);
    // The entry index was removed (every index above it moved down by one).
    void NoteRemoved(int32_t index);
    // Entries were removed or reordered at once: newIndexOf[old] is the new index, or -1 for a
    // removed entry. Slots of removed entries go; the position keeps its place.
    void Remap(const std::vector<int32_t> &newIndexOf);

    void MarkDirty() { dirty_ = true; }
    // Frees the order and moves the position to 0 (the next step rebuilds it).
    void Reset();

    // True when the order is built, clean and holds exactly count indices.
    [[nodiscard]] bool Valid(int32_t count);
    // The order as it stands (pending insertions applied), and its position.
    [[nodiscard]] const std::vector<int32_t> &Order();
    [[nodiscard]] int32_t Position() const { return position_; }
    [[nodiscard]] bool Dirty() const { return dirty_; }

private:
    [[nodiscard]] uint32_t Random31();
    void ApplyPending();
    void Rebuild(int32_t count, int32_t current);
    void Morph(int32_t count, int32_t morphRate);

    RandomSource *random_;
    std::vector<int32_t> order_;
    int32_t position_ = 0;
    bool everBuilt_ = false;
    bool dirty_ = true;
    // Insertions not yet placed: the indices pendingBase_ .. pendingBase_ + pendingCount_ - 1.
    int32_t pendingBase_ = 0;
    int32_t pendingCount_ = 0;
};

} // namespace velmor

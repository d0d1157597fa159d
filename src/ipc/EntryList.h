// The entries this player was given (by its own command line or by later starts), kept until
// the playlist model takes over this role: wide paths in arrival order and a current position.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmor {

// Longest entry path the player keeps, in UTF-16 units (the playlist's limit).
inline constexpr std::size_t kMaxEntryChars = 1039;

// UI thread only. Paths are stored as given; callers bound them (kMaxEntryChars).
class EntryList {
public:
    void Add(std::u16string_view path) { entries_.emplace_back(path); }
    // True when there were entries before.
    bool Clear();
    std::size_t Count() const { return entries_.size(); }
    // nullptr when index is out of range.
    const std::u16string *At(std::size_t index) const;
    // -1 for no current entry; any other value is clamped into the list (0 when empty).
    void SetPosition(std::int32_t position);
    std::int32_t Position() const { return position_; }

private:
    std::vector<std::u16string> entries_;
    std::int32_t position_ = 0;
};

} // namespace velmor

// Bounded copies of text into buffers that callers of the services provide.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace velmor {

// Copies as much of text as fits in capacity - 1 units and terminates it. Returns the units
// copied; nothing is written for a null buffer or a capacity of 0.
template <typename Char>
std::size_t CopyTerminated(Char *buffer, std::size_t capacity, std::basic_string_view<Char> text) {
    if (buffer == nullptr || capacity == 0)
        return 0;
    const std::size_t n = text.size() < capacity - 1 ? text.size() : capacity - 1;
    for (std::size_t i = 0; i < n; ++i)
        buffer[i] = text[i];
    buffer[n] = Char{};
    return n;
}

template <typename Char, typename String>
std::size_t CopyTerminated(Char *buffer, std::size_t capacity, const String &text) {
    return CopyTerminated(buffer, capacity, std::basic_string_view<Char>(text));
}

} // namespace velmor

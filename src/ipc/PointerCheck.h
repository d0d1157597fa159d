// The one gate through which message codes read or write memory that a sender's argument points
// to. Nothing behind a pointer argument is touched unless the gate says it is ours to touch.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>

namespace velmor {

// Answers for the message being handled now (UI thread). A sender in another process passes
// addresses of its own address space, which mean nothing here: such a sender's pointers are
// never used, whatever they happen to point at in ours.
class PointerCheck {
public:
    virtual ~PointerCheck() = default;
    // True when pointer arguments of the current message may be used at all.
    [[nodiscard]] virtual bool SenderMayPassPointers() const = 0;
    // Copies `bytes` bytes at `address` into `out` when the whole range is readable memory of
    // this process; false (and `out` untouched) otherwise. A fault during the copy is false.
    [[nodiscard]] virtual bool CopyFrom(std::uintptr_t address, void *out,
                                        std::size_t bytes) const = 0;
    // Copies `bytes` bytes from `in` to `address` when the whole range is writable memory of
    // this process; false otherwise.
    [[nodiscard]] virtual bool CopyTo(std::uintptr_t address, const void *in,
                                      std::size_t bytes) const = 0;
};

// Addresses below this are never pointers (the first 64 KiB are never mapped on Windows);
// several codes take such values as characters or small integers.
inline constexpr std::uintptr_t kLowestPointer = 0x10000;

// A trivially copyable record (an array of 32-bit fields) read through the gate: nullopt when
// the sender may not pass pointers, the address is below kLowestPointer or not readable.
template <typename T>
[[nodiscard]] std::optional<T> ReadRecord(const PointerCheck &check, std::uintptr_t address) {
    static_assert(std::is_trivially_copyable_v<T>);
    if (address < kLowestPointer || !check.SenderMayPassPointers())
        return std::nullopt;
    T value;
    if (!check.CopyFrom(address, &value, sizeof value))
        return std::nullopt;
    return value;
}

// Zero-terminated strings read through the gate, one page-bounded piece at a time so that a
// string ending just before unreadable memory is still read. nullopt when the sender may not
// pass pointers, the address is below kLowestPointer, memory runs out before the terminator, or
// no terminator comes within maxChars characters.
[[nodiscard]] std::optional<std::string>
ReadAnsiString(const PointerCheck &check, std::uintptr_t address, std::size_t maxChars);
[[nodiscard]] std::optional<std::u16string>
ReadWideString(const PointerCheck &check, std::uintptr_t address, std::size_t maxChars);

// Grants nothing: for contexts (tests, other processes' messages) with no pointer rights.
class NoPointers final : public PointerCheck {
public:
    bool SenderMayPassPointers() const override { return false; }
    bool CopyFrom(std::uintptr_t, void *, std::size_t) const override { return false; }
    bool CopyTo(std::uintptr_t, const void *, std::size_t) const override { return false; }
};

} // namespace velmor

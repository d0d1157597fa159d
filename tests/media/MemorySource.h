// A ByteSource over bytes in memory, optionally claiming a larger size whose tail reads as
// zeros (for files too big to hold).
#pragma once

#include "media/WaveParser.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace velmor::test {

// Serves reads from a vector and hand-assembles the RIFF bytes to put into one. ReadAt clips each
// request to the claimed size, then copies stored bytes and fills the rest with zeros, so a short
// header can stand for a file of several gigabytes. RiffBuilder appends to its public vector, and
// its methods return the builder so that calls chain in file order.
class MemorySource final : public ByteSource {
public:
    explicit MemorySource(std::vector<std::uint8_t> bytes, std::uint64_t claimedSize = 0)
        : bytes_(std::move(bytes)), size_(std::max<std::uint64_t>(claimedSize, bytes_.size())) {}
    std::uint64_t Size() override { return size_; }
    std::size_t ReadAt(std::uint64_t offset, void *buffer, std::size_t count) override {
        if (offset >= size_)
            return 0;
        // The clamp is done in 64 bits before narrowing, so a remainder above the range of size_t
        // cannot be cut to a wrong count.
        const std::size_t n =
            static_cast<std::size_t>(std::min<std::uint64_t>(count, size_ - offset));
        auto *out = static_cast<std::uint8_t *>(buffer);
        for (std::size_t i = 0; i < n; ++i)
            out[i] = offset + i < bytes_.size() ? bytes_[offset + i] : 0;
        return n;
    }

private:
    // Must stay declared before size_, whose initializer calls bytes_.size().
    std::vector<std::uint8_t> bytes_;
    std::uint64_t size_;
};

// Little-endian builder for hand-made RIFF files.
class RiffBuilder {
public:
    // Copies exactly four characters, so a shorter id would be read past its end.
    RiffBuilder &Id(const char *id) {
        bytes.insert(bytes.end(), id, id + 4);
        return *this;
    }
    RiffBuilder &U16(std::uint32_t v) {
        bytes.push_back(static_cast<std::uint8_t>(v));
        bytes.push_back(static_cast<std::uint8_t>(v >> 8));
        return *this;
    }
    RiffBuilder &U32(std::uint32_t v) {
        U16(v & 0xFFFF);
        return U16(v >> 16);
    }
    RiffBuilder &Raw(std::initializer_list<std::uint8_t> b) {
        bytes.insert(bytes.end(), b);
        return *this;
    }
    RiffBuilder &Text(const char *t, std::size_t n) {
        bytes.insert(bytes.end(), t, t + n);
        return *this;
    }
    std::vector<std::uint8_t> bytes;
};

} // namespace velmor::test

// Fuzz target for the WAVE reader: any bytes, also claimed to be followed by gigabytes, must
// parse within bounds, and a parsed format must convert its first frames without overrun.
#include "FuzzMain.h"

#include "media/SampleConverter.h"
#include "media/WaveParser.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

class FuzzSource final : public velmor::ByteSource {
public:
    FuzzSource(const std::uint8_t *data, std::size_t size, std::uint64_t claimed)
        : data_(data), size_(size), claimed_(std::max<std::uint64_t>(size, claimed)) {}
    std::uint64_t Size() override { return claimed_; }
    std::size_t ReadAt(std::uint64_t offset, void *buffer, std::size_t count) override {
        if (offset >= size_)
            return 0; // the claimed tail is unreadable, as on a file cut after stat
        const std::size_t n = std::min<std::size_t>(count, size_ - offset);
        if (n > 0)
            std::memcpy(buffer, data_ + offset, n);
        return n;
    }

private:
    const std::uint8_t *data_;
    std::size_t size_;
    std::uint64_t claimed_;
};

void Check(const std::uint8_t *data, std::size_t size, std::uint64_t claimed) {
    FuzzSource source(data, size, claimed);
    const velmor::WaveParseResult r = velmor::ParseWave(source);
    if (r.error != velmor::WaveError::None)
        return;
    const velmor::WaveFormat &f = r.info.format;
    if (f.blockAlign == 0 || r.info.dataOffset < 12)
        std::abort();
    const std::size_t frames = 16;
    std::vector<std::uint8_t> in(frames * f.blockAlign);
    std::vector<std::uint8_t> out(frames * f.channels * velmor::OutputBitsFor(f) / 8);
    if (velmor::ConvertFrames(f, in.data(), frames, out.data()) != out.size())
        std::abort();
}

} // namespace

void FuzzOne(const std::uint8_t *data, std::size_t size) {
    Check(data, size, 0);
    Check(data, size, std::uint64_t{1} << 33);
}

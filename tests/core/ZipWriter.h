// Zip archives written by hand, so tests can make the malformed ones a zip library refuses to
// write: lying sizes, bad checksums, hostile names.
#pragma once

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmor::testing {

// Builds a zip archive in memory as one byte string. Adding an entry appends its local header,
// name and data to out_ and a matching directory record to central_; Finish joins the two and
// closes them with the end records. Header fields follow the options as well as the data, so a
// test can declare a size or checksum that the stored bytes contradict. Entry offsets count from
// the start of out_, so out_ has to come first in the finished archive.
class ZipWriter {
public:
    struct Options {
        bool deflate = false;
        bool utf8Name = false;
        bool badCrc = false;
        // Replaces only the uncompressed size, in both headers. The compressed size stays that of
        // the stored bytes.
        std::optional<std::uint32_t> declaredSize = std::nullopt; // default: the true size
    };

    void Add(std::string_view name, std::string_view data, Options opt) {
        // The checksum covers the data before compression, as the zip format requires. Flipping
        // the lowest bit is enough to make it wrong for any data.
        const std::uint32_t crc =
            static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef *>(data.data()),
                                             static_cast<uInt>(data.size()))) ^
            (opt.badCrc ? 1u : 0u);
        const std::string stored = opt.deflate ? Deflate(data) : std::string(data);
        const std::uint32_t size =
            opt.declaredSize.value_or(static_cast<std::uint32_t>(data.size()));
        // Bit 11 marks the name as UTF-8. The name's bytes are written unchanged either way.
        const std::uint16_t flags = opt.utf8Name ? 0x0800 : 0;
        const std::uint16_t method = opt.deflate ? 8 : 0;
        // Taken before anything of this entry is appended, so it points at the entry's local
        // header; it is 0 for the first entry.
        const auto offset = static_cast<std::uint32_t>(out_.size());

        Put32(out_, 0x04034b50);
        Put16(out_, 20), Put16(out_, flags), Put16(out_, method), Put16(out_, 0), Put16(out_, 0);
        Put32(out_, crc), Put32(out_, static_cast<std::uint32_t>(stored.size())), Put32(out_, size);
        Put16(out_, static_cast<std::uint16_t>(name.size())), Put16(out_, 0);
        out_ += name;
        out_ += stored;

        Put32(central_, 0x02014b50);
        Put16(central_, 20), Put16(central_, 20), Put16(central_, flags), Put16(central_, method);
        Put16(central_, 0), Put16(central_, 0);
        Put32(central_, crc), Put32(central_, static_cast<std::uint32_t>(stored.size()));
        Put32(central_, size);
        Put16(central_, static_cast<std::uint16_t>(name.size()));
        Put16(central_, 0), Put16(central_, 0), Put16(central_, 0), Put16(central_, 0);
        Put32(central_, 0), Put32(central_, offset);
        central_ += name;
        ++count_;
    }
    void Add(std::string_view name, std::string_view data) { Add(name, data, Options{}); }

    // More than 65535 entries get the zip64 end records, as the format asks.
    std::string Finish() const {
        // Works on a copy, so the writer keeps its state and can take more entries before another
        // call.
        std::string zip = out_ + central_;
        const auto centralSize = static_cast<std::uint32_t>(central_.size());
        const auto centralOffset = static_cast<std::uint32_t>(out_.size());
        if (count_ > 0xFFFF) {
            // The locator further down needs the position of this record, so it is taken before
            // the record's first byte.
            const auto zip64End = static_cast<std::uint32_t>(zip.size());
            Put32(zip, 0x06064b50);
            // 44 is the length of what follows this eight-byte field: 2+2+4+4 bytes and four
            // eight-byte values. A 64-bit value goes out as its low half and a zero high half.
            Put32(zip, 44), Put32(zip, 0);
            Put16(zip, 45), Put16(zip, 45);
            Put32(zip, 0), Put32(zip, 0);
            Put32(zip, count_), Put32(zip, 0), Put32(zip, count_), Put32(zip, 0);
            Put32(zip, centralSize), Put32(zip, 0);
            Put32(zip, centralOffset), Put32(zip, 0);
            Put32(zip, 0x07064b50);
            Put32(zip, 0);
            Put32(zip, zip64End), Put32(zip, 0);
            Put32(zip, 1);
        }
        const auto shortCount = static_cast<std::uint16_t>(count_ > 0xFFFF ? 0xFFFF : count_);
        Put32(zip, 0x06054b50);
        Put16(zip, 0), Put16(zip, 0), Put16(zip, shortCount), Put16(zip, shortCount);
        // With 65536 entries the count reads 0xFFFF and these two fields 0xFFFFFFFF, which sends a
        // reader to the zip64 record for the real values.
        Put32(zip, count_ > 0xFFFF ? 0xFFFFFFFF : centralSize);
        Put32(zip, count_ > 0xFFFF ? 0xFFFFFFFF : centralOffset);
        Put16(zip, 0);
        return zip;
    }

private:
    static void Put16(std::string &s, std::uint16_t v) {
        s.push_back(static_cast<char>(v & 0xFF));
        s.push_back(static_cast<char>(v >> 8));
    }
    // Low half first, so the bytes are little-endian on every host: 0x04034b50 comes out as 50 4b
    // 03 04.
    static void Put32(std::string &s, std::uint32_t v) {
        Put16(s, static_cast<std::uint16_t>(v & 0xFFFF));
        Put16(s, static_cast<std::uint16_t>(v >> 16));
    }
    static std::string Deflate(std::string_view data) {
        z_stream z{};
        // Negative window bits give a raw deflate stream without the zlib header and trailer, the
        // form that zip method 8 holds.
        EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
        // deflateBound leaves room for the worst case, so one Z_FINISH call can reach the end of
        // the stream; the resize below drops the unused tail.
        std::string out(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
        z.avail_in = static_cast<uInt>(data.size());
        z.next_out = reinterpret_cast<Bytef *>(out.data());
        z.avail_out = static_cast<uInt>(out.size());
        EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
        out.resize(z.total_out);
        deflateEnd(&z);
        return out;
    }

    std::string out_;
    std::string central_;
    std::uint32_t count_ = 0;
};

} // namespace velmor::testing

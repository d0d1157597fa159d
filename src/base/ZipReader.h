// A zip archive held in memory, read entry by entry (skin packages, language packs). Entry
// sizes are capped by the caller and checked against what actually inflates.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velmor {

// Thread: one at a time. The bytes must outlive the reader.
class ZipReader {
public:
    ~ZipReader();
    ZipReader(const ZipReader &) = delete;
    ZipReader &operator=(const ZipReader &) = delete;

    // Null when the bytes are no readable zip archive.
    [[nodiscard]] static std::unique_ptr<ZipReader> Open(const std::vector<std::uint8_t> &bytes);

    struct Entry {
        std::string name;      // as stored: UTF-8 when utf8Name, else the ANSI code page
        bool utf8Name = false; // the archive's language-encoding flag is set
        std::uint64_t uncompressedSize = 0; // as declared (it may lie; reads are capped)
    };

    // Moves to the first / next entry; false past the last one.
    [[nodiscard]] bool First();
    [[nodiscard]] bool Next();
    // The entry moved to; nullopt when its header cannot be read or its name is longer than
    // maxNameBytes.
    [[nodiscard]] std::optional<Entry> Current(std::size_t maxNameBytes) const;
    // Its bytes; nullopt when it is encrypted, corrupt (its checksum fails), or inflates to more
    // than cap bytes.
    [[nodiscard]] std::optional<std::vector<std::uint8_t>> ReadCurrent(std::uint64_t cap);

private:
    struct State;
    explicit ZipReader(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

} // namespace velmor

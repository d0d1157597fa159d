// minizip over a byte vector: its file functions served from memory.
#include "base/ZipReader.h"

#include <minizip/unzip.h>

#include <algorithm>
#include <cstring>

namespace velmor {
namespace {

// Lets minizip read a zip archive straight from a byte vector. Open fills minizip's table of file
// functions with the Mem callbacks and passes them one MemoryArchive, which holds the vector and
// the shared read position. First and Next move minizip's current entry, and Current and
// ReadCurrent work on whichever entry that is, so a successful move comes before either.
struct MemoryArchive {
    const std::vector<std::uint8_t> *bytes = nullptr;
    std::uint64_t pos = 0;
    bool error = false;
};

voidpf ZCALLBACK MemOpen(voidpf opaque, const void *, int mode) {
    // The archive can only be read: a mode that asks for writing, alone or with reading, gets no
    // stream.
    if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ)
        return nullptr;
    auto *archive = static_cast<MemoryArchive *>(opaque);
    archive->pos = 0;
    return archive;
}

uLong ZCALLBACK MemRead(voidpf, voidpf stream, void *buf, uLong size) {
    auto *archive = static_cast<MemoryArchive *>(stream);
    const std::uint64_t total = archive->bytes->size();
    // Must precede the subtraction below, which would wrap for a position past the end. With 100
    // bytes, position 90 and 64 asked for, 10 are copied.
    if (archive->pos >= total)
        return 0;
    const std::uint64_t n = std::min<std::uint64_t>(size, total - archive->pos);
    std::memcpy(buf, archive->bytes->data() + archive->pos, static_cast<std::size_t>(n));
    archive->pos += n;
    return static_cast<uLong>(n);
}

uLong ZCALLBACK MemWrite(voidpf, voidpf stream, const void *, uLong) {
    // Nothing clears this flag, so MemError reports failure from here on.
    static_cast<MemoryArchive *>(stream)->error = true;
    return 0;
}

ZPOS64_T ZCALLBACK MemTell(voidpf, voidpf stream) {
    return static_cast<MemoryArchive *>(stream)->pos;
}

long ZCALLBACK MemSeek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    auto *archive = static_cast<MemoryArchive *>(stream);
    const std::uint64_t total = archive->bytes->size();
    std::uint64_t base = 0;
    switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET:
        base = 0;
        break;
    case ZLIB_FILEFUNC_SEEK_CUR:
        base = archive->pos;
        break;
    case ZLIB_FILEFUNC_SEEK_END:
        base = total;
        break;
    default:
        return -1;
    }
    // Written as a subtraction because base + offset could overflow; testing offset first keeps
    // total - offset from wrapping. With 100 bytes, base 90 and offset 20, 90 > 80 fails. Landing
    // exactly on the end is allowed.
    if (offset > total || base > total - offset)
        return -1;
    archive->pos = base + offset;
    return 0;
}

int ZCALLBACK MemClose(voidpf, voidpf) {
    return 0;
}

int ZCALLBACK MemError(voidpf, voidpf stream) {
    return static_cast<MemoryArchive *>(stream)->error ? 1 : 0;
}

struct UnzCloser {
    void operator()(void *zip) const { unzClose(zip); }
};

} // namespace

// The order of the members matters: zip is destroyed first, and unzClose still calls back into
// archive.
struct ZipReader::State {
    MemoryArchive archive;
    std::unique_ptr<void, UnzCloser> zip;
};

ZipReader::ZipReader(std::unique_ptr<State> state) : state_(std::move(state)) {}

ZipReader::~ZipReader() = default;

std::unique_ptr<ZipReader> ZipReader::Open(const std::vector<std::uint8_t> &bytes) {
    auto state = std::make_unique<State>();
    state->archive.bytes = &bytes;
    zlib_filefunc64_def io{};
    io.zopen64_file = MemOpen;
    io.zread_file = MemRead;
    io.zwrite_file = MemWrite;
    io.ztell64_file = MemTell;
    io.zseek64_file = MemSeek;
    io.zclose_file = MemClose;
    io.zerror_file = MemError;
    // Points into the heap-allocated State, so the address stays good when the unique_ptr moves
    // into the reader. MemOpen takes the archive from here and ignores the path.
    io.opaque = &state->archive;
    state->zip.reset(unzOpen2_64("", &io));
    if (!state->zip)
        return nullptr;
    return std::unique_ptr<ZipReader>(new ZipReader(std::move(state)));
}

bool ZipReader::First() {
    return unzGoToFirstFile(state_->zip.get()) == UNZ_OK;
}

// An error while moving also gives false, so the caller cannot tell it from the end of the
// archive.
bool ZipReader::Next() {
    return unzGoToNextFile(state_->zip.get()) == UNZ_OK;
}

std::optional<ZipReader::Entry> ZipReader::Current(std::size_t maxNameBytes) const {
    unz_file_info64 info{};
    // The extra byte leaves room for a terminator after a name of exactly maxNameBytes. minizip
    // reports the full stored length even when it cuts the name, so with a limit of 4 a name of 5
    // is refused below.
    std::vector<char> name(maxNameBytes + 1, '\0');
    if (unzGetCurrentFileInfo64(state_->zip.get(), &info, name.data(),
                                static_cast<uLong>(name.size()), nullptr, 0, nullptr,
                                0) != UNZ_OK ||
        info.size_filename > maxNameBytes)
        return std::nullopt;
    constexpr uLong kUtf8NameFlag = 1u << 11;
    return Entry{std::string(name.data(), info.size_filename), (info.flag & kUtf8NameFlag) != 0,
                 info.uncompressed_size};
}

std::optional<std::vector<std::uint8_t>> ZipReader::ReadCurrent(std::uint64_t cap) {
    unzFile zip = state_->zip.get();
    if (unzOpenCurrentFile(zip) != UNZ_OK)
        return std::nullopt;
    std::vector<std::uint8_t> data;
    std::vector<std::uint8_t> chunk(64 * 1024);
    // Failures leave the loop instead of returning, so that the entry is still closed. A total of
    // exactly cap passes: with cap 100000, chunks of 65536 and 34464 bytes are accepted, and one
    // byte more is refused.
    bool ok = true;
    for (;;) {
        const int n = unzReadCurrentFile(zip, chunk.data(), static_cast<unsigned>(chunk.size()));
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0)
            break;
        // The declared size may lie; the bytes actually inflated are what counts.
        if (data.size() + static_cast<std::size_t>(n) > cap) {
            ok = false;
            break;
        }
        data.insert(data.end(), chunk.begin(), chunk.begin() + n);
    }
    // Reports a checksum mismatch when the entry was read to its end.
    if (unzCloseCurrentFile(zip) != UNZ_OK)
        ok = false;
    if (!ok)
        return std::nullopt;
    return data;
}

} // namespace velmor

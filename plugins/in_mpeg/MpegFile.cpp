// libmpg123 behind MpegFile: our own reader on the Win32 handle (Unicode paths, no CRT file
// layer), one fixed output format per file, gapless trimming from the LAME header.
#include "MpegFile.h"

#include <mpg123.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace velmor::inmpeg {
namespace {

constexpr std::size_t kSearchLimit = 64 * 1024;  // junk tolerated before the first frame
constexpr std::uint64_t kMaxTagRead = 16u << 20; // larger tags (huge pictures) are skipped

bool ReadAt(HANDLE file, std::uint64_t offset, void *buffer, std::size_t count, DWORD *got) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    *got = 0;
    return ReadFile(file, buffer, static_cast<DWORD>(count), got, &at) != 0;
}

// libmpg123 reads a frame at a time (a header, then the body): buffered here so that a
// decode costs one ReadFile per kReadBuffer bytes rather than two per frame.
constexpr std::size_t kReadBuffer = 64 * 1024;
struct Reader {
    explicit Reader(HANDLE h) : file(h), buffer(new unsigned char[kReadBuffer]) {}
    HANDLE file;
    std::unique_ptr<unsigned char[]> buffer;
    std::size_t at = 0;   // next unread byte in buffer
    std::size_t fill = 0; // valid bytes in buffer
    // File offset of buffer[0]; the OS file pointer stands at base + fill.
    std::uint64_t base = 0;
};
mpg123_ssize_t VelmorRead(void *self, void *buffer, size_t count) {
    auto *r = static_cast<Reader *>(self);
    auto *out = static_cast<unsigned char *>(buffer);
    std::size_t done = 0;
    while (done < count) {
        if (r->at == r->fill) {
            r->base += r->fill;
            r->at = r->fill = 0;
            DWORD got = 0;
            if (count - done >= kReadBuffer) { // a large read bypasses the buffer
                if (!ReadFile(r->file, out + done, static_cast<DWORD>(count - done), &got, nullptr))
                    return done ? static_cast<mpg123_ssize_t>(done) : -1;
                r->base += got;
                done += got;
                break;
            }
            if (!ReadFile(r->file, r->buffer.get(), static_cast<DWORD>(kReadBuffer), &got, nullptr))
                return done ? static_cast<mpg123_ssize_t>(done) : -1;
            if (got == 0)
                break;
            r->fill = got;
        }
        const std::size_t n = std::min(count - done, r->fill - r->at);
        std::memcpy(out + done, r->buffer.get() + r->at, n);
        r->at += n;
        done += n;
    }
    return static_cast<mpg123_ssize_t>(done);
}
off_t VelmorSeek(void *self, off_t offset, int whence) {
    auto *r = static_cast<Reader *>(self);
    const std::int64_t here = static_cast<std::int64_t>(r->base + r->at);
    if (whence == SEEK_CUR) {
        offset = static_cast<off_t>(here + offset);
        whence = SEEK_SET;
    }
    // Within the buffer: no system call.
    if (whence == SEEK_SET && offset >= 0 && static_cast<std::uint64_t>(offset) >= r->base &&
        static_cast<std::uint64_t>(offset) <= r->base + r->fill) {
        r->at = static_cast<std::size_t>(static_cast<std::uint64_t>(offset) - r->base);
        return offset;
    }
    LARGE_INTEGER to{}, now{};
    to.QuadPart = offset;
    if (!SetFilePointerEx(r->file, to, &now, whence == SEEK_SET ? FILE_BEGIN : FILE_END)) {
        // The OS pointer is unchanged: keep the buffer as it is.
        return -1;
    }
    r->base = static_cast<std::uint64_t>(now.QuadPart);
    r->at = r->fill = 0;
    return now.QuadPart > 0x7FFFFFFF ? -1 : static_cast<off_t>(now.QuadPart);
}

struct LibInit {
    LibInit() { mpg123_init(); }
};

} // namespace

std::optional<MpegProbe> ProbeMpegFile(HANDLE file) {
    if (file == INVALID_HANDLE_VALUE)
        return std::nullopt;
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size) || size.QuadPart <= 0)
        return std::nullopt;
    MpegProbe p;
    p.fileSize = static_cast<std::uint64_t>(size.QuadPart);
    p.audioEnd = p.fileSize;
    DWORD got = 0;
    std::uint8_t head[kId3v2HeaderSize] = {};
    if (!ReadAt(file, 0, head, sizeof head, &got))
        return std::nullopt;
    std::uint64_t at = 0;
    // Tags may be stacked; each must fit in the file.
    for (int n = 0; n < 4; ++n) {
        const auto tag = Id3v2TotalSize(std::span(head, got));
        if (!tag)
            break;
        if (at + *tag >= p.fileSize)
            return std::nullopt; // the tag claims the whole file or more: nothing to play
        if (*tag <= kMaxTagRead) {
            std::vector<std::uint8_t> bytes(static_cast<std::size_t>(*tag));
            DWORD tagGot = 0;
            if (ReadAt(file, at, bytes.data(), bytes.size(), &tagGot) && tagGot == bytes.size()) {
                TagFields later;
                ParseId3v2(bytes, later);
                for (auto &[k, v] : later)
                    p.tags.emplace(k, std::move(v)); // the first tag wins
            }
        }
        at += *tag;
        if (!ReadAt(file, at, head, sizeof head, &got))
            return std::nullopt;
    }
    if (p.fileSize >= at + kId3v1Size) {
        std::uint8_t v1[kId3v1Size];
        if (ReadAt(file, p.fileSize - kId3v1Size, v1, sizeof v1, &got) && got == sizeof v1 &&
            ParseId3v1(v1, p.tags))
            p.audioEnd = p.fileSize - kId3v1Size;
    }
    if (p.audioEnd <= at)
        return std::nullopt;
    std::vector<std::uint8_t> window(
        static_cast<std::size_t>(std::min<std::uint64_t>(p.audioEnd - at, kSearchLimit + 8192)));
    if (!ReadAt(file, at, window.data(), window.size(), &got))
        return std::nullopt;
    window.resize(got);
    const bool whole = at + got == p.audioEnd;
    const auto start = FindMpegStream(window, kSearchLimit, whole);
    if (!start)
        return std::nullopt;
    p.audioStart = at + start->offset;
    p.first = start->header;
    p.xing = ParseXingFrame(std::span(window).subspan(start->offset), start->header);
    return p;
}

MpegFile::~MpegFile() {
    if (mh_)
        mpg123_delete(mh_);
}

std::unique_ptr<MpegFile> MpegFile::Open(HANDLE file, bool float32) {
    static LibInit init;
    std::unique_ptr<MpegFile> f(new MpegFile);
    f->file_.Reset(file);
    f->float_ = float32;
    auto probe = ProbeMpegFile(file);
    if (!probe)
        return nullptr;
    f->probe_ = std::move(*probe);
    int err = MPG123_OK;
    f->mh_ = mpg123_new(nullptr, &err);
    if (!f->mh_)
        return nullptr;
    mpg123_handle *mh = f->mh_;
    mpg123_param(mh, MPG123_FLAGS, MPG123_GAPLESS | MPG123_QUIET, 0.0);
    mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_SKIP_ID3V2, 0.0);
    mpg123_format_none(mh);
    const int encoding = float32 ? MPG123_ENC_FLOAT_32 : MPG123_ENC_SIGNED_16;
    const long *rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; i < rateCount; ++i)
        mpg123_format(mh, rates[i], MPG123_MONO | MPG123_STEREO, encoding);
    // The probe's positioned reads moved the file pointer; the decoder reads from the start.
    if (!SetFilePointerEx(file, LARGE_INTEGER{}, nullptr, FILE_BEGIN))
        return nullptr;
    auto *own = new Reader(file);
    if (mpg123_replace_reader_handle(mh, VelmorRead, VelmorSeek,
                                     [](void *r) { delete static_cast<Reader *>(r); }) !=
            MPG123_OK ||
        mpg123_open_handle(mh, own) != MPG123_OK) {
        delete own;
        return nullptr;
    }
    long rate = 0;
    int channels = 0, enc = 0;
    if (mpg123_getformat(mh, &rate, &channels, &enc) != MPG123_OK || rate <= 0 || channels <= 0)
        return nullptr;
    // Fix this format for the whole file: a later frame at another rate is resampled rather
    // than changing the output under the player.
    mpg123_format_none(mh);
    mpg123_format(mh, rate, channels, encoding);
    f->rate_ = static_cast<int>(rate);
    f->channels_ = channels;
    // The Xing/Info header's frame count is exact when its byte count matches the stream
    // between the tags: then the length needs no scan of the whole file (seeking stays
    // sample-accurate without it, libmpg123 reading forward from its frame index). Otherwise
    // (no header, a cut or extended file) the scan counts the frames.
    const auto &xing = f->probe_.xing;
    const bool exact = xing && xing->frames && xing->bytes &&
                       *xing->bytes == f->probe_.audioEnd - f->probe_.audioStart &&
                       mpg123_framelength(mh) == static_cast<off_t>(*xing->frames);
    if (!exact && mpg123_scan(mh) != MPG123_OK)
        return nullptr;
    const off_t length = mpg123_length(mh);
    if (length <= 0)
        return nullptr;
    f->length_ = static_cast<std::uint64_t>(length);
    mpg123_frameinfo info{};
    mpg123_info(mh, &info);
    f->vbr_ = info.vbr != MPG123_CBR || (f->probe_.xing && f->probe_.xing->vbr);
    const std::uint64_t audioBytes = f->probe_.audioEnd - f->probe_.audioStart;
    f->bitrate_ = info.bitrate;
    if (f->vbr_ && f->length_ > 0)
        f->bitrate_ =
            static_cast<int>(audioBytes * 8 * static_cast<std::uint64_t>(rate) / f->length_ / 1000);
    // Back to the start for reading after a scan.
    if (!exact && mpg123_seek(mh, 0, SEEK_SET) < 0)
        return nullptr;
    return f;
}

std::int32_t MpegFile::LengthMs() const {
    if (rate_ <= 0)
        return -1;
    return static_cast<std::int32_t>(
        std::min<std::uint64_t>(length_ * 1000 / static_cast<std::uint64_t>(rate_), INT32_MAX));
}

long MpegFile::Read(void *buffer, std::size_t bytes) {
    bytes -= bytes % static_cast<std::size_t>(BytesPerFrame());
    auto *out = static_cast<unsigned char *>(buffer);
    std::size_t total = 0;
    while (total < bytes) {
        size_t done = 0;
        const int r = mpg123_read(mh_, out + total, bytes - total, &done);
        total += done;
        if (r == MPG123_OK || r == MPG123_NEW_FORMAT)
            continue;
        if (r == MPG123_DONE)
            break;
        if (total == 0)
            return -1;
        break;
    }
    total -= total % static_cast<std::size_t>(BytesPerFrame());
    position_ += total / static_cast<std::size_t>(BytesPerFrame());
    return static_cast<long>(total);
}

long long MpegFile::SeekSample(std::uint64_t sample) {
    sample = std::min(sample, length_);
    const off_t r = mpg123_seek(mh_, static_cast<off_t>(sample), SEEK_SET);
    if (r < 0)
        return -1;
    position_ = static_cast<std::uint64_t>(r);
    return r;
}

std::u16string FormatInformation(const MpegFile &f) {
    const MpegFrameHeader &h = f.Probe().first;
    auto num = [](long long v) {
        const std::string s = std::to_string(v);
        return std::u16string(s.begin(), s.end());
    };
    std::u16string out = u"MPEG ";
    out += h.version == 10 ? u"1" : h.version == 20 ? u"2" : u"2.5";
    out += u", уровень ";
    out += h.layer == 1 ? u"I" : h.layer == 2 ? u"II" : u"III";
    out += u"\n" + num(f.Rate()) + u" Гц, " + (f.Channels() == 1 ? u"моно" : u"стерео");
    out += u"\n" + num(f.BitrateKbps()) + u" кбит/с" + (f.Vbr() ? u" (VBR, среднее)" : u"");
    if (const auto &x = f.Probe().xing; x && x->hasLame) {
        out += u"\n" + std::u16string(x->encoder.begin(), x->encoder.end());
        out += u": задержка " + num(x->encoderDelay) + u", добивка " + num(x->encoderPadding);
    }
    return out;
}

} // namespace velmor::inmpeg

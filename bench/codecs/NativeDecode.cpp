// The native side of bench/codecs_bench.sh: decodes a file with Debian's own libmpg123, libFLAC
// or libvorbisfile to 16-bit PCM in memory (nothing written), the way the reference decoders
// use them, and prints the best wall time of N whole decodes (open included). The script also
// builds it for Windows on the plug-ins' static libraries, to tell their cost from the plug-ins'.
//   usage: NativeDecode mp3|flac|vorbis FILE RUNS
#include <FLAC/stream_decoder.h>
#include <mpg123.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr std::size_t kBuffer = 65536; // as the plug-in side asks for

// ok starts false and is set only when a decoder reaches the end of its stream, so every early
// return counts as a failure.
struct Result {
    bool ok = false;
    std::uint64_t frames = 0;
    std::uint32_t sum = 0; // keeps the output live
};

Result DecodeMp3(const char *path) {
    Result r;
    int err = MPG123_OK;
    mpg123_handle *h = mpg123_new(nullptr, &err);
    if (!h)
        return r;
    mpg123_param(h, MPG123_FLAGS, MPG123_GAPLESS | MPG123_QUIET, 0.0);
    // Clears the accepted output formats, then the loop allows signed 16-bit alone at each rate
    // the library lists. The frame count below relies on this, as it takes two bytes per sample.
    mpg123_format_none(h);
    const long *rates = nullptr;
    std::size_t count = 0;
    mpg123_rates(&rates, &count);
    for (std::size_t i = 0; i < count; ++i)
        mpg123_format(h, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    std::vector<unsigned char> buffer(kBuffer);
    int channels = 0;
    if (mpg123_open(h, path) == MPG123_OK) {
        long rate = 0;
        int enc = 0;
        // Reads the stream far enough to learn the channel count, which the division in the loop
        // needs from the first read on.
        mpg123_getformat(h, &rate, &channels, &enc);
        for (;;) {
            std::size_t done = 0;
            const int e = mpg123_read(h, buffer.data(), buffer.size(), &done);
            // Counted before the status is looked at, because the call that reports the end may
            // still deliver bytes. A full stereo buffer of 65536 bytes is 65536 / 4 = 16384
            // frames.
            r.frames += done / (2 * channels);
            r.sum += buffer[done / 2];
            if (e == MPG123_DONE) {
                r.ok = true;
                break;
            }
            // A format notice is not an error, so reading goes on; any other status leaves ok
            // false.
            if (e != MPG123_OK && e != MPG123_NEW_FORMAT)
                break;
        }
        mpg123_close(h);
    }
    mpg123_delete(h);
    return r;
}

// Passed to FlacWrite as its client data. The pcm buffer is kept between blocks, so it reallocates
// only when a block outgrows it.
struct FlacSink {
    Result *result;
    std::vector<std::int16_t> pcm;
};

FLAC__StreamDecoderWriteStatus FlacWrite(const FLAC__StreamDecoder *, const FLAC__Frame *frame,
                                         const FLAC__int32 *const channels[], void *data) {
    auto *sink = static_cast<FlacSink *>(data);
    const unsigned n = frame->header.blocksize, ch = frame->header.channels;
    sink->pcm.resize(std::size_t{n} * ch);
    // libFLAC delivers one array per channel; this interleaves them as the other two decoders do.
    // In stereo, frame 3 of channel 1 lands at 3 * 2 + 1 = 7.
    for (unsigned i = 0; i < n; ++i)
        for (unsigned c = 0; c < ch; ++c)
            sink->pcm[std::size_t{i} * ch + c] = static_cast<std::int16_t>(channels[c][i]);
    sink->result->frames += n;
    sink->result->sum += static_cast<std::uint16_t>(sink->pcm[n / 2]);
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

// libFLAC refuses to initialise without an error callback, so an empty one is supplied.
void FlacError(const FLAC__StreamDecoder *, FLAC__StreamDecoderErrorStatus, void *) {}

Result DecodeFlac(const char *path) {
    Result r;
    FLAC__StreamDecoder *d = FLAC__stream_decoder_new();
    if (!d)
        return r;
    FlacSink sink{&r, {}};
    if (FLAC__stream_decoder_init_file(d, path, FlacWrite, nullptr, FlacError, &sink) ==
        FLAC__STREAM_DECODER_INIT_STATUS_OK) {
        // Runs the whole decode, calling FlacWrite for each block. The state is checked as well,
        // so that only a stream read to its end counts as decoded.
        r.ok = FLAC__stream_decoder_process_until_end_of_stream(d) &&
               FLAC__stream_decoder_get_state(d) == FLAC__STREAM_DECODER_END_OF_STREAM;
        FLAC__stream_decoder_finish(d);
    }
    FLAC__stream_decoder_delete(d);
    return r;
}

Result DecodeVorbis(const char *path) {
    Result r;
    OggVorbis_File vf;
    if (ov_fopen(path, &vf) != 0)
        return r;
    const int channels = ov_info(&vf, -1)->channels;
    std::vector<char> buffer(kBuffer);
    int section = 0;
    for (;;) {
        // Asks for little-endian, two-byte, signed samples. A call may return far fewer bytes than
        // the buffer holds, so n is what gets counted: 4096 stereo bytes are 1024 frames.
        const long n = ov_read(&vf, buffer.data(), static_cast<int>(buffer.size()), 0, 2, 1,
                               &section);
        // Negative values are errors, gaps in the data included; they end the decode with ok still
        // false.
        if (n < 0)
            break;
        if (n == 0) {
            r.ok = true;
            break;
        }
        r.frames += static_cast<std::uint64_t>(n) / (2 * channels);
        r.sum += static_cast<unsigned char>(buffer[n / 2]);
    }
    ov_clear(&vf);
    return r;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: NativeDecode mp3|flac|vorbis FILE RUNS\n");
        return 2;
    }
    // An unknown codec name gives nullptr, which ends the program with status 2 before anything is
    // decoded.
    Result (*decode)(const char *) = !std::strcmp(argv[1], "mp3")    ? DecodeMp3
                                     : !std::strcmp(argv[1], "flac") ? DecodeFlac
                                     : !std::strcmp(argv[1], "vorbis") ? DecodeVorbis
                                                                       : nullptr;
    // atoi gives 0 for text that is not a number, so max guarantees at least one run and best
    // always holds a real time.
    const int runs = std::max(1, std::atoi(argv[3]));
    if (!decode)
        return 2;
    double best = 1e300;
    Result r;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        r = decode(argv[2]);
        const std::chrono::duration<double, std::micro> took =
            std::chrono::steady_clock::now() - start;
        if (!r.ok) {
            std::fprintf(stderr, "NativeDecode: cannot decode %s\n", argv[2]);
            return 1;
        }
        // The minimum is kept because other load on the machine can only lengthen a run.
        best = std::min(best, took.count());
    }
    // The frames and the sum belong to the last run alone, since each decode starts from a fresh
    // Result.
    std::printf("best_us %.0f frames %llu sum %u\n", best,
                static_cast<unsigned long long>(r.frames), r.sum);
    return 0;
}

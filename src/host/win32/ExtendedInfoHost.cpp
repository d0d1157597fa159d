// The information bridge's port onto the loaded input modules, and the decoder source over their
// extended-read exports with the audio compression manager converting formats.
#include "host/win32/ExtendedInfoHost.h"

#include "base/Text.h"
#include "base/ThreadSafety.h"
#include "platform/win32/WideText.h"
#include "platform/AnsiPath.h"
#include "platform/win32/FileSystemWin32.h"
#include "host/win32/FaultGuard.h"
#include "host/win32/InputPlugins.h"
#include "host/win32/ExtendedInfoPlayback.h"

#include <windows.h>

#include <mmsystem.h>

#include <mmreg.h>
#include <msacm.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace velmor {
namespace {

using GetWideFunction = int32_t(VELMOR_CDECL *)(const wchar_t *, const char *, wchar_t *, int32_t);
using GetAnsiFunction = int32_t(VELMOR_CDECL *)(const char *, const char *, char *, int32_t);
using SetWideFunction = int32_t(VELMOR_CDECL *)(const wchar_t *, const char *, const wchar_t *);
using SetAnsiFunction = int32_t(VELMOR_CDECL *)(const char *, const char *, const char *);
using WriteFunction = int32_t(VELMOR_CDECL *)();
using OpenWideFunction = intptr_t(VELMOR_CDECL *)(const wchar_t *, int32_t *, int32_t *, int32_t *,
                                                  int32_t *);
using OpenAnsiFunction = intptr_t(VELMOR_CDECL *)(const char *, int32_t *, int32_t *, int32_t *,
                                                  int32_t *);
using GetDataFunction = int32_t(VELMOR_CDECL *)(intptr_t, char *, int32_t, int32_t *);
using SetTimeFunction = int32_t(VELMOR_CDECL *)(intptr_t, int32_t);
using CloseFunction = void(VELMOR_CDECL *)(intptr_t);

// Ties a capability bit to the export that provides it. Exports() reads the table from name to bit
// and Find() from bit to name, so a new information export needs its row here to be seen by both.
struct InfoExportName {
    InfoExport bit;
    const char *name;
};
constexpr InfoExportName kInfoExports[] = {
    {kInfoGetWide, "velmorGetExtendedFileInfoW"}, {kInfoGetAnsi, "velmorGetExtendedFileInfo"},
    {kInfoSetWide, "velmorSetExtendedFileInfoW"}, {kInfoSetAnsi, "velmorSetExtendedFileInfo"},
    {kInfoWrite, "velmorWriteExtendedFileInfo"},
};

constexpr char kReadOpen[] = "velmorGetExtendedRead_open";
constexpr char kReadOpenWide[] = "velmorGetExtendedRead_openW";
constexpr char kReadOpenFloat[] = "velmorGetExtendedRead_open_float";
constexpr char kReadOpenWideFloat[] = "velmorGetExtendedRead_openW_float";
constexpr char kReadGetData[] = "velmorGetExtendedRead_getData";
constexpr char kReadSetTime[] = "velmorGetExtendedRead_setTime";
constexpr char kReadClose[] = "velmorGetExtendedRead_close";

// The extensible sub-formats: the format tag in the first word of the base GUID.
constexpr GUID kSubtypePcm = {
    0x00000001, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
// Differs from kSubtypePcm only in the first word, which holds the float format tag 3 in place of
// the PCM tag 1.
constexpr GUID kSubtypeFloat = {
    0x00000003, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

// Source bytes handed to the converter per step.
constexpr DWORD kConvertChunk = 64 * 1024;

// Nothing checks that F matches the export's real signature and calling convention; the alias
// given at the call site has to be right. A null address stays null, so callers can test the
// result.
template <class F> F As(FARPROC address) {
    return reinterpret_cast<F>(reinterpret_cast<void *>(address));
}

// InfoModule is an untyped handle. The cast holds only for handles that began as an InputModule
// pointer, as those returned by FindModule do.
const InputModule &ModuleOf(InfoModule module) {
    return *static_cast<const InputModule *>(module);
}

// ---- the information port ----

class InputInfoPort final : public InfoModulePort {
public:
    explicit InputInfoPort(InputPluginHost &inputs) : inputs_(inputs) {}

    void SetQuery(NowPlayingQuery query) {
        MutexLock guard(queryLock_);
        query_ = std::move(query);
    }
    // The query runs while the lock is held, so SetQuery cannot replace the function in the middle
    // of a call. Without a query the answer is a default NowPlaying.
    NowPlaying Playing() {
        MutexLock guard(queryLock_);
        return query_ ? query_() : NowPlaying{};
    }

    InfoModule FindModule(std::u16string_view path, int *cursor) override {
        return inputs_.FindInputModule(path, cursor);
    }
    InfoModule PlayingModule(std::u16string_view path) override {
        // One snapshot serves both the path test and the result, so the module returned belongs to
        // the path that was compared, even if playback moves on meanwhile.
        const NowPlaying now = Playing();
        return now.module && EqualsNoCase(now.path, path) ? now.module : nullptr;
    }
    unsigned Exports(InfoModule module) override {
        unsigned bits = 0;
        for (const InfoExportName &e : kInfoExports)
            if (inputs_.Export(ModuleOf(module), e.name))
                bits |= e.bit;
        return bits;
    }
    int32_t GetWide(InfoModule module, const char16_t *path, const char *field, char16_t *buffer,
                    int32_t chars) override {
        // A missing export and a faulting call both come out as 0, so the caller sees the same
        // answer as from a module that returns 0. The other four calls below follow the same
        // pattern.
        const auto f = As<GetWideFunction>(Find(module, kInfoGetWide));
        int32_t known = 0;
        if (f && !RunGuarded([&] {
                // char16_t and wchar_t are both 16 bits wide on Windows, so the text is passed on
                // without a copy. The size is counted in characters here, but in bytes in GetAnsi.
                known = f(reinterpret_cast<const wchar_t *>(path), field,
                          reinterpret_cast<wchar_t *>(buffer), chars);
            }))
            return 0;
        return known;
    }
    int32_t GetAnsi(InfoModule module, const char *path, const char *field, char *buffer,
                    int32_t bytes) override {
        const auto f = As<GetAnsiFunction>(Find(module, kInfoGetAnsi));
        int32_t known = 0;
        if (f && !RunGuarded([&] { known = f(path, field, buffer, bytes); }))
            return 0;
        return known;
    }
    int32_t SetWide(InfoModule module, const char16_t *path, const char *field,
                    const char16_t *value) override {
        const auto f = As<SetWideFunction>(Find(module, kInfoSetWide));
        int32_t done = 0;
        if (f && !RunGuarded([&] {
                done = f(reinterpret_cast<const wchar_t *>(path), field,
                         reinterpret_cast<const wchar_t *>(value));
            }))
            return 0;
        return done;
    }
    int32_t SetAnsi(InfoModule module, const char *path, const char *field,
                    const char *value) override {
        const auto f = As<SetAnsiFunction>(Find(module, kInfoSetAnsi));
        int32_t done = 0;
        if (f && !RunGuarded([&] { done = f(path, field, value); }))
            return 0;
        return done;
    }
    int32_t Write(InfoModule module) override {
        const auto f = As<WriteFunction>(Find(module, kInfoWrite));
        int32_t done = 0;
        if (f && !RunGuarded([&] { done = f(); }))
            return 0;
        return done;
    }
    std::string AnsiPath(std::u16string_view path) override {
        return ToAnsiPath(path, ShortPathWin32);
    }

private:
    FARPROC Find(InfoModule module, InfoExport bit) {
        for (const InfoExportName &e : kInfoExports)
            if (e.bit == bit)
                return inputs_.Export(ModuleOf(module), e.name);
        return nullptr;
    }

    InputPluginHost &inputs_;
    // Held while query_ is replaced and while it is called, since Playing() serves both the port
    // and the decoder source.
    Mutex queryLock_;
    NowPlayingQuery query_ VELMOR_GUARDED_BY(queryLock_);
};

// ---- decoding ----

struct ReadExports {
    // The function pointers of one module's extended reader, null where the module lacks the
    // export. They point into its library and are valid only while that stays loaded.
    OpenAnsiFunction open = nullptr;
    OpenWideFunction openWide = nullptr;
    OpenAnsiFunction openFloat = nullptr;
    OpenWideFunction openWideFloat = nullptr;
    GetDataFunction getData = nullptr;
    SetTimeFunction setTime = nullptr;
    CloseFunction close = nullptr;

    // The ANSI open is required even when a wide one exists, because ModuleDecoderSource::Open
    // falls back on it. The wide and float opens and setTime are optional and are tested where
    // they are used.
    [[nodiscard]] bool Usable() const { return open && getData && close; }
};

ReadExports ReadExportsOf(InputPluginHost &inputs, const InputModule &module) {
    ReadExports e;
    e.open = As<OpenAnsiFunction>(inputs.Export(module, kReadOpen));
    e.openWide = As<OpenWideFunction>(inputs.Export(module, kReadOpenWide));
    e.openFloat = As<OpenAnsiFunction>(inputs.Export(module, kReadOpenFloat));
    e.openWideFloat = As<OpenWideFunction>(inputs.Export(module, kReadOpenWideFloat));
    e.getData = As<GetDataFunction>(inputs.Export(module, kReadGetData));
    e.setTime = As<SetTimeFunction>(inputs.Export(module, kReadSetTime));
    e.close = As<CloseFunction>(inputs.Export(module, kReadClose));
    return e;
}

// A handle of a module's extended reader; closes it through the module.
class ModuleReader final : public PcmReader {
public:
    // Takes over an open handle, which the destructor closes. The exports are copied, so the
    // reader does not depend on the caller's ReadExports.
    ModuleReader(const ReadExports &exports, intptr_t handle)
        : exports_(exports), handle_(handle) {}
    ~ModuleReader() override {
        (void)RunGuarded([&] { exports_.close(handle_); });
    }
    // A copy would close the same handle a second time.
    ModuleReader(const ModuleReader &) = delete;
    ModuleReader &operator=(const ModuleReader &) = delete;

    int32_t Read(void *buffer, int32_t bytes, bool *error) override {
        int32_t got = 0;
        int32_t stop = 0;
        // A fault and a negative count are treated alike: *error is set and 0 is returned. A plain
        // 0 without *error is the normal end of the stream.
        if (!RunGuarded([&] {
                got = exports_.getData(handle_, static_cast<char *>(buffer), bytes, &stop);
            }) ||
            got < 0) {
            if (error)
                *error = true;
            return 0;
        }
        // A module may report more bytes than it was asked for; the cap keeps callers from
        // counting past the end of their buffer.
        return std::min(got, bytes);
    }
    int32_t Seek(int32_t ms) override {
        int32_t moved = 0;
        // A reader without setTime, a faulting call and a module that answers 0 all give 0, which
        // callers take as "not moved". CanSeek() tells the first case apart.
        if (!exports_.setTime || !RunGuarded([&] { moved = exports_.setTime(handle_, ms); }))
            return 0;
        return moved;
    }
    bool CanSeek() const override { return exports_.setTime != nullptr; }

private:
    ReadExports exports_;
    intptr_t handle_;
};

// The wave format of a PCM or float stream: plain for up to two channels, extensible beyond.
WAVEFORMATEXTENSIBLE WaveFormatOf(const PcmFormat &f) {
    WAVEFORMATEXTENSIBLE x{};
    WAVEFORMATEX &w = x.Format;
    w.nChannels = static_cast<WORD>(f.channels);
    w.nSamplesPerSec = static_cast<DWORD>(f.rate);
    w.wBitsPerSample = static_cast<WORD>(f.bits);
    // Block align is the size of one frame in bytes: 2 channels of 16 bits give 2 * 2 = 4, and at
    // 44100 Hz the line below gives 176400 bytes per second.
    w.nBlockAlign = static_cast<WORD>(f.channels * (f.bits / 8));
    w.nAvgBytesPerSec = w.nSamplesPerSec * w.nBlockAlign;
    if (f.channels <= 2) {
        w.wFormatTag = f.isFloat ? WAVE_FORMAT_IEEE_FLOAT : WAVE_FORMAT_PCM;
        return x;
    }
    w.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
    // cbSize counts only the bytes that follow the basic WAVEFORMATEX. It stays 0 in the plain
    // form above, where the extra fields are not used.
    w.cbSize = sizeof(WAVEFORMATEXTENSIBLE) - sizeof(WAVEFORMATEX);
    x.Samples.wValidBitsPerSample = w.wBitsPerSample;
    // A mask of 0 assigns no speaker positions to the channels.
    x.dwChannelMask = 0;
    x.SubFormat = f.isFloat ? kSubtypeFloat : kSubtypePcm;
    return x;
}

// The audio compression manager, loaded on first use: only a conversion needs it, and under
// Wine each library a start loads costs start-up time. Kept for the process.
struct AcmLibrary {
    // decltype only names the functions of msacm.h and never calls them, so the pointer types
    // follow the header while the addresses come from GetProcAddress.
    decltype(&acmStreamOpen) open = nullptr;
    decltype(&acmStreamSize) size = nullptr;
    decltype(&acmStreamPrepareHeader) prepare = nullptr;
    decltype(&acmStreamConvert) convert = nullptr;
    decltype(&acmStreamUnprepareHeader) unprepare = nullptr;
    decltype(&acmStreamClose) close = nullptr;

    AcmLibrary() {
        // There is no matching FreeLibrary, so the pointers stay valid until the process ends. If
        // the load fails they all stay null and Complete() is false.
        const HMODULE module = LoadLibraryW(L"msacm32.dll");
        if (!module)
            return;
        // F is deduced from the member passed in, so each address is cast to exactly the type that
        // its member declares.
        const auto find = [module]<typename F>(F &function, const char *name) {
            function = reinterpret_cast<F>(reinterpret_cast<void *>(GetProcAddress(module, name)));
        };
        find(open, "acmStreamOpen");
        find(size, "acmStreamSize");
        find(prepare, "acmStreamPrepareHeader");
        find(convert, "acmStreamConvert");
        find(unprepare, "acmStreamUnprepareHeader");
        find(close, "acmStreamClose");
    }
    // Checked as a whole before the first use, so the converter never has to test a single
    // function.
    [[nodiscard]] bool Complete() const {
        return open && size && prepare && convert && unprepare && close;
    }
};

const AcmLibrary &Acm() {
    // A local static is built once, on the first call, even if several threads arrive together. A
    // failed load is therefore not tried again in this process.
    static const AcmLibrary library;
    return library;
}

// Converts what the inner reader delivers with an ACM stream.
class ConvertingReader final : public PcmReader {
public:
    // Takes ownership of the inner reader but opens nothing. Start() must return true before
    // Read() is called.
    ConvertingReader(std::unique_ptr<PcmReader> inner, const PcmFormat &from, const PcmFormat &to)
        : inner_(std::move(inner)), from_(from), to_(to) {}
    ~ConvertingReader() override {
        if (prepared_)
            Acm().unprepare(stream_, &header_, 0);
        if (stream_)
            Acm().close(stream_, 0);
    }
    ConvertingReader(const ConvertingReader &) = delete;
    ConvertingReader &operator=(const ConvertingReader &) = delete;

    // Opens the stream and prepares one header that every later step uses again. After a failure
    // the object is only good for destruction, which releases whatever had been acquired by then.
    [[nodiscard]] bool Start() {
        WAVEFORMATEXTENSIBLE src = WaveFormatOf(from_);
        WAVEFORMATEXTENSIBLE dst = WaveFormatOf(to_);
        const AcmLibrary &acm = Acm();
        if (!acm.Complete() || acm.open(&stream_, nullptr, &src.Format, &dst.Format, nullptr, 0, 0,
                                        ACM_STREAMOPENF_NONREALTIME) != 0) {
            // Marks the stream as not open, so the destructor does not close it. The later failure
            // returns leave stream_ set, and the destructor closes it.
            stream_ = nullptr;
            return false;
        }
        // Rounds the chunk down to whole source frames: with 6-byte frames 65536 % 6 is 4, so the
        // chunk is 65532. The max avoids a division by zero when the block align is 0, as it is
        // for fewer than 8 bits per sample.
        const DWORD chunk =
            kConvertChunk - kConvertChunk % std::max<DWORD>(src.Format.nBlockAlign, 1);
        // Asks the converter how much room the output of one full source chunk needs. As no step
        // hands over more than a chunk, converted_ keeps this size.
        DWORD dstSize = 0;
        if (acm.size(stream_, chunk, &dstSize, ACM_STREAMSIZEF_SOURCE) != 0 || dstSize == 0)
            return false;
        // The header keeps raw pointers into these two vectors from here on, so neither may be
        // resized or reassigned later.
        source_.resize(chunk);
        converted_.resize(dstSize);
        header_.cbStruct = sizeof header_;
        header_.pbSrc = source_.data();
        header_.cbSrcLength = chunk;
        header_.pbDst = converted_.data();
        header_.cbDstLength = dstSize;
        if (acm.prepare(stream_, &header_, 0) != 0)
            return false;
        prepared_ = true;
        return true;
    }

    // Fills the buffer as far as it can, converting again whenever pending_ runs dry. With 600
    // pending bytes and 1000 wanted, it copies 600, converts a step, copies 400 and leaves the
    // rest for the next call. Fewer bytes than asked means the end or a failure.
    int32_t Read(void *buffer, int32_t bytes, bool *error) override {
        auto *out = static_cast<uint8_t *>(buffer);
        int32_t done = 0;
        while (done < bytes) {
            if (pendingStart_ < pending_.size()) {
                const std::size_t n = std::min<std::size_t>(pending_.size() - pendingStart_,
                                                            static_cast<std::size_t>(bytes - done));
                std::memcpy(out + done, pending_.data() + pendingStart_, n);
                pendingStart_ += n;
                done += static_cast<int32_t>(n);
                continue;
            }
            // Checked only after pending_ is used up, so output of the last step is still
            // delivered.
            if (finished_)
                break;
            (void)ConvertMore(error);
        }
        return done;
    }
    int32_t Seek(int32_t ms) override {
        // Buffers and end flags are dropped only when the inner reader really moved. On 0
        // everything stays, and reading goes on from the old position. Clearing the flags lets a
        // stream that had already ended be read again.
        const int32_t moved = inner_->Seek(ms);
        if (moved) {
            pending_.clear();
            pendingStart_ = 0;
            sourceFill_ = 0;
            finished_ = false;
            innerEnded_ = false;
        }
        return moved;
    }
    bool CanSeek() const override { return inner_->CanSeek(); }

private:
    // One convert step into pending_; false when nothing more will come.
    bool ConvertMore(bool *error) {
        // The inner reader may deliver less than asked, so it is called until the chunk is full or
        // the source has ended.
        while (!innerEnded_ && sourceFill_ < source_.size()) {
            const int32_t got =
                inner_->Read(source_.data() + sourceFill_,
                             static_cast<int32_t>(source_.size() - sourceFill_), error);
            // 0 stands for both the end and a failure; on a failure the inner reader has set
            // *error itself. The bytes gathered so far are still converted.
            if (got <= 0) {
                innerEnded_ = true;
                break;
            }
            sourceFill_ += static_cast<std::size_t>(got);
        }
        header_.cbSrcLength = static_cast<DWORD>(sourceFill_);
        header_.cbSrcLengthUsed = 0;
        header_.cbDstLengthUsed = 0;
        // Before the end only whole blocks are converted, and the remainder waits for more data.
        // The end flag asks the converter to give out what it still holds as well.
        const DWORD flags = innerEnded_ ? ACM_STREAMCONVERTF_END : ACM_STREAMCONVERTF_BLOCKALIGN;
        if (Acm().convert(stream_, &header_, flags) != 0) {
            if (error)
                *error = true;
            finished_ = true;
            return false;
        }
        // Moves the unused tail to the front for the next step. With 65532 bytes buffered and
        // 65000 used, 532 bytes move, and the next inner read starts at offset 532. The min keeps
        // the subtraction from going below zero.
        const DWORD used = std::min<DWORD>(header_.cbSrcLengthUsed, sourceFill_);
        std::memmove(source_.data(), source_.data() + used, sourceFill_ - used);
        sourceFill_ -= used;
        // The output is copied out of converted_ because the next step writes over that buffer.
        pending_.assign(converted_.begin(), converted_.begin() + header_.cbDstLengthUsed);
        pendingStart_ = 0;
        // At the end, a step that yields nothing means nothing more can come; before it, a step
        // that neither takes nor yields anything would never progress.
        if (pending_.empty() && (innerEnded_ || used == 0)) {
            if (!innerEnded_ && error)
                *error = true;
            finished_ = true;
        }
        return !pending_.empty();
    }

    std::unique_ptr<PcmReader> inner_;
    PcmFormat from_;
    PcmFormat to_;
    HACMSTREAM stream_ = nullptr;
    ACMSTREAMHEADER header_{};
    bool prepared_ = false;
    std::vector<uint8_t> source_;
    // Bytes at the front of source_ that still wait for conversion; never more than
    // source_.size().
    std::size_t sourceFill_ = 0;
    std::vector<uint8_t> converted_;
    std::vector<uint8_t> pending_;
    // Bytes of pending_ already delivered; once it equals pending_.size(), Read() needs another
    // step.
    std::size_t pendingStart_ = 0;
    // Stops reading from the inner reader only. Conversion goes on until finished_ is set, since
    // buffered input and output held by the converter may remain.
    bool innerEnded_ = false;
    bool finished_ = false;
};

// The reader for the request: as delivered, or through a converter when the formats differ.
std::unique_ptr<PcmReader> Adjusted(std::unique_ptr<PcmReader> reader, const PcmFormat &delivered,
                                    int32_t length, VelmorDecodeRequest &request) {
    // WantedFormat settles what the request leads to for this delivered format. request.length is
    // written only when a reader is returned.
    const PcmFormat wanted = WantedFormat(request, delivered);
    if (wanted == delivered) {
        request.length = length;
        return reader;
    }
    auto converter = std::make_unique<ConvertingReader>(std::move(reader), delivered, wanted);
    // On failure the converter goes out of scope with the inner reader it owns, which also closes
    // the module's handle.
    if (!converter->Start()) {
        request.result = VELMOR_DECODE_OPEN_FAILED;
        return nullptr;
    }
    request.length = ScaleLength(length, delivered, wanted);
    return converter;
}

// Opens a path for decoding. It tries the modules with a usable extended reader in turn and, if
// the caller allows playback, then has a module play the file. A null reader means failure.
class ModuleDecoderSource final : public DecoderSource {
public:
    ModuleDecoderSource(InputPluginHost &inputs, ConfigStore *config, InputInfoPort &port)
        : inputs_(inputs), config_(config), port_(port) {}

    std::unique_ptr<PcmReader> Open(std::u16string_view path, VelmorDecodeRequest &request,
                                    bool playback) override {
        const bool wantFloat = (request.flags & VELMOR_DECODE_FLOAT) != 0;
        bool anyTried = false;
        for (int cursor = 0;;) {
            // On entry cursor is the first slot to try, on return the slot found. If slots 2 and 5
            // take the path, it runs 0, 2, 3, 5, 6 and then -1, which ends the loop.
            InputModule *module = inputs_.FindInputModule(path, &cursor);
            if (!module || cursor < 0)
                break;
            // Must come before the continue statements below, or a module that fails would be
            // found again without end.
            ++cursor;
            const ReadExports exports = ReadExportsOf(inputs_, *module);
            if (!exports.Usable())
                continue;
            // Set once a module has a usable reader, even if its open then fails. It keeps "no
            // module" apart from "open failed" after the loop.
            anyTried = true;
            int32_t length = -1;
            // The format is passed in both directions: the module sees the requested values and
            // overwrites them with what it will deliver.
            PcmFormat delivered{request.bitsPerSample, request.channels, request.sampleRate, false};
            intptr_t handle = 0;
            // Float is asked of the module when it has a float open; else the converter makes it.
            const bool floatOpen = wantFloat && (exports.openWideFloat || exports.openFloat);
            // Float is decided before wide: a module with only an ANSI float open is called
            // through that, even if it has a wide integer open. When openWide is null here,
            // openAnsi is not, because Usable() ensures open, and floatOpen then implies
            // openFloat.
            const OpenWideFunction openWide = floatOpen ? exports.openWideFloat : exports.openWide;
            const OpenAnsiFunction openAnsi = floatOpen ? exports.openFloat : exports.open;
            delivered.isFloat = floatOpen;
            if (floatOpen)
                delivered.bits = 32;
            if (openWide) {
                const std::wstring widePath = W(path);
                if (!RunGuarded([&] {
                        handle = openWide(widePath.c_str(), &length, &delivered.bits,
                                          &delivered.channels, &delivered.rate);
                    }))
                    handle = 0;
            } else {
                const std::string ansiPath = ToAnsiPath(path, ShortPathWin32);
                if (!RunGuarded([&] {
                        handle = openAnsi(ansiPath.c_str(), &length, &delivered.bits,
                                          &delivered.channels, &delivered.rate);
                    }))
                    handle = 0;
            }
            if (handle == 0) {
                request.result = VELMOR_DECODE_OPEN_FAILED;
                continue;
            }
            // The handle gets its owner before the format is checked, so every way out from here
            // closes it.
            auto reader = std::make_unique<ModuleReader>(exports, handle);
            if (delivered.bits <= 0 || delivered.channels <= 0 || delivered.rate <= 0) {
                request.result = VELMOR_DECODE_OPEN_FAILED;
                continue; // a format we cannot describe: the reader closes the handle
            }
            return Adjusted(std::move(reader), delivered, length, request);
        }
        // After the loop request.result holds the reason for the failure, and ByPlaying keeps it
        // when it finds no module.
        if (!anyTried)
            request.result = VELMOR_DECODE_NO_MODULE;
        // Playing the file is the last resort and needs the caller's consent through the playback
        // flag.
        if (!playback)
            return nullptr;
        return ByPlaying(path, request);
    }

private:
    std::unique_ptr<PcmReader> ByPlaying(std::u16string_view path, VelmorDecodeRequest &request) {
        // With a cursor, files no module takes are not handed to the default extension's module.
        int cursor = 0;
        InputModule *module = inputs_.FindInputModule(path, &cursor);
        if (!module)
            return nullptr;
        // Playing it for us would end the user's playback.
        if (module == port_.Playing().module) {
            request.result = VELMOR_DECODE_OPEN_FAILED;
            return nullptr;
        }
        // OpenByPlaying fills in format and length, which then pass the same format check and
        // conversion as an extended reader's.
        PcmFormat delivered;
        int32_t length = -1;
        std::unique_ptr<PcmReader> reader =
            OpenByPlaying(inputs_, config_, *module, path, request, &delivered, &length);
        if (!reader)
            return nullptr;
        if (delivered.bits <= 0 || delivered.channels <= 0 || delivered.rate <= 0) {
            request.result = VELMOR_DECODE_OPEN_FAILED;
            return nullptr;
        }
        return Adjusted(std::move(reader), delivered, length, request);
    }

    InputPluginHost &inputs_;
    ConfigStore *config_;
    InputInfoPort &port_;
};

} // namespace

struct ExtendedInfoHost::Impl {
    // Members are built in the order of their declaration, and bridge and decoders are both given
    // port. It has to stay first, so that it exists before them and outlives them.
    Impl(InputPluginHost &inputs, ConfigStore *config)
        : port(inputs), bridge(port), decoders(inputs, config, port) {}
    InputInfoPort port;
    ExtendedInfoBridge bridge;
    ModuleDecoderSource decoders;
};

ExtendedInfoHost::ExtendedInfoHost(InputPluginHost &inputs, ConfigStore *config)
    : impl_(std::make_unique<Impl>(inputs, config)) {}

// Defined here because destroying the unique_ptr needs the complete Impl type.
ExtendedInfoHost::~ExtendedInfoHost() = default;

void ExtendedInfoHost::SetNowPlayingQuery(NowPlayingQuery query) {
    impl_->port.SetQuery(std::move(query));
}

// This and the following field calls go to the bridge, which gets at the modules through the port.
int32_t ExtendedInfoHost::GetExtendedFileInfo(std::u16string_view path, std::u16string_view field,
                                              char16_t *buffer, int32_t chars) {
    return impl_->bridge.GetWide(path, field, buffer, chars);
}

int32_t ExtendedInfoHost::GetExtendedFileInfoAnsi(std::string_view path, std::string_view field,
                                                  char *buffer, int32_t bytes) {
    return impl_->bridge.GetAnsi(path, field, buffer, bytes);
}

int32_t ExtendedInfoHost::SetExtendedFileInfo(std::u16string_view path, std::u16string_view field,
                                              std::u16string_view value) {
    return impl_->bridge.SetWide(path, field, value);
}

int32_t ExtendedInfoHost::SetExtendedFileInfoAnsi(std::string_view path, std::string_view field,
                                                  std::string_view value) {
    return impl_->bridge.SetAnsi(path, field, value);
}

int32_t ExtendedInfoHost::WriteExtendedFileInfo() {
    return impl_->bridge.Write();
}

// The reference points into impl_ and is valid only as long as this host.
DecoderSource &ExtendedInfoHost::Decoders() {
    return impl_->decoders;
}

// Module handles are the addresses of InputModule objects, so the bridge has to drop this one
// while the address still stands for this module.
void ExtendedInfoHost::ModuleUnloading(const InputModule &module) {
    impl_->bridge.Forget(&module);
}

} // namespace velmor

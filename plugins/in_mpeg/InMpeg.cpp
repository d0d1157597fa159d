// in_mpeg.dll: plays MPEG audio (MPEG 1/2/2.5, layers I-III) with libmpg123 on the decoder
// shell, gapless (the encoder delay and padding trimmed). Tags are ID3v2/ID3v1, read and
// written; writing rewrites the file beside it and replaces it.
#include "MpegFile.h"
#include "base/win32/Handles.h"
#include "base/win32/ReplacementFile.h"
#include "decoder_shell/DecoderPlugin.h"
#include "media/Id3.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velmor::inmpeg {
namespace {

using decoder::File;
using decoder::SampleKind;

HANDLE OpenForReading(const wchar_t *path) {
    return CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
}

std::u16string LengthText(std::int32_t ms) {
    const std::string s = std::to_string(ms / 60000) + ":" +
                          std::string(ms / 1000 % 60 < 10 ? "0" : "") +
                          std::to_string(ms / 1000 % 60);
    return std::u16string(s.begin(), s.end());
}

class MpegDecoder final : public decoder::Decoder {
public:
    explicit MpegDecoder(std::unique_ptr<MpegFile> file) : file_(std::move(file)) {
        info_.sampleRate = static_cast<std::uint32_t>(file_->Rate());
        info_.channels = file_->Channels();
        info_.bits = file_->BitsPerSample();
        info_.frames = file_->LengthSamples();
        info_.bitrateKbps = file_->BitrateKbps();
        info_.format = FormatInformation(*file_);
    }

    const decoder::StreamInfo &Info() const override { return info_; }

    std::optional<std::u16string> Tag(std::string_view field) const override {
        std::string name;
        if (!IsId3Field(field, &name))
            return std::nullopt;
        const auto it = file_->Probe().tags.find(name);
        if (it == file_->Probe().tags.end())
            return std::nullopt;
        return it->second;
    }

    std::u16string Description() const override {
        std::u16string text = info_.format;
        text += u"\nДлительность: " + LengthText(file_->LengthMs());
        for (const auto &[field, value] : file_->Probe().tags)
            text += u"\n" + std::u16string(field.begin(), field.end()) + u": " + value;
        return text;
    }

    // A read that fails is the end, or a stream damaged beyond resync.
    int Read(void *out, int maxFrames, SampleKind) override {
        const int frameBytes = file_->BytesPerFrame();
        const long got = file_->Read(out, static_cast<std::size_t>(maxFrames) * frameBytes);
        if (got < 0)
            return -1;
        return static_cast<int>(got / frameBytes);
    }

    bool Seek(std::uint64_t frame) override { return file_->SeekSample(frame) >= 0; }

private:
    std::unique_ptr<MpegFile> file_;
    decoder::StreamInfo info_;
};

// libmpg123 decodes to 16-bit integers or to floats, chosen when the stream opens.
std::unique_ptr<decoder::Decoder> OpenMpeg(std::unique_ptr<File> file, SampleKind kind) {
    auto mpeg = MpegFile::Open(file->ReleaseHandle(), kind == SampleKind::Float);
    if (!mpeg)
        return nullptr;
    return std::make_unique<MpegDecoder>(std::move(mpeg));
}

std::unique_ptr<decoder::Decoder> OpenIntegers(std::unique_ptr<File> file) {
    return OpenMpeg(std::move(file), SampleKind::Integer);
}

// ---- tag writing: by rewriting the file ----

bool ReadExact(HANDLE file, std::uint64_t at, void *buffer, std::size_t bytes) {
    auto *out = static_cast<std::uint8_t *>(buffer);
    for (std::size_t done = 0; done < bytes;) {
        OVERLAPPED where{};
        const std::uint64_t pos = at + done;
        where.Offset = static_cast<DWORD>(pos);
        where.OffsetHigh = static_cast<DWORD>(pos >> 32);
        DWORD got = 0;
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes - done, 1 << 20));
        if (!ReadFile(file, out + done, want, &got, &where) || got == 0)
            return false;
        done += got;
    }
    return true;
}

// Tags larger than this (pictures in the hundreds of megabytes) are refused, not truncated.
constexpr std::uint64_t kMaxEditedTag = 64u << 20;

struct EditedFile {
    std::vector<std::uint8_t> tag; // the new leading ID3v2 tag (may be empty)
    std::uint64_t copyFrom = 0;    // everything from here to copyTo is copied unchanged:
    std::uint64_t copyTo = 0;      // stacked tags, junk, the audio frames, trailing tags
    std::vector<std::uint8_t> v1;  // the patched ID3v1 block, if the file had one
};

// Plans the edit from the file as it is: only the first ID3v2 tag and the ID3v1 block change.
std::optional<EditedFile> PlanEdit(HANDLE in, const TagFields &changes) {
    const auto probe = inmpeg::ProbeMpegFile(in);
    if (!probe)
        return std::nullopt; // not our file, or unreadable: never rewritten
    EditedFile e;
    std::uint8_t head[kId3v2HeaderSize] = {};
    std::uint64_t tagSize = 0;
    if (probe->fileSize >= sizeof head && ReadExact(in, 0, head, sizeof head))
        tagSize = Id3v2TotalSize(head).value_or(0);
    if (tagSize > kMaxEditedTag || tagSize > probe->audioStart)
        return std::nullopt;
    std::vector<std::uint8_t> old(static_cast<std::size_t>(tagSize));
    if (!ReadExact(in, 0, old.data(), old.size()))
        return std::nullopt;
    auto tag = EditId3v2(old, changes);
    if (!tag)
        return std::nullopt; // a damaged tag: rewriting it would lose what we cannot read
    e.tag = std::move(*tag);
    e.copyFrom = tagSize;
    e.copyTo = probe->audioEnd;
    if (probe->audioEnd < probe->fileSize) {
        e.v1.resize(kId3v1Size);
        if (!ReadExact(in, probe->audioEnd, e.v1.data(), e.v1.size()))
            return std::nullopt;
        PatchId3v1(e.v1, changes);
    }
    return e;
}

// A new file next to the old one (the edited tags around the untouched rest), then an atomic
// replace: a failure at any step leaves the original as it was.
bool RewriteTags(const std::wstring &path, const TagFields &changes) {
    // A read-only file is the user's "do not change"; not every file system refuses the
    // replace by itself.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY))
        return false;
    FileHandle in(OpenForReading(path.c_str()));
    if (!in)
        return false;
    const auto plan = PlanEdit(in.Get(), changes);
    if (!plan)
        return false;
    ReplacementFile out(path);
    if (!out.Valid())
        return false;
    bool written = out.Write(plan->tag.data(), plan->tag.size());
    std::vector<std::uint8_t> chunk(1 << 20);
    for (std::uint64_t at = plan->copyFrom; written && at < plan->copyTo;) {
        const auto n =
            static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), plan->copyTo - at));
        written = ReadExact(in.Get(), at, chunk.data(), n) && out.Write(chunk.data(), n);
        at += n;
    }
    written = written && out.Write(plan->v1.data(), plan->v1.size());
    in.Reset(); // the replace needs the original closed
    return written && out.Commit();
}

std::optional<std::string> Id3Key(std::string_view field) {
    std::string name;
    if (!IsId3Field(field, &name))
        return std::nullopt;
    return name;
}

std::u16string WhyUnreadable(const std::wstring &) {
    return u"Файл не удаётся воспроизвести: это не MPEG-аудио или файл повреждён.";
}

const decoder::Codec kMpeg = {
    u"MPEG",
    u"Модуль MPEG-аудио Velmor 1.0",
    "MP3;MP2;MP1;MPA",
    u"Файлы MPEG-аудио (*.MP3;*.MP2;*.MP1;*.MPA)",
    u"Модуль чтения MPEG-аудио для Velmor\n"
    u"MPEG 1, 2 и 2.5, уровни I–III; воспроизведение без пауз.\n\n"
    u"Декодер: libmpg123 1.31.2, (c) 1995-2020 участники проекта mpg123,\n"
    u"распространяется на условиях GNU LGPL 2.1; исходный код — пакет mpg123 Debian 12.\n"
    u"Полный текст лицензии — в папке Licenses программы: libmpg123.txt.",
    OpenIntegers,
    nullptr,
    OpenMpeg,
    Id3Key,
    RewriteTags,
    WhyUnreadable,
};

} // namespace
} // namespace velmor::inmpeg

using velmor::InputModule;
VELMOR_DECODER_PLUGIN_EXPORTS(velmor::inmpeg::kMpeg)

// Titles of playlist entries: the lookup chain, the fix-ups, numbered titles and captions, the
// tag providers and the title messages. Everything that reaches outside (hooks, plug-ins, the
// title-format service) goes through TitleHost.
#include "playlist/Titles.h"

#include "base/PathText.h"
#include "base/Text.h"
#include "platform/CodePage.h"

#include <algorithm>
#include <cstring>

namespace velmor {

namespace {

// Longest text read from a plug-in's buffer or callback: their terminators are not trusted.
constexpr std::size_t kForeignTextChars = 32768;

// Stops at the first zero or at limit, whichever comes first, and does not read the unit at limit.
// Null gives an empty view. The view points into the caller's buffer, so copy it before that
// buffer is released or reused.
std::u16string_view Bounded(const char16_t *text, std::size_t limit = kForeignTextChars) {
    if (text == nullptr)
        return {};
    std::size_t length = 0;
    while (length < limit && text[length] != 0)
        ++length;
    return {text, length};
}

// The byte form of the reader above; here limit counts bytes, not characters.
std::string_view Bounded(const char *text, std::size_t limit = kForeignTextChars) {
    if (text == nullptr)
        return {};
    std::size_t length = 0;
    while (length < limit && text[length] != 0)
        ++length;
    return {text, length};
}

std::u16string Cut(std::u16string_view text, std::size_t limit) {
    return std::u16string(CutUtf16(text, limit));
}

// Digits come out lowest first, so they are collected in a buffer and appended backwards. The
// do-while makes 0 give one digit, and 24 places hold the 20 digits of the largest uint64_t. Width
// is a minimum: 7 with width 3 becomes two blanks and "7", while a longer number is written whole.
void AppendNumber(std::u16string &out, uint64_t value, std::size_t width = 0, char16_t pad = u' ') {
    char16_t digits[24];
    std::size_t n = 0;
    do {
        digits[n++] = char16_t(u'0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (std::size_t i = n; i < width; ++i)
        out.push_back(pad);
    while (n > 0)
        out.push_back(digits[--n]);
}

// Reads an optional minus and the digits after it, and ignores the rest: "-12ab" gives -12, "abc"
// or an empty text gives 0. Capping at INT32_MAX after each digit keeps value * 10 inside int64_t
// however many digits follow.
int64_t LeadingInteger(std::u16string_view text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && text[i] == u'-') {
        negative = true;
        ++i;
    }
    int64_t value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        value = std::min<int64_t>(value * 10 + (text[i] - u'0'), INT32_MAX);
    return negative ? -value : value;
}

// Whole seconds, rounded down: 1999 ms gives 1. Every negative time becomes -1, the mark for an
// unknown length.
int32_t SecondsFromMs(int32_t ms) {
    return ms < 0 ? -1 : ms / 1000;
}

// A title that came from a plug-in or the formatter: bounded, on one line.
void Tidy(std::u16string &title) {
    // Takes just the size of the cut, which shortens the title in place without a second copy.
    title.resize(CutUtf16(title, kTitleChars).size());
    BlankLineBreaks(title);
}

// The callable holds host by reference, so it must not outlive the host. The providers built from
// it below are locals of a single call.
ExtendedInfoSource InfoOf(TitleHost &host) {
    return [&host](std::u16string_view path, std::u16string_view field) {
        return host.ExtendedInfo(path, field);
    };
}

// Formats format through service into output (size characters, size > 0).
void FormatThrough(Dispatchable *service, const std::u16string &format, char16_t *output,
                   int32_t size, Dispatchable *provider, Dispatchable *parameters) {
    // If the service fails or writes nothing, the caller finds an empty string here instead of old
    // text.
    output[0] = 0;
    const char16_t *formatText = format.c_str();
    // Neither this count nor the dispatch result is examined; callers judge the outcome by the
    // text in output.
    int32_t written = 0;
    (void)DispatchInto(service, VELMOR_TITLE_FORMAT, &written, formatText, output, size, provider,
                       parameters);
    output[size - 1] = 0; // a foreign service may not terminate
    BlankLineBreaks(output);
}

} // namespace

std::string TitleHost::AnsiPath(std::u16string_view path) {
    return WideToAnsi(path);
}

// A path without a separator is returned whole, and one ending in a separator gives an empty name.
// The result is a view into path.
std::u16string_view FileNamePart(std::u16string_view path) {
    const std::size_t slash = path.find_last_of(u"\\/");
    return slash == std::u16string_view::npos ? path : path.substr(slash + 1);
}

// Drops just the last extension: "a.tar.gz" gives "a.tar". A name whose only dot comes first, such
// as ".profile", is kept whole, since cutting there would leave nothing.
std::u16string FileTitle(std::u16string_view path) {
    const std::u16string_view name = FileNamePart(CutUtf16(path, kFileTitlePathChars));
    const std::size_t dot = name.rfind(u'.');
    return std::u16string(dot == std::u16string_view::npos || dot == 0 ? name
                                                                       : name.substr(0, dot));
}

// Works from the path text alone and asks no host, plug-in or tag. A URL stays a URL up to the
// length limit instead of being reduced to its last part.
std::u16string PlaceholderTitleOf(std::u16string_view path) {
    std::u16string title = IsUrlPath(path) ? Cut(path, kTitleChars) : FileTitle(path);
    Tidy(title);
    return title;
}

// Sources are tried in order: the ANSI hook, the wide hook, the input plug-in, then a title made
// from the path. The first that answers ends the search. An empty path means the playing file, and
// without readNow nothing outside is asked at all.
TitleResult LookupTitle(TitleHost &host, std::u16string_view path, bool readNow) {
    TitleResult result;
    if (!readNow) {
        result.title = PlaceholderTitleOf(path);
        return result;
    }
    const std::u16string playing = host.PlayingPath();
    // Stream metadata is looked up only when the caller left the path empty; a URL passed
    // explicitly goes to the hooks with stream 0.
    const bool streamAllowed = path.empty();
    // A copy of its own, because the hook records below need a terminated string that lives until
    // the hooks return.
    const std::u16string file(path.empty() ? std::u16string_view(playing) : path);
    if (file.empty())
        return result; // nothing given and nothing playing
    // Also true when the caller passes the playing path itself. The comparison is exact, so
    // another spelling or letter case of the same file counts as a different one.
    const bool current = !playing.empty() && file == playing;
    int32_t stream = 0;
    if (streamAllowed && IsUrlPath(file)) {
        const std::optional<std::u16string> meta = host.ExtendedInfo(file, u"streammetadata");
        // Only the first character counts; a missing or empty answer means 0.
        stream = meta && !meta->empty() && (*meta)[0] == u'1' ? 1 : 0;
    }

    const TitleSettings settings = host.Settings();
    bool answered = false;
    int32_t hookLength = -1;
    if (settings.useExtTitles) {
        // The record below stores raw pointers to this string and the title buffer, so both must
        // stay alive and unchanged in size during the call.
        const std::string ansiFile = host.AnsiPath(file);
        std::vector<char> ansiTitle(VELMOR_TITLE_HOOK_CHARS, 0);
        VelmorTitleHookA ansi{ansiFile.c_str(), ansiTitle.data(), -1, stream};
        if (host.SendAnsiHook(ansi) != 0) {
            ansiTitle.back() = 0;
            result.title = AnsiToWide(Bounded(ansiTitle.data()));
            hookLength = ansi.lengthSec;
            answered = true;
        } else {
            // Reached only when the ANSI hook returned 0. The wide hook gets a fresh buffer, so
            // anything the first hook left behind is not mixed in.
            std::vector<char16_t> wideTitle(VELMOR_TITLE_HOOK_CHARS, 0);
            VelmorTitleHookW wide{file.c_str(), wideTitle.data(), -1, stream};
            if (host.SendWideHook(wide) != 0) {
                wideTitle.back() = 0;
                result.title = std::u16string(Bounded(wideTitle.data()));
                hookLength = wide.lengthSec;
                answered = true;
            }
        }
    }
    if (answered) {
        // The length was preset to -1, so finding it there means the hook gave a title without a
        // length. The input plug-in is then asked for the length alone, and its title is dropped.
        // Other negative values, such as -2, become -1 without asking.
        if (hookLength == -1) {
            std::u16string ignored;
            int32_t ms = -1;
            // After a failed call ms may hold anything, so it is set back to unknown.
            if (!host.InputFileInfo(file, current, ignored, ms))
                ms = -1;
            result.lengthSec = SecondsFromMs(ms);
        } else {
            result.lengthSec = hookLength < 0 ? -1 : hookLength;
        }
        Tidy(result.title);
        return result;
    }

    std::u16string title;
    int32_t ms = -1;
    // With no plug-in answer the title is the whole path, not just the file name.
    if (!host.InputFileInfo(file, current, title, ms)) {
        result.title = file;
        Tidy(result.title);
        return result;
    }
    BlankLineBreaks(title);
    // The plug-in answered but had no title; its length is still used below.
    if (title.empty())
        title = IsUrlPath(file) ? file : FileTitle(file);
    result.title = std::move(title);
    result.lengthSec = SecondsFromMs(ms);
    Tidy(result.title);
    return result;
}

// Bit 1 of fixTitles turns "%20" into a blank and bit 2 does so for underscores: "a_b%20c" gives
// "a b c" with 3 and "a_b c" with 1. With 0 the title is returned unchanged, without the length
// cut that applies otherwise.
std::u16string FixTitle(std::u16string_view title, uint8_t fixTitles) {
    if (fixTitles == 0)
        return std::u16string(title);
    const std::u16string_view source = CutUtf16(title, kFixTitleChars);
    std::u16string out;
    out.reserve(source.size());
    for (std::size_t i = 0; i < source.size(); ++i) {
        if (source[i] == u'_' && (fixTitles & 2) != 0) {
            out.push_back(u' ');
        } else if ((fixTitles & 1) != 0 && source.substr(i, 3) == u"%20") {
            out.push_back(u' ');
            // Together with the loop's own step this passes all three characters of "%20".
            i += 2;
        } else {
            out.push_back(source[i]);
        }
    }
    return out;
}

// Pads the number to the digits of entryCount so that numbers line up: with 250 entries, index 6
// gives two blanks and "7. " before the title. The cut applies to number and title together.
std::u16string NumberedTitle(std::size_t index, std::size_t entryCount, std::u16string_view title,
                             bool showNumbers) {
    if (!showNumbers)
        return Cut(title, kEntryTitleChars);
    constexpr std::size_t kWidthLimits[] = {10, 100, 1000, 10000};
    // Stands for lists of 10000 entries or more. Numbers above 99999 still appear in full, as the
    // width is only a minimum.
    std::size_t width = 5;
    for (std::size_t i = 0; i < std::size(kWidthLimits); ++i) {
        if (entryCount < kWidthLimits[i]) {
            width = i + 1;
            break;
        }
    }
    std::u16string text;
    AppendNumber(text, uint64_t(index) + 1, width);
    text.append(u". ");
    text.append(title);
    return Cut(text, kEntryTitleChars);
}

// Index 4, "Song" and 125 seconds give "5. Song - [2:05]". A length of 0 shows as [0:00], while a
// negative one leaves the bracket out. Minutes do not roll over into hours: 3725 seconds shows as
// [62:05].
std::u16string EntryCaption(std::size_t index, std::u16string_view title, int32_t lengthSec) {
    std::u16string prefix;
    AppendNumber(prefix, uint64_t(index) + 1);
    prefix.append(u". ");
    std::u16string suffix;
    if (lengthSec >= 0) {
        suffix.append(u" - [");
        AppendNumber(suffix, uint64_t(lengthSec) / 60);
        suffix.push_back(u':');
        AppendNumber(suffix, uint64_t(lengthSec) % 60, 2, u'0');
        suffix.push_back(u']');
    }
    // A long title is cut so that the length stays visible.
    const std::size_t room = kEntryTitleChars - prefix.size() - suffix.size();
    return prefix + Cut(title, room) + suffix;
}

// Unlike EntryCaption this carries no length, so the cut can simply fall on the end of the
// finished text.
std::u16string CurrentCaption(std::size_t index, std::u16string_view title) {
    std::u16string text;
    AppendNumber(text, uint64_t(index) + 1);
    text.append(u". ");
    text.append(title);
    return Cut(text, kEntryTitleChars);
}

TitleSource::Info PlayerTitleSource::LookupTitle(std::u16string_view path, bool readNow) {
    // The namespace must be spelled out: inside the class the member of the same name hides the
    // free function. Both FixTitle members below do this too.
    TitleResult found = velmor::LookupTitle(host_, path, readNow);
    return {std::move(found.title), found.lengthSec};
}

TitleSource::Info PlaceholderTitleSource::LookupTitle(std::u16string_view path, bool) {
    return {PlaceholderTitleOf(path), -1};
}

std::u16string PlaceholderTitleSource::FixTitle(std::u16string_view title) {
    return velmor::FixTitle(title, fixTitles_);
}

// Reads the settings on each call, so a changed option applies from the next title on, whereas the
// placeholder source uses its own stored fixTitles_.
std::u16string PlayerTitleSource::FixTitle(std::u16string_view title) {
    return velmor::FixTitle(title, host_.Settings().fixTitles);
}

// ---- tag providers ----

int32_t FileParameters::dispatch(int32_t code, void *result, void **args, int32_t count) {
    // Returns 0 for a foreign code or a missing argument. An unknown GUID still counts as handled
    // and gets a null answer. The path is handed out as a bare pointer, so the string behind it
    // must outlive this object.
    VelmorGuid what{};
    if (code != VELMOR_TITLE_PARAM_QUERY || !DispatchArg(args, count, 0, what))
        return 0;
    const void *answer = what == VELMOR_GUID_TITLE_PARAM_FILE ? path_ : nullptr;
    DispatchResult(result, answer);
    return 1;
}

// Each string has its own heap object, so the returned pointer stays valid when values_ grows and
// moves its elements. Holding strings directly would break this for short texts, which may be
// stored inside the string object itself.
const char16_t *TagValues::Keep(std::u16string value) {
    values_.push_back(std::make_unique<std::u16string>(std::move(value)));
    return values_.back()->c_str();
}

// Matches by address, not by text, so two equal values are released separately. Null or a pointer
// not handed out by Keep gives false and changes nothing.
bool TagValues::Release(const char16_t *value) {
    const auto found = std::find_if(values_.begin(), values_.end(),
                                    [value](const auto &kept) { return kept->c_str() == value; });
    if (found == values_.end())
        return false;
    values_.erase(found);
    return true;
}

namespace {

// Codes 10 and 20 of a provider whose values come from value(field, parameters).
template <typename ValueOf>
int32_t DispatchTags(TagValues &values, int32_t code, void *result, void **args, int32_t count,
                     ValueOf valueOf) {
    if (code == VELMOR_TITLE_TAG_VALUE) {
        const char16_t *field = nullptr;
        if (!DispatchArg(args, count, 0, field))
            return 0;
        // Stays null when the caller passes no second argument; that is not an error.
        Dispatchable *parameters = nullptr;
        (void)DispatchArg(args, count, 1, parameters);
        constexpr std::size_t kFieldNameChars = 256;
        std::optional<std::u16string> value;
        // Stops exceptions from the lookup here, so they do not run on into the service that made
        // the call.
        try {
            value = valueOf(Bounded(field, kFieldNameChars), parameters);
        } catch (...) {
            value.reset(); // out of memory: the field has no value
        }
        // A field without a value is still handled: the result is a null pointer and the return is
        // 1. A returned text stays in values until the release code arrives or the provider is
        // destroyed.
        const char16_t *answer = value ? values.Keep(std::move(*value)) : nullptr;
        DispatchResult(result, answer);
        return 1;
    }
    if (code == VELMOR_TITLE_TAG_RELEASE) {
        const char16_t *value = nullptr;
        if (!DispatchArg(args, count, 0, value))
            return 0;
        // The result says whether the pointer was held; the return value says only that the code
        // was handled.
        DispatchResult(result, int32_t{values.Release(value) ? 1 : 0});
        return 1;
    }
    return 0;
}

// The view points into text owned by the parameters object. No answer gives an empty view, for
// which FileTagProvider::Value reports no value.
std::u16string_view FileOf(Dispatchable *parameters) {
    const char16_t *path = nullptr;
    if (!DispatchInto(parameters, VELMOR_TITLE_PARAM_QUERY, &path, VELMOR_GUID_TITLE_PARAM_FILE))
        return {};
    return Bounded(path, kFixTitleChars);
}

} // namespace

std::optional<std::u16string> FileTagProvider::Value(std::u16string_view file,
                                                     std::u16string_view field) const {
    if (file.empty())
        return std::nullopt;
    if (field == u"filename")
        return std::u16string(file);
    // Gives the name of the innermost folder: "C:\Music\Rock\a.mp3" yields "Rock" and "C:\a.mp3"
    // yields "C:". Doubled separators are skipped by the loop below. For "\a.mp3" nothing remains,
    // so there is no value.
    if (field == u"folder") {
        const std::size_t slash = file.find_last_of(u"\\/");
        if (slash == std::u16string_view::npos)
            return std::nullopt;
        std::u16string_view folder = file.substr(0, slash);
        while (!folder.empty() && (folder.back() == u'\\' || folder.back() == u'/'))
            folder.remove_suffix(1);
        const std::u16string_view name = FileNamePart(folder);
        if (name.empty())
            return std::nullopt;
        return Cut(name, kFolderChars);
    }
    if (!info_)
        return std::nullopt;
    // Formats may say tracknumber, but the information source is asked for it as track.
    const std::u16string_view asked = field == u"tracknumber" ? u"track" : field;
    std::optional<std::u16string> value = info_(file, asked);
    if (!value || value->empty())
        return std::nullopt;
    value->resize(CutUtf16(*value, kTagValueChars).size());
    return value;
}

int32_t FileTagProvider::dispatch(int32_t code, void *result, void **args, int32_t count) {
    return DispatchTags(values_, code, result, args, count,
                        [this](std::u16string_view field, Dispatchable *parameters) {
                            return Value(FileOf(parameters), field);
                        });
}

// The caller's function is asked first. A result of -1 ends the search with no value, while null
// passes the field on to the file lookup below.
std::optional<std::u16string> CallerTagProviderW::Value(std::u16string_view field) {
    if (request_.value != nullptr) {
        const std::u16string name(field);
        VelmorWideChar *value = request_.value(name.c_str(), request_.user);
        if (value == reinterpret_cast<VelmorWideChar *>(intptr_t{-1}))
            return std::nullopt;
        if (value != nullptr) {
            // Copied before release, after which the caller's pointer may no longer be valid.
            // Release also runs for an empty text, which then means no value with no file lookup.
            std::u16string text(Bounded(value));
            if (request_.release != nullptr)
                request_.release(value, request_.user);
            if (text.empty())
                return std::nullopt;
            return text;
        }
    }
    const std::u16string_view file = Bounded(request_.file, kFixTitleChars);
    // These two come from the path itself, so they work even when the request does not ask for
    // extended info.
    if (field == u"filename" || field == u"folder" || request_.useExtendedInfo != 0)
        return file_.Value(file, field);
    return std::nullopt;
}

int32_t CallerTagProviderW::dispatch(int32_t code, void *result, void **args, int32_t count) {
    return DispatchTags(values_, code, result, args, count,
                        [this](std::u16string_view field, Dispatchable *) { return Value(field); });
}

// Unlike the wide provider this has no file lookup to fall back on: null, -1 and an empty text all
// mean no value.
int32_t CallerTagProviderA::dispatch(int32_t code, void *result, void **args, int32_t count) {
    return DispatchTags(
        values_, code, result, args, count,
        [this](std::u16string_view field, Dispatchable *) -> std::optional<std::u16string> {
            if (request_.value == nullptr)
                return std::nullopt;
            const std::string name = WideToAnsi(field);
            // The request has one member for file or user pointer; when a value function is set it
            // holds the latter.
            void *user = const_cast<void *>(request_.fileOrUser);
            char *value = request_.value(name.c_str(), user);
            if (value == nullptr || value == reinterpret_cast<char *>(intptr_t{-1}))
                return std::nullopt;
            std::u16string text = AnsiToWide(Bounded(value));
            if (request_.release != nullptr)
                request_.release(value, user);
            if (text.empty())
                return std::nullopt;
            return text;
        });
}

// ---- the title messages ----

void FormatTitleRequest(TitleHost &host, const VelmorTitleRequestA &request) {
    if (request.output == nullptr || request.outputSize <= 0)
        return;
    // From here on each early return leaves the caller an empty, terminated string.
    request.output[0] = 0;
    Dispatchable *service = host.Formatter();
    if (service == nullptr)
        return;
    const std::u16string format = request.format != nullptr
                                      ? AnsiToWide(Bounded(request.format, kTitleFormatLimit))
                                      : host.Settings().format;
    std::vector<char16_t> wide(kTitleChars + 1, 0);
    const int32_t wideSize = static_cast<int32_t>(wide.size());
    // This decides how fileOrUser is read: with a value function it is passed back untouched as
    // the user pointer, otherwise it is read as an ANSI path.
    if (request.value != nullptr) {
        CallerTagProviderA provider(request);
        FormatThrough(service, format, wide.data(), wideSize, &provider, nullptr);
    } else {
        const std::u16string file =
            AnsiToWide(Bounded(static_cast<const char *>(request.fileOrUser), kFixTitleChars));
        FileTagProvider provider(InfoOf(host));
        FileParameters parameters(file.c_str());
        FormatThrough(service, format, wide.data(), wideSize, &provider, &parameters);
    }
    const std::string ansi = WideToAnsi(Bounded(wide.data()));
    // Keeps one byte for the terminator: with outputSize 4, "Title" becomes "Tit". The limit
    // counts bytes after conversion, not characters.
    const std::size_t length = std::min(ansi.size(), std::size_t(request.outputSize) - 1);
    std::memcpy(request.output, ansi.data(), length);
    request.output[length] = 0;
    BlankLineBreaks(request.output);
}

void FormatTitleRequest(TitleHost &host, const VelmorTitleRequestW &request) {
    if (request.output == nullptr || request.outputSize <= 0)
        return;
    request.output[0] = 0;
    const std::u16string file(Bounded(request.file, kFixTitleChars));
    Dispatchable *service = host.Formatter();
    // Without a formatter the wide request still gets the file name, cut to leave room for the
    // terminator; the ANSI one stays empty.
    if (service == nullptr) {
        const std::u16string name(
            CutUtf16(FileNamePart(file), std::size_t(request.outputSize) - 1));
        std::copy(name.begin(), name.end(), request.output);
        request.output[name.size()] = 0;
        BlankLineBreaks(request.output);
        return;
    }
    const std::u16string format = request.format != nullptr
                                      ? std::u16string(Bounded(request.format, kTitleFormatLimit))
                                      : host.Settings().format;
    CallerTagProviderW provider(request, InfoOf(host));
    FileParameters parameters(file.c_str());
    // The service writes straight into the caller's buffer, as no conversion is needed.
    FormatThrough(service, format, request.output, request.outputSize, &provider, &parameters);
}

// Returns 1 only when formatting left a non-empty title. A null title or an empty file returns
// before the record is touched.
int32_t AnswerTitleHook(TitleHost &host, VelmorTitleHookW &record) {
    if (record.title == nullptr)
        return 0;
    const std::u16string file(Bounded(record.file, kFixTitleChars));
    if (file.empty())
        return 0;
    const bool eligible =
        record.stream != 0 || !IsUrlPath(file) || StartsWithNoCase(file, u"cda://");
    if (!eligible)
        return 0;
    record.title[0] = 0;
    record.lengthSec = -1;
    const std::optional<std::u16string> length = host.ExtendedInfo(file, u"length");
    // The type is asked for only when there is no length; either answer is enough to go on.
    if (!length && !host.ExtendedInfo(file, u"type"))
        return 0;
    if (length) {
        const int64_t ms = LeadingInteger(*length);
        // "185000" gives 185, and 1 to 999 ms give 0. Zero, negative or non-numeric text means
        // unknown.
        record.lengthSec = ms > 0 ? static_cast<int32_t>(ms / 1000) : -1;
    }
    Dispatchable *service = host.Formatter();
    if (service == nullptr)
        return 0;
    FileTagProvider provider(InfoOf(host));
    FileParameters parameters(file.c_str());
    // The record carries no buffer size, so title must have room for VELMOR_TITLE_HOOK_CHARS
    // units.
    FormatThrough(service, host.Settings().format, record.title, VELMOR_TITLE_HOOK_CHARS, &provider,
                  &parameters);
    return record.title[0] != 0 ? 1 : 0;
}

} // namespace velmor

// Titles of playlist entries: the lookup chain (title hooks, the input plug-in, the file name),
// the title fix-ups, numbered titles and captions, the tag providers the title-format service
// asks, and the logic behind the title messages 297, 298 and 851.
#pragma once

#include "playlist/Playlist.h"
#include "media/TitleFormat.h"
#include "velmor/Dispatchable.h"
#include "velmor/TitleFormatApi.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmor {

// Limits, in UTF-16 characters without the terminator.
inline constexpr std::size_t kTitleChars = VELMOR_TITLE_HOOK_CHARS - 1; // a looked-up title
inline constexpr std::size_t kEntryTitleChars = 399;                    // numbered titles
inline constexpr std::size_t kFixTitleChars = 1039;                     // fixTitle's copy
inline constexpr std::size_t kFileTitlePathChars = 1023; // path cut before taking its name
inline constexpr std::size_t kTagValueChars = 1023;      // one field of extended information
inline constexpr std::size_t kFolderChars = 259;         // the "folder" field

// The settings the title rules read (ini keys titlefmt, useexttitles, fixtitles, shownumsinpl).
struct TitleSettings {
    std::u16string format = std::u16string(kDefaultTitleFormat);
    bool useExtTitles = true;
    uint8_t fixTitles = 3; // bit 0: "%20" -> blank, bit 1: "_" -> blank
    bool showNumbers = true;
};

// Extended file information (field of path); nullopt when the field is not known.
using ExtendedInfoSource =
    std::function<std::optional<std::u16string>(std::u16string_view path, std::u16string_view)>;

// What the title rules need from the rest of the player. Called on the thread that looks the
// title up (the UI thread, under the playlist lock); the hooks are sent synchronously.
class TitleHost {
public:
    [[nodiscard]] virtual TitleSettings Settings() = 0;
    // Sends code 850 / 851 to the main window and returns the answer (non-zero: title written).
    virtual int32_t SendAnsiHook(VelmorTitleHookA &record) = 0;
    virtual int32_t SendWideHook(VelmorTitleHookW &record) = 0;
    // The input plug-in's title and length (ms, -1 when unknown) for path; `current` means path
    // is the file playing now, which the plug-in is asked about with a null name. False when no
    // input plug-in takes path.
    virtual bool InputFileInfo(std::u16string_view path, bool current, std::u16string &title,
                               int32_t &lengthMs) = 0;
    // The file playing now; empty when nothing is.
    [[nodiscard]] virtual std::u16string PlayingPath() = 0;
    [[nodiscard]] virtual std::optional<std::u16string> ExtendedInfo(std::u16string_view path,
                                                                     std::u16string_view field) = 0;
    // The title-format service interface; null when no component provides it.
    [[nodiscard]] virtual Dispatchable *Formatter() = 0;
    // path in the ANSI code page for the 850 record (default: plain conversion).
    [[nodiscard]] virtual std::string AnsiPath(std::u16string_view path);

protected:
    ~TitleHost() = default;
};

struct TitleResult {
    std::u16string title;   // at most kTitleChars, no line breaks
    int32_t lengthSec = -1; // -1: no length
};

// The lookup chain. readNow off: no file is read (a URL is its own title, else the file name).
// readNow on with an empty path: the file playing now, with stream metadata allowed.
[[nodiscard]] TitleResult LookupTitle(TitleHost &host, std::u16string_view path, bool readNow);

// The title an entry shows until its file is read: an address as it is, else the file name
// without folder and extension. Reads nothing; any thread.
[[nodiscard]] std::u16string PlaceholderTitleOf(std::u16string_view path);
// The file name of path without folder and extension (path first cut to 1023 characters).
[[nodiscard]] std::u16string FileTitle(std::u16string_view path);
// The file name of path without folder (the extension stays).
[[nodiscard]] std::u16string_view FileNamePart(std::u16string_view path);

// The fixtitles rules: bit 1 turns "_" into a blank, bit 0 "%20"; the result is at most
// kFixTitleChars characters unless fixTitles is 0 (then title is returned unchanged).
[[nodiscard]] std::u16string FixTitle(std::u16string_view title, uint8_t fixTitles);

// "%Nu. %s" with the number (index + 1) padded to the width of entryCount, or the title alone
// without showNumbers; at most kEntryTitleChars characters.
[[nodiscard]] std::u16string NumberedTitle(std::size_t index, std::size_t entryCount,
                                           std::u16string_view title, bool showNumbers);
// "%d. %s", and " - [%d:%02d]" with a length (seconds, >= 0); at most kEntryTitleChars.
[[nodiscard]] std::u16string EntryCaption(std::size_t index, std::u16string_view title,
                                          int32_t lengthSec);
// "%d. %s" of the current entry, for the main window.
[[nodiscard]] std::u16string CurrentCaption(std::size_t index, std::u16string_view title);

// The playlist's title source: the rules above over one host (which must outlive it).
class PlayerTitleSource final : public TitleSource {
public:
    explicit PlayerTitleSource(TitleHost &host) : host_(host) {}
    [[nodiscard]] Info LookupTitle(std::u16string_view path, bool readNow) override;
    [[nodiscard]] std::u16string FixTitle(std::u16string_view title) override;

private:
    TitleHost &host_;
};

// Titles for a list filled away from the UI thread: placeholders only (nothing is read, no
// message sent), fixed up by the `fixtitles` value taken when the source was made. Any thread.
class PlaceholderTitleSource final : public TitleSource {
public:
    explicit PlaceholderTitleSource(uint8_t fixTitles) : fixTitles_(fixTitles) {}
    [[nodiscard]] Info LookupTitle(std::u16string_view path, bool readNow) override;
    [[nodiscard]] std::u16string FixTitle(std::u16string_view title) override;

private:
    uint8_t fixTitles_;
};

// ---- tag providers and parameter objects for the title-format service ----

// Answers the file query {7CF804EA-...} with path (which must outlive the object).
class FileParameters final : public Dispatchable {
public:
    explicit FileParameters(const char16_t *path) : path_(path) {}
    int32_t VELMOR_THISCALL dispatch(int32_t code, void *result, void **args,
                                     int32_t count) override;

private:
    const char16_t *path_;
};

// Values handed out and not yet given back; a value's address stays put until released.
class TagValues {
public:
    const char16_t *Keep(std::u16string value);
    bool Release(const char16_t *value);
    [[nodiscard]] std::size_t Outstanding() const { return values_.size(); }

private:
    std::vector<std::unique_ptr<std::u16string>> values_;
};

// The built-in provider: "filename" is the file's path, "folder" the name of the folder that
// holds it, any other field the file's extended information ("tracknumber" asked as "track").
// The file comes from the parameter object. One formatting call at a time.
class FileTagProvider final : public Dispatchable {
public:
    explicit FileTagProvider(ExtendedInfoSource info) : info_(std::move(info)) {}
    [[nodiscard]] std::optional<std::u16string> Value(std::u16string_view file,
                                                      std::u16string_view field) const;
    [[nodiscard]] std::size_t Outstanding() const { return values_.Outstanding(); }
    int32_t VELMOR_THISCALL dispatch(int32_t code, void *result, void **args,
                                     int32_t count) override;

private:
    ExtendedInfoSource info_;
    TagValues values_;
};

// Code 298's provider: the caller's value function first; only a null answer (or no function)
// lets "filename", "folder" and, with useExtendedInfo, the file's extended information answer.
class CallerTagProviderW final : public Dispatchable {
public:
    CallerTagProviderW(const VelmorTitleRequestW &request, ExtendedInfoSource info)
        : request_(request), file_(info) {}
    [[nodiscard]] std::size_t Outstanding() const { return values_.Outstanding(); }
    int32_t VELMOR_THISCALL dispatch(int32_t code, void *result, void **args,
                                     int32_t count) override;

private:
    [[nodiscard]] std::optional<std::u16string> Value(std::u16string_view field);
    const VelmorTitleRequestW &request_;
    FileTagProvider file_;
    TagValues values_;
};

// Code 297's provider: only the caller's value function, through the ANSI code page.
class CallerTagProviderA final : public Dispatchable {
public:
    explicit CallerTagProviderA(const VelmorTitleRequestA &request) : request_(request) {}
    [[nodiscard]] std::size_t Outstanding() const { return values_.Outstanding(); }
    int32_t VELMOR_THISCALL dispatch(int32_t code, void *result, void **args,
                                     int32_t count) override;

private:
    const VelmorTitleRequestA &request_;
    TagValues values_;
};

// ---- the title messages (the message interface calls these with checked records) ----

// Code 297. Does nothing without output or size; without the service the output is emptied.
void FormatTitleRequest(TitleHost &host, const VelmorTitleRequestA &request);
// Code 298. Without the service the output is the file name without folder.
void FormatTitleRequest(TitleHost &host, const VelmorTitleRequestW &request);
// The player's own answer to code 851, when no plug-in answered first: 1 when it wrote a title.
[[nodiscard]] int32_t AnswerTitleHook(TitleHost &host, VelmorTitleHookW &record);

} // namespace velmor

// The path loader of PlaylistLoader.h.
#include "playlist/PlaylistLoader.h"

#include "base/Text.h"
#include "platform/AnsiPath.h"
#include "platform/CodePage.h"
#include "playlist/PlaylistPath.h"
#include "playlist/PlaylistReaders.h"
#include "velmor/PlaylistManagerApi.h"

#include <algorithm>
#include <charconv>
#include <set>

namespace velmor {
namespace {

// A longer curtain text is cut to this many characters before it is checked, so the script rule in
// AllowedCurtain sees only a ';' that lies inside the kept part.
constexpr std::size_t kCurtainChars = 1039;
constexpr std::size_t kShortcutTargetChars = 260;
constexpr std::u16string_view kScriptCurtain = u"javascript:onCommand(";

// Leading integer of a value, as the C library reads it; 0 when there is none.
std::int32_t IntegerOf(const char16_t *text) {
    if (text == nullptr)
        return 0;
    std::string digits;
    std::u16string_view view(text);
    while (!view.empty() && (view.front() == u' ' || view.front() == u'\t'))
        view.remove_prefix(1);
    // At most 16 characters are gathered, which fits a 64-bit integer, so the conversion cannot
    // overflow. The clamp then brings the value into range: "99999999999" becomes 2147483647
    // instead of wrapping.
    for (std::size_t i = 0; i < view.size() && digits.size() < 16; ++i) {
        const char16_t c = view[i];
        if ((c >= u'0' && c <= u'9') || (i == 0 && (c == u'-' || c == u'+')))
            digits.push_back(static_cast<char>(c));
        else
            break;
    }
    if (!digits.empty() && digits.front() == '+')
        digits.erase(0, 1);
    std::int64_t value = 0;
    (void)std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

// The text belongs to the information object, so it is to be used or copied while the item call is
// still running. A null result means the key has no value, which callers tell apart from an empty
// text.
const char16_t *InfoValue(Dispatchable *info, const char16_t *key) {
    return DispatchValue<const char16_t *>(info, VELMOR_PLI_VALUE, nullptr, key);
}

// Keeps the nesting count for LoadFinished.
class Depth {
public:
    Depth(int &depth, LoaderTarget &target) : depth_(depth), target_(target) { ++depth_; }
    ~Depth() {
        if (--depth_ == 0)
            target_.LoadFinished();
    }
    Depth(const Depth &) = delete;
    Depth &operator=(const Depth &) = delete;

private:
    int &depth_;
    LoaderTarget &target_;
};

} // namespace

std::optional<std::u16string> AllowedCurtain(std::u16string_view curtain,
                                             std::u16string_view prefix) {
    std::u16string kept(CutUtf16(curtain, kCurtainChars));
    std::u16string_view body = kept;
    if (!body.empty() && body.front() == u'a')
        body.remove_prefix(1);
    if (body.empty())
        return std::nullopt;
    // An empty prefix must be skipped here, since every text starts with the empty text and any
    // curtain would then be allowed.
    if (!prefix.empty() && body.starts_with(prefix))
        return kept;
    if (!body.starts_with(kScriptCurtain))
        return std::nullopt;
    // The search runs in kept, which still has the optional 'a', so the offset adds back what was
    // taken off body. For "ajavascript:onCommand(1);x" it is 1 + 21 = 22, the ';' is found at 24,
    // and the first 25 characters stay. Without a ';' the whole text stays.
    const std::size_t offset = kept.size() - body.size() + kScriptCurtain.size();
    const std::size_t semicolon = kept.find(u';', offset);
    if (semicolon != std::u16string::npos)
        kept.resize(semicolon + 1);
    return kept;
}

PlaylistLoader::PlaylistLoader(LoaderTarget &target, PlaylistFileAccess &files,
                               LoaderServices services, LoaderSettings settings)
    : target_(target), files_(files), services_(services), settings_(std::move(settings)) {}

// An empty hint is never taken, which is what lets Plan send a file without extension on to
// sniffing. The hint is copied because the service gets a bare pointer and a view need not end in
// a terminator.
bool PlaylistLoader::ServiceTakes(std::u16string_view typeHint) {
    if (services_.playlistManager == nullptr || typeHint.empty())
        return false;
    const std::u16string type(typeHint);
    const char16_t *text = type.c_str();
    return DispatchValue(services_.playlistManager, VELMOR_PLM_TAKES_TYPE, int32_t{0}, text) != 0;
}

std::optional<std::u16string> PlaylistLoader::FollowShortcuts(std::u16string_view given) {
    std::u16string path(given);
    // A shortcut to a shortcut is followed; a cycle, like a missing target, gives nothing.
    std::set<std::u16string> seen;
    // Each round replaces path by its target until it no longer looks like a shortcut. After 16
    // resolved hops a path that is still a shortcut gives nullopt. Keys are compared instead of
    // raw texts, so two spellings with the same PathKey count as one.
    for (int hop = 0; ClassifyPathText(path) == PathForm::Shortcut; ++hop) {
        if (hop == kMaxShortcutHops || services_.shortcuts == nullptr ||
            !seen.insert(PathKey(path)).second)
            return std::nullopt;
        const std::optional<std::u16string> target = services_.shortcuts->Resolve(path);
        if (!target || target->empty())
            return std::nullopt;
        path = std::u16string(CutUtf16(*target, kShortcutTargetChars));
    }
    return path;
}

// The text alone decides first, so addresses, CD paths and drive roots never reach the file
// system. KindOf comes before the type check: a folder named "x.m3u" is scanned as a folder, and a
// missing "x.m3u" becomes a plain entry instead of a failed read.
PathPlan PlaylistLoader::Plan(std::u16string_view path) {
    switch (ClassifyPathText(path)) {
    case PathForm::Shortcut:
        return PathPlan::Shortcut;
    case PathForm::CdDrive:
        return PathPlan::CdDrive;
    case PathForm::CdTrack:
        return PathPlan::PlainEntry;
    case PathForm::Url:
        return ServiceTakes(TypeHintOf(path)) ? PathPlan::PlaylistFile : PathPlan::PlainEntry;
    case PathForm::DriveRoot:
        return PathPlan::Folder;
    case PathForm::Other:
        break;
    }
    switch (files_.KindOf(path)) {
    case PlaylistFileAccess::Kind::Missing:
        return PathPlan::PlainEntry;
    case PlaylistFileAccess::Kind::Folder:
        return PathPlan::Folder;
    case PlaylistFileAccess::Kind::File:
        break;
    }
    if (ServiceTakes(TypeHintOf(path)))
        return PathPlan::PlaylistFile;
    return PathExtension(path).empty() ? PathPlan::Sniff : PathPlan::PlainEntry;
}

bool PlaylistLoader::IsLongWork(PathPlan plan) {
    switch (plan) {
    case PathPlan::Folder:
    case PathPlan::PlaylistFile:
    case PathPlan::Sniff:
        return true;
    case PathPlan::Shortcut:
    case PathPlan::CdDrive:
    case PathPlan::PlainEntry:
        return false;
    }
    return false;
}

void PlaylistLoader::AddPath(std::u16string_view given) {
    const Depth depth(depth_, target_);
    const std::optional<std::u16string> followed = FollowShortcuts(given);
    if (!followed)
        return;
    const std::u16string &path = *followed;
    switch (Plan(path)) {
    case PathPlan::Shortcut: // FollowShortcuts leaves none
        return;
    case PathPlan::CdDrive: {
        const std::int32_t tracks = services_.cd ? services_.cd->TrackCount(path) : 0;
        if (tracks < 1 || tracks > 255) {
            target_.Append(path, std::nullopt, -1, {}, false);
            return;
        }
        for (std::int32_t n = 1; n <= tracks; ++n) {
            const std::string number = std::to_string(n);
            target_.Append(path + u"," + std::u16string(number.begin(), number.end()), std::nullopt,
                           -1, {}, false);
        }
        return;
    }
    case PathPlan::PlainEntry:
        target_.Append(path, std::nullopt, -1, {}, false);
        return;
    case PathPlan::Folder:
        AddFolder(path, true);
        return;
    case PathPlan::PlaylistFile:
        // A failed address download adds nothing (the loader answers 1, not -1).
        if (LoadPlaylistByExtension(path, 1) == -1)
            target_.Append(path, std::nullopt, -1, {}, false);
        return;
    case PathPlan::Sniff:
        break;
    }
    // Only files without extension that the service does not take by hint get here. A
    // "[Reference]" file is read directly, without the service. Any other recognised type goes to
    // LoadPlaylist with a hint made from the content, and if that answers -1 the file is added as
    // a plain entry.
    const std::vector<std::uint8_t> head = ReadHead(files_, path, kSniffBytes);
    const SniffedType sniffed = SniffPlaylist(head);
    if (sniffed == SniffedType::Reference) {
        ReadReferenceFile(path, 1);
        return;
    }
    if (sniffed != SniffedType::None &&
        LoadPlaylist(path, SniffedTypeHint(sniffed), 1, false) != -1)
        return;
    target_.Append(path, std::nullopt, -1, {}, false);
}

std::int32_t PlaylistLoader::LoadPlaylistByExtension(std::u16string_view path, std::int32_t mode) {
    return LoadPlaylist(path, TypeHintOf(path), mode, false);
}

std::int32_t PlaylistLoader::LoadPlaylist(std::u16string_view path, std::u16string_view typeHint,
                                          std::int32_t mode, bool isDefaultList) {
    // This comes before Depth and before any change to the target, so -1 means nothing was touched
    // and the caller is free to add the path as an ordinary entry.
    if (!ServiceTakes(typeHint))
        return -1;
    const Depth depth(depth_, target_);
    // A list that includes itself, directly or through others, is read once.
    const std::u16string key = PathKey(path);
    // Answering 0 makes ItemRead take the path as handled, so a repeated or too deeply nested list
    // is neither read again nor added as an entry.
    if (std::find(open_.begin(), open_.end(), key) != open_.end() ||
        open_.size() >= static_cast<std::size_t>(kMaxPlaylistNesting))
        return 0;

    if (IsUrlPath(path)) {
        if (services_.downloader == nullptr || settings_.downloadFile.empty())
            return 1;
        // An address inside a downloaded list gets a file of its own: the outer one is still
        // being read.
        std::u16string file = settings_.downloadFile;
        // The outermost download uses the configured name as it is. One started while it is still
        // open finds downloads_ at 1 and gets ".1.tmp" added to that name.
        if (downloads_ > 0)
            file +=
                u"." + std::u16string(1, static_cast<char16_t>(u'0' + downloads_ % 10)) + u".tmp";
        std::int32_t result = 1;
        // The address stays in open_ while its file is read, so a downloaded list that names its
        // own address is recognised. The inner call adds the file's key as well, so each
        // downloaded list uses two of the 32 nesting places.
        open_.push_back(key);
        ++downloads_;
        // The inner call gets the hint made from the address, so the name of the temporary file
        // has no say in the type. The file is deleted only after that call returns, because the
        // service reads it during the call.
        if (services_.downloader->Download(path, file))
            result = LoadPlaylist(file, typeHint, mode, isDefaultList);
        --downloads_;
        open_.pop_back();
        (void)files_.DeleteFile(file);
        // The type was already accepted for the address, so -1 is turned into 1. AddPath would
        // otherwise take it as "not a playlist" and add the address as an entry.
        return result == -1 ? 1 : result;
    }

    // Worked out before Clear, because Count() is used here and the answer is needed again after
    // the read. Lists found inside a list are loaded with mode 1, so they never clear what the
    // outer one has added. With 5 entries present, mode 0 ends in ListReplaced(true) and mode -1
    // in ListReplaced(false).
    const bool replace = target_.Count() > 0 && mode < 1;
    if (replace)
        target_.Clear();
    // Without a base the callback answers null and the service resolves relative entries against
    // the list's own folder. The default list also has folder expansion turned off, so a folder
    // saved in it comes back as one entry and not as its contents.
    std::optional<std::u16string> base;
    if (isDefaultList && !settings_.listBase.empty())
        base = settings_.listBase;
    PlaylistLoaderCallback callback(*this, base, !isDefaultList);
    open_.push_back(key);
    const std::u16string file(path);
    const std::u16string hint(typeHint);
    const char16_t *filePointer = file.c_str();
    const char16_t *hintPointer = hint.c_str();
    Dispatchable *loader = &callback;
    (void)DispatchSend(services_.playlistManager, VELMOR_PLM_READ_FILE, filePointer, hintPointer,
                       loader);
    open_.pop_back();
    // Told only after the read, so the player finds the new entries in place when it picks what to
    // show or play.
    if (replace && services_.player != nullptr)
        services_.player->ListReplaced(mode == 0);
    return 0;
}

void PlaylistLoader::ItemRead(std::u16string_view path, const char16_t *title,
                              std::int32_t lengthMs, Dispatchable *info, bool expandFolders) {
    if (path.empty() || target_.Cancelled())
        return;
    // A list inside a list is read in place, so its entries land where its line stood. Only 0 ends
    // the item here: with -1 (not a playlist type) or 1 (download failed) the path goes on and is
    // added as an entry.
    if (LoadPlaylistByExtension(path, 1) == 0)
        return;
    // Addresses and network paths are ruled out before KindOf, so reading a list does not query a
    // remote share for each line. The scan sends its files back through ItemRead, which means
    // playlists found in the folder are read too.
    if (expandFolders && !IsUrlPath(path) && !IsNetworkPath(path) &&
        files_.KindOf(path) == PlaylistFileAccess::Kind::Folder) {
        PlaylistLoaderCallback same(*this, std::nullopt, expandFolders);
        ScanFolder(path, true, &same);
        return;
    }
    std::int32_t repeat = 0;
    std::int32_t start = 0;
    std::int32_t end = 0;
    std::int32_t hidden = 0;
    std::string extraInfo;
    if (info != nullptr) {
        repeat = IntegerOf(InfoValue(info, u"Repeat"));
        start = IntegerOf(InfoValue(info, u"Start"));
        end = IntegerOf(InfoValue(info, u"End"));
        // Hidden wins over Context whenever it is present, whatever its value: Hidden "0" with
        // Context "radio" gives a visible entry. Context is only asked for when there is no Hidden
        // value.
        if (const char16_t *hiddenValue = InfoValue(info, u"Hidden")) {
            hidden = IntegerOf(hiddenValue);
        } else if (const char16_t *context = InfoValue(info, u"Context")) {
            hidden = EqualsNoCase(std::u16string_view(context), std::u16string_view(u"radio"));
        }
        if (const char16_t *curtain = InfoValue(info, u"Curtain")) {
            if (const auto kept = AllowedCurtain(curtain, settings_.curtainPrefix))
                extraInfo = WideToAnsi(*kept);
        }
    }
    // Negative lengths are handled apart because division rounds toward zero: -500 / 1000 would
    // give 0, a known length, instead of -1 for unknown. 185999 ms becomes 185 seconds.
    const std::int32_t seconds = lengthMs < 0 ? -1 : lengthMs / 1000;
    // A null title stays nullopt, which makes the model look one up. An empty title is passed on
    // as an empty text.
    std::optional<std::u16string_view> titleView;
    if (title != nullptr)
        titleView = std::u16string_view(title);
    target_.Append(path, titleView, seconds, extraInfo, hidden != 0);
    // These two calls act on the last entry, so they must directly follow its Append. They are
    // also made without an information object, then with zeros.
    target_.SetLastRepeatCount(repeat);
    target_.SetLastStartEnd(start, end);
}

void PlaylistLoader::ScanFolder(std::u16string_view folder, bool recurse, Dispatchable *loader) {
    if (services_.playlistManager == nullptr)
        return;
    // The filter remembers where the current folder's entries begin. MayDescend sorts that run and
    // moves the index on each time a subfolder is about to be entered, so after the scan one run
    // is left, which is sorted below. The start folder is never put to the filter, hence the
    // separate FolderEntered.
    DirectoryFilterCallback filter(*this, recurse, target_.Count());
    target_.FolderEntered();
    const std::u16string text(folder);
    const char16_t *folderPointer = text.c_str();
    Dispatchable *filterObject = &filter;
    (void)DispatchSend(services_.playlistManager, VELMOR_PLM_SCAN_FOLDER, folderPointer, loader,
                       filterObject);
    SortFolderRun(filter.firstNewIndex);
}

void PlaylistLoader::AddFolder(std::u16string_view folder, bool recurse) {
    const Depth depth(depth_, target_);
    PlaylistLoaderCallback callback(*this, std::nullopt, false);
    ScanFolder(folder, recurse, &callback);
}

// The pointer is passed on as it came: the selection holds several zero-terminated texts in a row,
// and copying it into a string would keep only the first.
void PlaylistLoader::AddDialogSelection(const char16_t *selection) {
    if (services_.playlistManager == nullptr || selection == nullptr)
        return;
    const Depth depth(depth_, target_);
    PlaylistLoaderCallback callback(*this, std::nullopt, true);
    Dispatchable *loader = &callback;
    (void)DispatchSend(services_.playlistManager, VELMOR_PLM_READ_SELECTION, selection, loader);
}

// Entries go straight to the target and not through ItemRead, so a playlist or folder named in
// such a file is added as a plain entry. The mode decides only whether existing entries are
// cleared; the player is not told.
void PlaylistLoader::ReadReferenceFile(std::u16string_view path, std::int32_t mode) {
    const Depth depth(depth_, target_);
    if (target_.Count() > 0 && mode < 1)
        target_.Clear();
    std::unique_ptr<ByteSource> source = files_.OpenRead(path);
    if (!source)
        return;
    for (const std::u16string &entry : ReadReference(*source))
        target_.Append(entry, std::nullopt, -1, {}, false);
}

bool PlaylistLoader::MayDescend(bool recurse, std::int32_t &firstNewIndex) {
    if (target_.Cancelled())
        return false;
    // The finished folder's run must be sorted before anything more is appended, because
    // SortByPathFrom works up to the end of the list. With 10 old entries and 4 new ones it sorts
    // from 10, and the next run starts at 14. This happens even when the answer is then no.
    SortFolderRun(firstNewIndex);
    firstNewIndex = target_.Count();
    // Bit 1 of rofiob counts only when the caller did not ask for recursion: recurse true goes
    // down whatever the setting says.
    const bool descend = recurse || (settings_.rofiob & 2) == 0;
    if (descend)
        target_.FolderEntered();
    return descend;
}

bool PlaylistLoader::TakesFile(std::u16string_view file,
                               const std::vector<std::string> &extensions) const {
    if (extensions.empty())
        return true;
    const std::string extension = Utf16ToUtf8(PathExtension(file));
    return std::any_of(extensions.begin(), extensions.end(),
                       [&](const std::string &e) { return EqualsNoCase(e, extension); });
}

void PlaylistLoader::SortFolderRun(std::int32_t from) {
    // The count check skips an empty run, such as a folder that held only subfolders.
    if ((settings_.rofiob & 1) != 0 && from < target_.Count())
        target_.SortByPathFrom(from);
}

int32_t VELMOR_THISCALL PlaylistLoaderCallback::dispatch(int32_t code, void *result, void **args,
                                                         int32_t count) {
    // Exceptions stop here because the caller is on the far side of the dispatch interface. The
    // answer 0 is the same as for a code this object does not know.
    try {
        if (code == VELMOR_PLL_BASE_PATH) {
            // The pointer leads into this object's own basePath, so it is valid only as long as
            // the callback lives, which is the length of one service call.
            DispatchResult(result, basePath ? basePath->c_str() : nullptr);
            return 1;
        }
        // Only the path argument is required. The others keep these defaults when the caller
        // passes fewer arguments, and -1 marks an unknown length.
        const char16_t *path = nullptr;
        const char16_t *title = nullptr;
        int32_t lengthMs = -1;
        Dispatchable *info = nullptr;
        if (code != VELMOR_PLL_ITEM || !DispatchArg(args, count, 0, path))
            return 0;
        (void)DispatchArg(args, count, 1, title);
        (void)DispatchArg(args, count, 2, lengthMs);
        (void)DispatchArg(args, count, 3, info);
        if (path != nullptr)
            loader_.ItemRead(path, title, lengthMs, info, expandFolders);
        DispatchResult(result, int32_t{1});
        return 1;
    } catch (...) {
        return 0;
    }
}

DirectoryFilterCallback::DirectoryFilterCallback(PlaylistLoader &loader, bool recurse,
                                                 std::int32_t firstNewIndex)
    : recurse(recurse), firstNewIndex(firstNewIndex), loader_(loader) {
    extensions = loader.Settings().inputExtensions;
}

DirectoryFilterCallback::~DirectoryFilterCallback() = default;

int32_t VELMOR_THISCALL DirectoryFilterCallback::dispatch(int32_t code, void *result, void **args,
                                                          int32_t count) {
    try {
        const char16_t *path = nullptr;
        if (!DispatchArg(args, count, 0, path))
            return 0;
        if (code == VELMOR_DFC_DESCEND) {
            // The path is not looked at for this question. firstNewIndex goes in by reference,
            // since MayDescend moves it to the start of the next folder's run.
            DispatchResult(result, int32_t{loader_.MayDescend(recurse, firstNewIndex) ? 1 : 0});
            return 1;
        }
        if (code == VELMOR_DFC_TAKE_FILE) {
            // After a cancel every file is refused, so the rest of the scan adds nothing.
            const bool take =
                path != nullptr && !loader_.Cancelled() && loader_.TakesFile(path, extensions);
            DispatchResult(result, int32_t{take ? 1 : 0});
            return 1;
        }
        return 0;
    } catch (...) {
        return 0;
    }
}

} // namespace velmor

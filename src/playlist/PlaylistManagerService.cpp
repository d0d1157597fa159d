// The playlist-manager service of PlaylistManagerService.h.
#include "playlist/PlaylistManagerService.h"

#include "base/Text.h"
#include "playlist/PlaylistPath.h"
#include "playlist/PlaylistReaders.h"
#include "velmor/PlaylistManagerApi.h"

#include <algorithm>
#include <new>
#include <unordered_set>
#include <vector>

namespace velmor {
namespace {

// Longest selection text read from a caller (characters): far beyond any dialog's buffer.
constexpr std::size_t kMaxSelectionChars = 1 << 20;

struct TypeRow {
    std::u16string_view extension; // without dot
    std::u16string_view filterName;
};
// The row order is the index that VELMOR_PLM_EXTENSION answers to and the order of the dialog
// filter. kAllPatterns is a separate text and must be kept in step by hand. Whether a type can be
// read is decided by FormatForHint, not by this table.
constexpr TypeRow kTypes[] = {
    {u"m3u", u"Список M3U (*.m3u)"},
    {u"m3u8", u"Список M3U8 (*.m3u8)"},
    {u"pls", u"Список PLS (*.pls)"},
};
constexpr std::u16string_view kAllPatterns = u"*.m3u;*.m3u8;*.pls";
constexpr std::u16string_view kAllListsName = u"Все плей-листы";

// The information object of one item: its extra values by key.
class ItemInfo final : public Dispatchable {
public:
    // Holds only a reference to the item, so it must not outlive it. DeliverItem keeps both alive
    // for exactly one call.
    explicit ItemInfo(const PlaylistItem &item) : item_(item) {}
    int32_t VELMOR_THISCALL dispatch(int32_t code, void *result, void **args,
                                     int32_t count) override {
        const char16_t *key = nullptr;
        if (code != VELMOR_PLI_VALUE || !DispatchArg(args, count, 0, key))
            return 0;
        const char16_t *value = nullptr;
        if (key != nullptr) {
            // Keys are compared without regard to case and the first match wins when a key occurs
            // twice. An unknown key is still answered with 1 and a null value, so the asker can
            // tell "no such value" from "code not understood".
            for (const auto &[name, text] : item_.info) {
                if (EqualsNoCase(name, std::u16string_view(key))) {
                    value = text.c_str();
                    break;
                }
            }
        }
        DispatchResult(result, value);
        return 1;
    }

private:
    const PlaylistItem &item_;
};

// Everything handed over points into the item or this stack frame, so the receiver must copy what
// it wants to keep before it returns. A missing title goes out as null, and an item without extra
// values gets no information object at all.
void DeliverItem(Dispatchable *loader, const PlaylistItem &item) {
    ItemInfo info(item);
    const char16_t *path = item.path.c_str();
    const char16_t *title = item.title ? item.title->c_str() : nullptr;
    Dispatchable *infoObject = item.info.empty() ? nullptr : &info;
    (void)DispatchSend(loader, VELMOR_PLL_ITEM, path, title, item.lengthMs, infoObject);
}

class LoaderSink final : public PlaylistItemSink {
public:
    explicit LoaderSink(Dispatchable *loader) : loader_(loader) {}
    // The loader's answer to an item is not looked at, so one it refuses or drops does not change
    // what is reported back to the reader.
    bool Items(std::span<PlaylistItem> items) override {
        for (const PlaylistItem &item : items)
            DeliverItem(loader_, item);
        return true;
    }

private:
    Dispatchable *loader_;
};

// The bytes already read from a file, then the rest of it.
class HeadThenRest final : public ByteSource {
public:
    HeadThenRest(std::span<const std::uint8_t> head, ByteSource &rest) : head_(head), rest_(rest) {}
    std::size_t Read(std::span<std::uint8_t> into) override {
        if (!head_.empty()) {
            // A read never spans the border: with 100 head bytes left and room for 4096 it returns
            // 100, and the next call goes to the file. ByteSource allows such short reads, and 0
            // is not returned early because an emptied head is skipped.
            const std::size_t n = std::min(into.size(), head_.size());
            std::copy_n(head_.begin(), n, into.begin());
            head_ = head_.subspan(n);
            return n;
        }
        return rest_.Read(into);
    }

private:
    std::span<const std::uint8_t> head_;
    ByteSource &rest_;
};

// Building a view from a null pointer is undefined, so null becomes an empty view here. ReadFile
// and ScanFolder then turn the empty path down themselves.
std::u16string_view Text(const char16_t *text) {
    return text == nullptr ? std::u16string_view() : std::u16string_view(text);
}

// Writes texts, each zero-terminated, into buffer; a text that does not fit with the closing
// terminator left is dropped (and every one after it). Returns characters written.
int32_t WriteTexts(char16_t *buffer, int32_t capacity, const std::vector<std::u16string> &texts,
                   bool closingEmpty) {
    if (buffer == nullptr || capacity <= 0)
        return 0;
    // With closingEmpty one place is held back for the final terminator. Capacity 8 leaves room
    // for 7: "ab" and "cd" take 3 each, the closing terminator goes to position 6, and 6 is
    // returned, which leaves it uncounted.
    const std::size_t room = static_cast<std::size_t>(capacity) - (closingEmpty ? 1 : 0);
    std::size_t at = 0;
    for (const std::u16string &text : texts) {
        if (at + text.size() + 1 > room)
            break;
        std::copy(text.begin(), text.end(), buffer + at);
        at += text.size();
        buffer[at++] = u'\0';
    }
    // When nothing fitted, a terminator is written even without closingEmpty, so the buffer holds
    // a valid empty text.
    if (closingEmpty || at == 0)
        buffer[at] = u'\0';
    return static_cast<int32_t>(at);
}

} // namespace

bool PlaylistManagerService::TakesType(std::u16string_view type) const {
    return FormatForHint(type) != ListFormat::None;
}

bool PlaylistManagerService::ReadFile(std::u16string_view path, std::u16string_view typeHint,
                                      Dispatchable *loader) {
    if (path.empty() || loader == nullptr)
        return false;
    // The caller's hint wins over the path's own. This matters for downloaded lists, where the
    // type comes from the address and the temporary file's name says nothing about it.
    const std::u16string hint = typeHint.empty() ? TypeHintOf(path) : std::u16string(typeHint);
    // One open per read: the sniffed head is handed to the reader before the rest.
    std::unique_ptr<ByteSource> file = files_.OpenRead(path);
    if (!file)
        return false;
    std::vector<std::uint8_t> head(kSniffBytes + 3);
    std::size_t have = 0;
    // Read may return fewer bytes than asked for before the end, so it is repeated until the head
    // is full or 0 comes back. The head is then shrunk to what was really read, so that no filler
    // zeros reach the format check or the reader.
    while (have < head.size()) {
        const std::size_t got = file->Read(std::span(head).subspan(have));
        if (got == 0)
            break;
        have += std::min(got, head.size() - have);
    }
    head.resize(have);
    const ListFormat format = FormatFor(hint, head);
    if (format == ListFormat::None)
        return false;
    HeadThenRest whole(head, *file);
    ByteSource *source = &whole;
    if (format == ListFormat::Reference) {
        // Entries of a reference file are delivered just as written, with no title, length or
        // extra values, and the loader is not asked for a base path.
        for (const std::u16string &entry : ReadReference(*source)) {
            PlaylistItem item;
            item.path = entry;
            DeliverItem(loader, item);
        }
        return true;
    }
    ReadOptions options;
    options.encoding = EncodingForList(hint);
    // A base from the loader takes precedence, and null means the list's own folder. The text is
    // copied at once because the pointer belongs to the loader.
    const char16_t *base = DispatchValue<const char16_t *>(loader, VELMOR_PLL_BASE_PATH, nullptr);
    options.baseDir = base != nullptr ? std::u16string(base) : std::u16string(FolderOf(path));
    LoaderSink sink(loader);
    if (format == ListFormat::Pls)
        (void)ReadPls(*source, options, sink);
    else
        (void)ReadM3u(*source, options, sink);
    // True means the format was recognised and reading was started. It says nothing about how many
    // items were delivered, as the readers' own results are dropped.
    return true;
}

std::int32_t PlaylistManagerService::ReadSelection(const char16_t *selection,
                                                   Dispatchable *loader) {
    if (selection == nullptr || loader == nullptr)
        return 0;
    std::vector<std::u16string_view> texts;
    std::size_t at = 0;
    // Splits the block at each terminator until an empty text ends it. The text "C:\Music", then
    // "a.mp3", then "b.m3u", then the empty one gives three views into the caller's memory, which
    // stay valid only during this call.
    while (at < kMaxSelectionChars && selection[at] != u'\0') {
        std::size_t end = at;
        while (end - at < kMaxSelectionChars && selection[end] != u'\0')
            ++end;
        texts.emplace_back(selection + at, end - at);
        at = end + 1;
    }
    if (texts.empty())
        return 0;
    std::vector<std::u16string> paths;
    // A single text is already a full path. With more, the first is the folder and each of the
    // others is joined to it, so two texts mean one file.
    if (texts.size() == 1) {
        paths.emplace_back(texts.front());
    } else {
        for (std::size_t i = 1; i < texts.size(); ++i)
            paths.push_back(JoinEntryPath(texts.front(), texts[i]));
    }
    std::int32_t delivered = 0;
    for (const std::u16string &path : paths) {
        // A playlist that cannot be read falls through and is delivered as an ordinary item. One
        // that is read counts as 1 in the result, however many items it held.
        if (TakesType(TypeHintOf(path)) && ReadFile(path, TypeHintOf(path), loader)) {
            ++delivered;
            continue;
        }
        PlaylistItem item;
        item.path = path;
        DeliverItem(loader, item);
        ++delivered;
    }
    return delivered;
}

// Walks the tree depth first with a stack of its own instead of recursion. A folder's files are
// all delivered before the filter is asked about the next folder, and the loader's MayDescend
// depends on that order to sort each folder's entries as one run.
std::int32_t PlaylistManagerService::ScanFolder(std::u16string_view folder, Dispatchable *loader,
                                                Dispatchable *filter) {
    if (folder.empty() || loader == nullptr)
        return 0;
    struct Pending {
        std::u16string path;
        int depth;
    };
    struct IdentityHash {
        std::size_t operator()(const FolderIdentity &id) const {
            // The volume is multiplied before the two numbers are combined. A plain exclusive-or
            // would give 0 for volume 1 with file 1 and again for volume 2 with file 2.
            return std::hash<std::uint64_t>()(id.volume * 0x9E3779B97F4A7C15ull ^ id.file);
        }
    };
    std::unordered_set<FolderIdentity, IdentityHash> seen;
    std::unordered_set<std::u16string> seenPaths; // when the identity is unknown
    std::vector<Pending> stack{{std::u16string(folder), 0}};
    std::int32_t delivered = 0;
    while (!stack.empty()) {
        Pending next = std::move(stack.back());
        stack.pop_back();
        // Only the start folder has depth 0, and it is scanned without asking. For the others the
        // question is put when the folder is taken off the stack, not when it is found.
        if (next.depth > 0) {
            const char16_t *path = next.path.c_str();
            if (DispatchValue(filter, VELMOR_DFC_DESCEND, int32_t{1}, path) == 0)
                continue;
        }
        // Each folder is entered once, even when links lead to it by several paths or back to a
        // parent. When no identity can be had, the path key stands in, which catches repeats of
        // the same path but not a link under another name.
        if (const std::optional<FolderIdentity> id = files_.Identity(next.path)) {
            if (!seen.insert(*id).second)
                continue;
        } else if (!seenPaths.insert(PathKey(next.path)).second) {
            continue;
        }
        std::optional<std::vector<FolderEntry>> entries = files_.ListFolder(next.path);
        // An unreadable folder is passed over and the scan goes on with the rest of the stack.
        if (!entries)
            continue;
        // Keys are worked out once per entry and not in every comparison. The pointers lead into
        // entries, which must stay unchanged while sorted is in use.
        std::vector<std::pair<std::u16string, const FolderEntry *>> sorted;
        sorted.reserve(entries->size());
        for (const FolderEntry &entry : *entries)
            sorted.emplace_back(PathKey(entry.name), &entry);
        std::sort(sorted.begin(), sorted.end(),
                  [](const auto &a, const auto &b) { return a.first < b.first; });
        std::vector<std::u16string> subfolders;
        for (const auto &[key, entry] : sorted) {
            const std::u16string path = JoinEntryPath(next.path, entry->name);
            if (entry->isFolder) {
                // Subfolders are set aside until all files of this folder are out, so that files
                // and the contents of subfolders do not mix.
                subfolders.push_back(path);
                continue;
            }
            const char16_t *file = path.c_str();
            if (filter != nullptr && DispatchValue(filter, VELMOR_DFC_TAKE_FILE, int32_t{1}, file) == 0)
                continue;
            PlaylistItem item;
            item.path = path;
            DeliverItem(loader, item);
            ++delivered;
        }
        // The depth limit drops the subfolders, not this folder's files, which have been delivered
        // by now.
        if (next.depth + 1 > kMaxFolderDepth)
            continue;
        // Pushed in reverse because the last one in is the first one out: for "a" and "b", "b"
        // goes in first, so "a" and everything below it is scanned before "b".
        for (auto it = subfolders.rbegin(); it != subfolders.rend(); ++it)
            stack.push_back({std::move(*it), next.depth + 1});
    }
    return delivered;
}

int32_t VELMOR_THISCALL PlaylistManagerService::dispatch(int32_t code, void *result, void **args,
                                                         int32_t count) {
    try {
        // The return value says whether the request was understood: 0 for an unknown code or a
        // missing required argument. A request that was understood but failed returns 1 and puts
        // the failure into the result.
        switch (code) {
        case VELMOR_PLM_READ_FILE: {
            const char16_t *path = nullptr;
            const char16_t *hint = nullptr;
            Dispatchable *loader = nullptr;
            if (!DispatchArg(args, count, 0, path) || !DispatchArg(args, count, 1, hint) ||
                !DispatchArg(args, count, 2, loader))
                return 0;
            DispatchResult(result, int32_t{ReadFile(Text(path), Text(hint), loader) ? 1 : 0});
            return 1;
        }
        case VELMOR_PLM_READ_SELECTION: {
            const char16_t *selection = nullptr;
            Dispatchable *loader = nullptr;
            if (!DispatchArg(args, count, 0, selection) || !DispatchArg(args, count, 1, loader))
                return 0;
            DispatchResult(result, ReadSelection(selection, loader));
            return 1;
        }
        case VELMOR_PLM_SCAN_FOLDER: {
            const char16_t *folder = nullptr;
            Dispatchable *loader = nullptr;
            Dispatchable *filter = nullptr;
            if (!DispatchArg(args, count, 0, folder) || !DispatchArg(args, count, 1, loader))
                return 0;
            (void)DispatchArg(args, count, 2, filter);
            DispatchResult(result, ScanFolder(Text(folder), loader, filter));
            return 1;
        }
        case VELMOR_PLM_TAKES_TYPE: {
            const char16_t *type = nullptr;
            if (!DispatchArg(args, count, 0, type))
                return 0;
            DispatchResult(result, int32_t{TakesType(Text(type)) ? 1 : 0});
            return 1;
        }
        case VELMOR_PLM_PATTERNS: {
            char16_t *buffer = nullptr;
            int32_t capacity = 0;
            if (!DispatchArg(args, count, 0, buffer) || !DispatchArg(args, count, 1, capacity))
                return 0;
            int32_t written = 0;
            if (buffer != nullptr && capacity > 0) {
                // One place is kept for the terminator: a capacity of 6 takes at most 5
                // characters. The result does not count the terminator, and a list of patterns
                // that is too long is cut, not refused.
                const std::u16string_view text = CutUtf16(kAllPatterns, capacity - 1);
                std::copy(text.begin(), text.end(), buffer);
                buffer[text.size()] = u'\0';
                written = static_cast<int32_t>(text.size());
            }
            DispatchResult(result, written);
            return 1;
        }
        case VELMOR_PLM_DIALOG_FILTER: {
            char16_t *buffer = nullptr;
            int32_t capacity = 0;
            if (!DispatchArg(args, count, 0, buffer) || !DispatchArg(args, count, 1, capacity))
                return 0;
            // The texts alternate between a name to show and its pattern, starting with the pair
            // that covers all the types. The loop below relies on this even count and order.
            std::vector<std::u16string> texts = {std::u16string(kAllListsName),
                                                 std::u16string(kAllPatterns)};
            for (const TypeRow &row : kTypes) {
                texts.emplace_back(row.filterName);
                texts.push_back(u"*." + std::u16string(row.extension));
            }
            // Pairs stay whole: an odd text that fits without its partner is dropped.
            std::vector<std::u16string> fitting;
            // Starts at 1 for the closing terminator, and each pair needs 2 more than its
            // characters. The first pair has 14 + 18 characters, so it needs 34: a capacity of 35
            // takes it and 34 takes none.
            std::size_t used = 1;
            const std::size_t room = static_cast<std::size_t>(std::clamp(capacity, 0, 2048));
            for (std::size_t i = 0; i + 1 < texts.size(); i += 2) {
                const std::size_t need = texts[i].size() + texts[i + 1].size() + 2;
                if (used + need > room)
                    break;
                used += need;
                fitting.push_back(texts[i]);
                fitting.push_back(texts[i + 1]);
            }
            DispatchResult(result, WriteTexts(buffer, static_cast<int32_t>(room), fitting, true));
            return 1;
        }
        case VELMOR_PLM_EXTENSION: {
            // An index outside the table gives a null text with the request still answered, so a
            // caller can count up from 0 until null comes back. The texts are static and stay
            // valid after the call.
            int32_t index = -1;
            if (!DispatchArg(args, count, 0, index))
                return 0;
            // The table's texts are literals, so each view ends in a terminator.
            const char16_t *extension =
                index >= 0 && static_cast<std::size_t>(index) < std::size(kTypes)
                    ? kTypes[index].extension.data()
                    : nullptr;
            DispatchResult(result, extension);
            return 1;
        }
        default:
            return 0;
        }
    } catch (...) {
        // Out of memory in the middle of a read: what was delivered stays delivered.
        DispatchResult(result, int32_t{0});
        return 1;
    }
}

} // namespace velmor

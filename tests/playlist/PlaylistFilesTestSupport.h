// Shared pieces of the playlist-file tests: an in-memory file tree with folder links (a link
// back to a parent makes a cycle, as a junction would), a target that records what the loader
// appends, and a loader callback that records what the service delivers.
#pragma once

#include "playlist/PlaylistLoader.h"
#include "playlist/PlaylistPath.h"
#include "playlist/PlaylistReaders.h"
#include "velmor/PlaylistManagerApi.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace velmor::testing {

// Copies characters to bytes one for one, so a string literal can stand for file content, escapes
// above 0x7F such as a byte order mark included.
inline std::vector<std::uint8_t> Bytes(std::string_view text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// Nodes lie in one flat map under PathKey(path), and the tree is read out of those keys. Lookups
// go through Canonical, which follows links, while adding and deleting use the plain key. So put
// files under a link's target: a file added beneath the link itself is out of reach, because
// Canonical rewrites that prefix before the lookup.
class MemoryPlaylistFiles final : public PlaylistFileAccess {
public:
    void AddFile(std::u16string_view path, std::string_view bytes) {
        AddParents(path);
        // Adding a path again replaces the node, bytes and id alike, so a second download into the
        // same file leaves just the newer content.
        nodes_[PathKey(path)] = Node{std::u16string(path), false, Bytes(bytes), {}, next_++};
    }
    void AddFolder(std::u16string_view path) {
        AddParents(path);
        // A node already there is kept, so a folder's id stays stable and a link is not turned
        // into a plain folder.
        if (!nodes_.contains(PathKey(path)))
            nodes_[PathKey(path)] = Node{std::u16string(path), true, {}, {}, next_++};
    }
    // A folder entry that leads to another folder (its listing and identity are the target's).
    void AddLink(std::u16string_view path, std::u16string_view target) {
        AddParents(path);
        // The id 0 does not reach callers, since Canonical swaps the link's key for linkTo before
        // Find looks up a node. The target is looked up at each access, so it may be added after
        // the link.
        nodes_[PathKey(path)] = Node{std::u16string(path), true, {}, PathKey(target), 0};
    }

    std::vector<std::u16string> opened; // every OpenRead, in order
    std::vector<std::u16string> deleted;

    // A path through a link reports the kind of what it leads to, and one whose links do not
    // settle counts as missing.
    Kind KindOf(std::u16string_view path) override {
        const Node *node = Find(path);
        if (node == nullptr)
            return Kind::Missing;
        return node->folder ? Kind::Folder : Kind::File;
    }
    std::unique_ptr<ByteSource> OpenRead(std::u16string_view path) override {
        const Node *node = Find(path);
        if (node == nullptr || node->folder)
            return nullptr;
        // Logged after the checks, so a failed open leaves no trace. The caller's spelling is
        // kept, which is why tests compare these entries with SamePath.
        opened.emplace_back(path);
        return std::make_unique<MemoryByteSource>(node->bytes);
    }
    // Entries come in key order, not in the order they were added, so expected lists in tests are
    // stable. A missing path or a file gives nullopt, which differs from the empty vector of an
    // empty folder.
    std::optional<std::vector<FolderEntry>> ListFolder(std::u16string_view path) override {
        const std::optional<std::u16string> key = Canonical(path);
        if (!key || !nodes_.contains(*key) || !nodes_.at(*key).folder)
            return std::nullopt;
        std::vector<FolderEntry> entries;
        // A key that already ends in a backslash must not get a second one, or no child would
        // start with the prefix.
        const std::u16string prefix = key->ends_with(u'\\') ? *key : *key + u"\\";
        for (const auto &[k, node] : nodes_) {
            // Another backslash after the prefix means the node lies deeper, inside a subfolder,
            // and belongs to that folder's listing.
            if (k.starts_with(prefix) && k.find(u'\\', prefix.size()) == std::u16string::npos) {
                // The name is cut from the path as it was added, because the key may differ from
                // it in spelling.
                const std::u16string_view original = node.path;
                entries.push_back({std::u16string(original.substr(original.find_last_of(u"\\/") + 1)),
                                   node.folder});
            }
        }
        ++listings;
        return entries;
    }
    // The first number is the same for all nodes, so the id alone tells folders apart. A folder
    // reached through a link gives its target's id, which is how a scan can notice that it has
    // come back to a parent.
    std::optional<FolderIdentity> Identity(std::u16string_view path) override {
        const Node *node = Find(path);
        if (node == nullptr)
            return std::nullopt;
        return FolderIdentity{1, node->id};
    }
    bool DeleteFile(std::u16string_view path) override {
        // Logged before the erase, so an attempt on a file that does not exist counts too.
        deleted.emplace_back(path);
        return nodes_.erase(PathKey(path)) != 0;
    }

    int listings = 0;

private:
    struct Node {
        std::u16string path;
        bool folder = false;
        std::vector<std::uint8_t> bytes;
        std::u16string linkTo; // key of the target folder; empty for a plain node
        std::uint64_t id = 0;
    };

    // Works with AddFolder as a recursion that climbs to the root. It stops at an empty folder
    // part, at a path that is its own folder (which would otherwise recurse forever), or at a
    // folder already known.
    void AddParents(std::u16string_view path) {
        const std::u16string_view folder = FolderOf(path);
        if (folder.empty() || folder.size() == path.size() || nodes_.contains(PathKey(folder)))
            return;
        AddFolder(folder);
    }

    // The key of the node a path leads to, links followed (at most 40 of them).
    std::optional<std::u16string> Canonical(std::u16string_view path) const {
        std::u16string key = PathKey(path);
        // Each pass replaces one link and starts again from the front, since the target may itself
        // lie behind a link. A link that leads to itself would never settle, so the bound ends the
        // loop with nullopt.
        for (int hop = 0; hop < 40; ++hop) {
            bool changed = false;
            for (std::size_t end = 0; end != std::u16string::npos;) {
                // Prefixes grow by one path part each round. When no backslash is left, end is
                // npos and the prefix is the whole key, so the last part is tested as a link too.
                end = key.find(u'\\', end + 1);
                const std::u16string prefix = key.substr(0, end);
                const auto it = nodes_.find(prefix);
                if (it != nodes_.end() && !it->second.linkTo.empty()) {
                    // With C:\a\loop linking to C:\a, the key of C:\a\loop\x becomes that of
                    // C:\a\x: the rest keeps its leading backslash.
                    key = it->second.linkTo +
                          (end == std::u16string::npos ? std::u16string() : key.substr(end));
                    changed = true;
                    break;
                }
            }
            if (!changed)
                return key;
        }
        return std::nullopt;
    }

    const Node *Find(std::u16string_view path) const {
        const std::optional<std::u16string> key = Canonical(path);
        if (!key)
            return nullptr;
        const auto it = nodes_.find(*key);
        return it == nodes_.end() ? nullptr : &it->second;
    }

    std::map<std::u16string, Node> nodes_;
    // Counts from 1, which leaves 0 to the links.
    std::uint64_t next_ = 1;
};

// What the loader appended, as text lines: "path|title|seconds|extra|hidden" plus the other
// calls, so a test compares the whole story at once.
class RecordingTarget final : public LoaderTarget {
public:
    struct Entry {
        std::u16string path;
        std::optional<std::u16string> title;
        std::int32_t seconds = -1;
        std::string extraInfo;
        bool hidden = false;
        std::int32_t repeat = 0;
        std::int32_t start = 0;
        std::int32_t end = 0;
    };
    std::vector<Entry> entries;
    std::vector<std::int32_t> sortedFrom;
    int clears = 0;
    int finished = 0;

    [[nodiscard]] std::vector<std::u16string> Paths() const {
        std::vector<std::u16string> paths;
        for (const Entry &e : entries)
            paths.push_back(e.path);
        return paths;
    }

    std::int32_t Count() override { return static_cast<std::int32_t>(entries.size()); }
    // The count rises here alone. Tests that empty the entries member directly between steps leave
    // it untouched.
    void Clear() override {
        entries.clear();
        ++clears;
    }
    void Append(std::u16string_view path, std::optional<std::u16string_view> title,
                std::int32_t seconds, std::string_view extraInfo, bool hidden) override {
        Entry e;
        e.path = path;
        // A missing title stays nullopt and is not turned into an empty one, so a test can tell
        // the two apart.
        if (title)
            e.title = std::u16string(*title);
        e.seconds = seconds;
        e.extraInfo = extraInfo;
        e.hidden = hidden;
        entries.push_back(std::move(e));
    }
    // Applies to the newest entry, so it has to follow the Append it belongs to; with no entries
    // it is ignored.
    void SetLastRepeatCount(std::int32_t n) override {
        if (!entries.empty())
            entries.back().repeat = n;
    }
    void SetLastStartEnd(std::int32_t start, std::int32_t end) override {
        if (!entries.empty()) {
            entries.back().start = start;
            entries.back().end = end;
        }
    }
    void SortByPathFrom(std::int32_t from) override { sortedFrom.push_back(from); }
    void LoadFinished() override { ++finished; }
};

// A loader callback that records each item the service delivers.
class RecordingLoader final : public Dispatchable {
public:
    struct Item {
        std::u16string path;
        std::optional<std::u16string> title;
        std::int32_t lengthMs = -1;
        std::map<std::u16string, std::u16string> info;
    };
    std::vector<Item> items;
    std::optional<std::u16string> base;
    int baseAsked = 0;

    int32_t VELMOR_THISCALL dispatch(int32_t code, void *result, void **args,
                                     int32_t count) override {
        // With no base set the call is still answered with 1, but the result is null.
        if (code == VELMOR_PLL_BASE_PATH) {
            ++baseAsked;
            DispatchResult(result, base ? base->c_str() : nullptr);
            return 1;
        }
        const char16_t *path = nullptr;
        const char16_t *title = nullptr;
        int32_t length = -1;
        Dispatchable *info = nullptr;
        // The arguments are path, title, length and item information, in that order. If one cannot
        // be read, nothing is recorded and 0 reports the call as not handled.
        if (code != VELMOR_PLL_ITEM || !DispatchArg(args, count, 0, path) ||
            !DispatchArg(args, count, 1, title) || !DispatchArg(args, count, 2, length) ||
            !DispatchArg(args, count, 3, info))
            return 0;
        Item item;
        item.path = path;
        if (title != nullptr)
            item.title = std::u16string(title);
        item.lengthMs = length;
        // The two spellings of the repeat key are asked for and stored separately, so a test sees
        // which of them the information object answers to.
        for (const char16_t *key : {u"Repeat", u"repeat", u"Hidden"}) {
            const char16_t *value = DispatchValue<const char16_t *>(info, VELMOR_PLI_VALUE,
                                                                     nullptr, key);
            // A key without a value is left out of the map instead of being stored as empty text.
            if (value != nullptr)
                item.info[key] = value;
        }
        items.push_back(std::move(item));
        return 1;
    }
};

} // namespace velmor::testing

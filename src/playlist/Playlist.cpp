// The playlist model: one array of entries under a re-entrant lock, with running length sums
// and a shuffle order kept in step with every change.
#include "playlist/Playlist.h"

#include "base/PathText.h"
#include "base/Text.h"
#include "platform/CodePage.h"
#include "media/TitleFormat.h"
#include "base/Random.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <functional>
#include <numeric>
#include <string_view>
#include <utility>

namespace velmor {
namespace {

// The alternative item that plays now; null while the entry's own path plays.
const AlternativeItem *PlayingAlternative(const PlaylistEntry &e) {
    // altIndex counts from 1 and 0 stands for the entry's own path, so altIndex 2 reads element 1
    // of the list. The size test keeps a stale index from reading past the end; such an index
    // falls back to the entry itself.
    if (e.altIndex <= 0 || !e.alternatives ||
        static_cast<std::size_t>(e.altIndex) > e.alternatives->size())
        return nullptr;
    return &(*e.alternatives)[static_cast<std::size_t>(e.altIndex) - 1];
}

// Spare slots added when the array grows, and the free slots that make it shrink.
constexpr std::size_t kSpareSlots = 512;
// Narrow buffers, terminator included.
constexpr std::size_t kAnsiPathBytes = 255;
constexpr std::size_t kAnsiTitleBytes = 399;

// Stands in until SetSettings supplies an object, so Settings() can hand out a reference and its
// callers need no null test.
class DefaultSettings final : public PlaylistSettings {};
DefaultSettings gDefaultSettings;

bool IsSpace(char16_t c) {
    return c == u' ' || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// Returns a view into the caller's text, not a copy, so the text must outlive the result. Text
// made up of spaces alone comes back empty.
std::u16string_view Trim(std::u16string_view text) {
    while (!text.empty() && IsSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

std::u16string Bounded(std::u16string_view text, std::size_t maxChars) {
    return std::u16string(CutUtf16(text, maxChars));
}

// Titles never hold line breaks: a playlist file written from them would gain lines.
std::u16string TitleText(std::u16string_view title) {
    std::u16string text = Bounded(title, kPlaylistTitleChars);
    BlankLineBreaks(text);
    return text;
}

std::string BoundedNarrow(std::string_view text, std::size_t maxBytes) {
    return std::string(text.substr(0, std::min(text.size(), maxBytes)));
}

// The title shown before the file is read: a URL as it is, else the file name without folder
// and extension.
std::u16string PlaceholderTitle(std::u16string_view path) {
    if (IsUrlPath(path))
        return Bounded(path, kPlaylistTitleChars);
    // PathFileName stops at either slash, and only the last dot counts: "D:\Music\song.live.mp3"
    // gives "song.live". A dot at position 0 is kept as part of the name, so ".mp3" stays ".mp3"
    // rather than becoming an empty title.
    std::u16string_view name = PathFileName(CutUtf16(path, 1023));
    const std::size_t dot = name.rfind(u'.');
    if (dot != std::u16string_view::npos && dot > 0)
        name = name.substr(0, dot);
    return Bounded(name, kPlaylistTitleChars);
}

bool SamePath(std::u16string_view a, std::u16string_view b) {
    return a.size() == b.size() && FoldedCompare(a, b) == 0;
}

// The buffer size includes the terminator, so a 255-byte buffer leaves room for 254 bytes of text:
// a result of exactly 255 bytes is already too long and loses its last byte.
std::string NarrowCut(std::u16string_view text, std::size_t buffer) {
    std::string narrow = WideToAnsi(text);
    if (narrow.size() >= buffer)
        narrow.resize(buffer - 1);
    return narrow;
}

// A sort by (rank, key bytes, original index): stable, and one byte comparison per step. The
// first eight key bytes, big-endian in `head`, settle most steps without touching the buffer.
struct SortKeys {
    // Items refer to their key by offset, not by pointer, because `bytes` may reallocate while
    // later keys are appended.
    struct Item {
        uint64_t head;
        std::size_t start;
        uint32_t rank;
        uint32_t size;
        int32_t index;
    };
    std::string bytes;
    std::vector<Item> items;

    // The key of `index` is bytes[start, bytes.size()). Until FolderRanker::Rank, kind 2
    // keeps folder ids in `rank`.
    void Add(std::size_t start, uint32_t rank, int32_t index) {
        // The size is measured to the current end of `bytes`, so Add must follow its key directly,
        // before another key is appended.
        const std::size_t size = bytes.size() - start;
        items.push_back({Chunk(start, size, 0), start, rank, static_cast<uint32_t>(size), index});
    }
    // Key bytes [depth, depth + 8) big-endian, zero-padded past the end.
    [[nodiscard]] uint64_t Chunk(std::size_t start, std::size_t size, std::size_t depth) const {
        // The two key bytes 0x41 0x42 at depth 0 give 0x4142000000000000. Big-endian packing makes
        // an integer comparison agree with byte order, and the unsigned cast keeps bytes from 0x80
        // up above the lower ones.
        uint64_t chunk = 0;
        for (std::size_t k = depth; k < depth + 8; ++k)
            chunk = (chunk << 8) | (k < size ? static_cast<unsigned char>(bytes[start + k]) : 0u);
        return chunk;
    }
    [[nodiscard]] bool SameKey(const Item &a, const Item &b) const {
        return std::string_view(bytes.data() + a.start, a.size) ==
               std::string_view(bytes.data() + b.start, b.size);
    }
    [[nodiscard]] int CompareKeys(const Item &a, const Item &b) const {
        // Zero padding never reverses an order, so only equal heads need the bytes.
        if (a.head != b.head)
            return a.head < b.head ? -1 : 1;
        // Equal heads don't prove equal keys: 0x41 and 0x41 0x00 both pad to the same chunk. The
        // full comparison also puts the shorter key first when one is the beginning of the other,
        // as the key format requires.
        return std::string_view(bytes.data() + a.start, a.size)
            .compare(std::string_view(bytes.data() + b.start, b.size));
    }
    void Sort() {
        // std::sort is not stable by itself. The original index as the last criterion leaves no
        // two items equal, which gives the stable result the callers rely on.
        std::sort(items.begin(), items.end(), [this](const Item &a, const Item &b) {
            if (a.rank != b.rank)
                return a.rank < b.rank;
            if (const int r = CompareKeys(a, b); r != 0)
                return r < 0;
            return a.index < b.index;
        });
    }
    // The same order for keys with long shared beginnings (folders), ignoring ranks: a
    // three-way radix quicksort on eight-byte chunks, so each shared chunk is read once per
    // group rather than once per comparison. `head` then holds the chunk where the item's
    // group was told apart, so only SameKey compares the results.
    void SortSharingPrefixes() {
        // The depth limit is twice the bit width of the count: 1000 items have a bit width of 10,
        // so 20 nested levels are allowed before the plain sort steps in.
        RadixSort(items.data(), items.size(), 0, 2 * std::bit_width(items.size()));
    }

private:
    // Sorts n items whose keys share their first `depth` bytes and whose heads hold the chunk
    // at depth. Only the parts below and above a pivot recurse, at most `budget` calls deep;
    // past that (bad pivots) the plain sort takes over, as in an introsort (CompareKeys holds
    // for keys with a shared beginning). So the stack stays shallow whatever the keys.
    void RadixSort(Item *first, std::size_t n, std::size_t depth, int budget) {
        const auto plain = [this](Item *begin, Item *end) {
            std::sort(begin, end, [this](const Item &a, const Item &b) {
                if (const int r = CompareKeys(a, b); r != 0)
                    return r < 0;
                return a.index < b.index;
            });
        };
        while (n > 1) {
            if (n < 16 || budget <= 0) {
                plain(first, first + n);
                return;
            }
            // The pivot is the head of an item in this range, so the equal group holds at least
            // one item and both recursive parts are smaller than n. It is a copy, since the swaps
            // below move the items about.
            const uint64_t pivot = Median(first[0].head, first[n / 2].head, first[n - 1].head);
            // [0, lt) below the pivot, [lt, gt) equal, [gt, n) above.
            std::size_t lt = 0;
            std::size_t k = 0;
            std::size_t gt = n;
            // With heads 5 3 9 5 and pivot 5, the 3 is swapped to the front, then the 9 with the
            // last 5, giving 3 5 5 9 with lt 1 and gt 3. After a swap with the far end k stays
            // put, because the item brought in has not been looked at yet.
            while (k < gt) {
                const uint64_t c = first[k].head;
                if (c < pivot)
                    std::swap(first[lt++], first[k++]);
                else if (c > pivot)
                    std::swap(first[k], first[--gt]);
                else
                    ++k;
            }
            RadixSort(first, lt, depth, budget - 1);
            RadixSort(first + gt, n - gt, depth, budget - 1);
            // Among equal chunks, keys that end within it come first (by length, then place);
            // the others go on with the next chunk.
            Item *const equal = first + lt;
            Item *const equalEnd = first + gt;
            Item *const longer = std::partition(
                equal, equalEnd, [depth](const Item &item) { return item.size <= depth + 8; });
            // These keys have the same chunk and end inside it, so they can differ only in how
            // many of the padded zeros are real bytes: length alone decides. The index restores
            // the original order of equal keys, which std::partition may have disturbed.
            std::sort(equal, longer, [](const Item &a, const Item &b) {
                return a.size != b.size ? a.size < b.size : a.index < b.index;
            });
            // The longer keys now share eight more bytes. Going round the loop instead of
            // recursing keeps the stack depth independent of key length, so very long folder names
            // cost time but no stack.
            first = longer;
            n = static_cast<std::size_t>(equalEnd - longer);
            depth += 8;
            // Reloading the heads restores what the next round depends on: each head is the chunk
            // at the new depth.
            for (std::size_t i = 0; i < n; ++i)
                first[i].head = Chunk(first[i].start, first[i].size, depth);
        }
    }
    static uint64_t Median(uint64_t a, uint64_t b, uint64_t c) {
        // For 7, 2 and 5 the inner terms are min 2 and min(7, 5) = 5, and the larger of them, 5,
        // is the median. On input already in order this picks the middle item, which avoids
        // lopsided splits.
        return std::max(std::min(a, b), std::min(std::max(a, b), c));
    }
};

// Sort kind 2 orders by folder part, then file name. Folders repeat heavily, so each distinct
// folder string gets an id as entries are keyed, and the distinct folders are placed once:
// rank 0 for a path without a folder part, else 1 + the folder's place (folders that compare
// equal share one). The ids come from an open-addressing table of hashes.
class FolderRanker {
public:
    // Marks a path without a folder part. As the initial value of lastId_ it also keeps Id from
    // comparing against last_ before a folder has been stored there.
    static constexpr uint32_t kNoFolder = UINT32_MAX;

    // Gives equal folder strings the same id, counting from 0 in order of first appearance. Only
    // views are kept, so the path strings must neither move nor change until Rank has run;
    // SortRange meets this by reordering the entries afterwards.
    uint32_t Id(std::optional<std::u16string_view> folder) {
        if (!folder)
            return kNoFolder;
        // Neighbouring entries often come from the same folder; this shortcut then avoids both
        // hashing and probing.
        if (lastId_ != kNoFolder && *folder == last_)
            return lastId_;
        // Keeps the table at most half full, so the probing loop is sure to meet a free slot and
        // end. With 64 slots the 32nd folder still fits (2 * 32 = 64), while the 33rd makes it
        // grow to 128. The first call finds no slots at all and grows too, so the mask below is
        // valid.
        if (2 * (folders_.size() + 1) > slots_.size())
            Grow();
        const uint64_t hash = std::hash<std::u16string_view>()(*folder);
        const std::size_t mask = slots_.size() - 1;
        std::size_t slot = static_cast<std::size_t>(hash) & mask;
        for (;; slot = (slot + 1) & mask) {
            const uint32_t held = slots_[slot];
            if (held == 0) {
                slots_[slot] = static_cast<uint32_t>(folders_.size()) + 1;
                folders_.push_back(*folder);
                hashes_.push_back(hash);
                break;
            }
            // The stored hash is compared first, so the folder text is read only when a match is
            // likely; the text comparison then settles hash collisions.
            if (hashes_[held - 1] == hash && folders_[held - 1] == *folder)
                break;
        }
        last_ = *folder;
        lastId_ = slots_[slot] - 1;
        return lastId_;
    }

    // Turns the ids given out into ranks.
    void Rank(std::vector<SortKeys::Item> &items) const {
        SortKeys keys;
        keys.items.reserve(folders_.size());
        constexpr std::size_t kAhead = 16;
        for (std::size_t id = 0; id < folders_.size(); ++id) {
            if (id + kAhead < folders_.size()) {
                const std::u16string_view ahead = folders_[id + kAhead];
                __builtin_prefetch(ahead.data());
                __builtin_prefetch(ahead.data() + ahead.size());
            }
            const std::size_t start = keys.bytes.size();
            AppendNaturalKey(keys.bytes, folders_[id]);
            keys.Add(start, 0, static_cast<int32_t>(id));
        }
        keys.SortSharingPrefixes();
        std::vector<uint32_t> rankOfId(folders_.size());
        uint32_t rank = 0;
        // Neighbours in sorted order share a rank when their keys match. "Disc 1", "Disc 07",
        // "Disc 7" and "Disc 10" get ranks 1, 2, 2 and 3: "07" and "7" are different strings with
        // different ids but compare equal, so their files are sorted together by file name.
        for (std::size_t k = 0; k < keys.items.size(); ++k) {
            if (k > 0 && !keys.SameKey(keys.items[k - 1], keys.items[k]))
                ++rank;
            rankOfId[static_cast<std::size_t>(keys.items[k].index)] = rank + 1;
        }
        // Until this loop `rank` holds an id, afterwards a real rank. Rank must therefore run once
        // per set of items, and before SortKeys::Sort reads the field.
        for (SortKeys::Item &item : items)
            item.rank = item.rank == kNoFolder ? 0 : rankOfId[item.rank];
    }

private:
    // The size starts at 64 and doubles, so it stays a power of two and `size - 1` works as a
    // mask. Folders are placed again from their stored hashes, and no equality test is needed
    // because they are already distinct.
    void Grow() {
        std::vector<uint32_t> slots(std::max<std::size_t>(64, 2 * slots_.size()), 0);
        const std::size_t mask = slots.size() - 1;
        for (std::size_t id = 0; id < folders_.size(); ++id) {
            std::size_t slot = static_cast<std::size_t>(hashes_[id]) & mask;
            while (slots[slot] != 0)
                slot = (slot + 1) & mask;
            slots[slot] = static_cast<uint32_t>(id) + 1;
        }
        slots_.swap(slots);
    }

    std::vector<uint32_t> slots_; // folder id + 1; 0: free
    std::vector<std::u16string_view> folders_;
    // Indexed by folder id, in step with folders_.
    std::vector<uint64_t> hashes_;
    std::u16string_view last_;
    uint32_t lastId_ = kNoFolder;
};

} // namespace

// ---- lock ----

Playlist::Guard::Guard(const Playlist &playlist) : playlist_(playlist) {
    playlist_.Lock();
}
Playlist::Guard::~Guard() {
    playlist_.Unlock();
}

// depth_ is touched only while the lock is held. owner_ is written on the outermost Lock alone,
// since nested calls come from the same thread.
void Playlist::Lock() const {
    lock_.Lock();
    if (depth_++ == 0)
        owner_.store(std::this_thread::get_id());
}

// The observer is called once, after the outermost Unlock has released the lock, so it can use the
// playlist without this thread holding up others. Nested Unlocks leave changed_ set: three
// deletions inside one outer Lock give a single OnPlaylistChanged. The observer pointer and the
// flag are read before the release, because another thread may change them right after it.
void Playlist::Unlock() const {
    bool notify = false;
    PlaylistObserver *observer = observer_;
    if (--depth_ == 0) {
        // The owner must be cleared before the lock is released; done later, it could wipe out the
        // id the next holder has just stored.
        owner_.store(std::thread::id());
        notify = changed_;
        changed_ = false;
    }
    lock_.Unlock();
    if (notify && observer != nullptr)
        observer->OnPlaylistChanged();
}

// Works without taking the lock: other threads store only their own ids, so the comparison can be
// true only if this thread stored its id and has not yet cleared it.
bool Playlist::HeldByThisThread() const {
    return owner_.load() == std::this_thread::get_id();
}

// ---- construction and wiring ----

Playlist::Playlist(RandomSource &random) : shuffleOrder_(random) {}
Playlist::~Playlist() = default;

// Passing null goes back to the built-in defaults.
void Playlist::SetSettings(PlaylistSettings *settings) {
    Guard guard(*this);
    settings_ = settings;
}
void Playlist::SetTitleSource(TitleSource *titles) {
    Guard guard(*this);
    titles_ = titles;
}
void Playlist::SetObserver(PlaylistObserver *observer) {
    Guard guard(*this);
    observer_ = observer;
}
void Playlist::SetRandom(RandomSource &random) {
    Guard guard(*this);
    shuffleOrder_.SetRandom(random);
}

PlaylistSettings &Playlist::Settings() const {
    return settings_ != nullptr ? *settings_ : gDefaultSettings;
}

// ---- internals ----

void Playlist::Changed() {
    // Call with the lock held. changed_ triggers the notification in Unlock, modified_ stays until
    // SetModified resets it, and revision_ counts up. Methods that raise only revision_, such as
    // SetInfoKnown, neither notify nor mark the list as modified.
    changed_ = true;
    modified_ = true;
    ++revision_;
}

// Adds an entry to the totals (+1) or takes it out (-1). To change lengthSeconds or selected, call
// with -1 before and +1 after, or the sums drift. For a selected entry going from 200 seconds to
// unknown, the first call removes 200 from both sums and the second adds 1 to both unknown counts;
// selectedCount ends where it began.
void Playlist::Account(const PlaylistEntry &entry, int sign) {
    if (entry.lengthSeconds >= 0)
        totals_.seconds += sign * static_cast<int64_t>(entry.lengthSeconds);
    else
        totals_.unknown += sign;
    if (entry.selected == 0)
        return;
    totals_.selectedCount += sign;
    if (entry.lengthSeconds >= 0)
        totals_.selectedSeconds += sign * static_cast<int64_t>(entry.lengthSeconds);
    else
        totals_.selectedUnknown += sign;
}

// Grows by half again (at least 512 spare slots) so long loads reallocate rarely.
void Playlist::Reserve(std::size_t n) {
    const std::size_t capacity = entries_.capacity();
    // From a capacity of 1000, needing 1001 slots asks for max(1513, 1500) = 1513; from 4000,
    // needing 4001 asks for max(4513, 6000) = 6000. The fixed spare governs short lists, the
    // factor long ones.
    if (n > capacity)
        entries_.reserve(std::max(n + kSpareSlots, capacity + capacity / 2));
}

// After a deletion (n = the new count + 1): shrinks to exactly n once more than 512 slots are
// free. Only deletions shrink, so the spare room of geometric growth survives appends.
void Playlist::ShrinkFor(std::size_t n) {
    // With 100 entries left n is 101, and the array is rebuilt only if its capacity is above 613.
    // The gap between this limit and the new size keeps a run of single deletions from copying the
    // array each time.
    if (n + kSpareSlots < entries_.capacity()) {
        std::vector<PlaylistEntry> smaller;
        smaller.reserve(n);
        std::move(entries_.begin(), entries_.end(), std::back_inserter(smaller));
        entries_.swap(smaller);
    }
}

// Trims and cuts the path, and asks the settings for a full path only if it is neither empty nor a
// URL and holds no backslash: "song.mp3" is looked up, "..\song.mp3" stays as it is. When no full
// path comes back the trimmed text is used. A full path may be longer than its input, hence the
// second cut.
std::u16string Playlist::NormalisePath(std::u16string_view path) {
    std::u16string text = Bounded(Trim(path), kPlaylistPathChars);
    if (text.empty() || IsUrlPath(text) || text.find(u'\\') != std::u16string::npos)
        return text;
    if (std::optional<std::u16string> full = Settings().FullPath(text); full && !full->empty())
        return Bounded(*full, kPlaylistPathChars);
    return text;
}

// Without a title source the title comes from the path alone and the length is -1, unknown. With
// readNow set the call may be slow, so Append and RefreshInfo make it before taking the lock
// themselves.
TitleSource::Info Playlist::LookupOutside(std::u16string_view path, bool readNow) {
    if (titles_ != nullptr)
        return titles_->LookupTitle(path, readNow);
    return {PlaceholderTitle(path), -1};
}

std::u16string Playlist::Fixed(std::u16string_view title) {
    std::u16string fixed = titles_ != nullptr ? titles_->FixTitle(title) : std::u16string(title);
    // The length limit and the removal of line breaks come after FixTitle, so they hold for
    // whatever the title source returns.
    return TitleText(fixed);
}

// Needs the lock held and a path already normalised. The item becomes either a new entry or, while
// the last entry has an open chain, an alternative of that entry; a hidden item opens the chain or
// keeps it open.
void Playlist::AddItem(std::u16string path, std::optional<std::u16string_view> title,
                       std::optional<TitleSource::Info> looked, int32_t lengthSeconds,
                       std::string_view extraInfo, bool hidden) {
    std::u16string finalTitle;
    bool known = true;
    if (title) {
        finalTitle = TitleText(*title);
    } else {
        // Without a title, the lookup Append made earlier is used if there is one. infoKnown then
        // records whether files are read on adding, so a placeholder title stays marked as not yet
        // known. A length given by the caller wins over the one looked up, but lastLength_ takes
        // the looked-up value either way.
        const bool readNow = Settings().ReadInfoOnAdd();
        if (!looked)
            looked = LookupOutside(path, readNow);
        known = readNow;
        finalTitle = Fixed(looked->title);
        lastLength_ = looked->lengthSeconds;
        if (lengthSeconds < 0)
            lengthSeconds = looked->lengthSeconds;
    }
    // -1 is the one stored value for an unknown length, so -5 becomes -1.
    if (lengthSeconds < -1)
        lengthSeconds = -1;
    const std::string extra = BoundedNarrow(extraInfo, kPlaylistExtraInfoBytes);

    // Adding hidden A, hidden B and visible C makes one entry: A opens it with pendingAltIndex 1,
    // B becomes alternative 1 and raises it to 2, and C becomes alternative 2, sets altCount to 2
    // and closes the chain. Alternatives do not enter the totals or the shuffle order.
    if (!entries_.empty() && entries_.back().pendingAltIndex != 0) {
        PlaylistEntry &last = entries_.back();
        if (!last.alternatives)
            last.alternatives = std::make_unique<std::vector<AlternativeItem>>();
        last.alternatives->push_back({std::move(path), std::move(finalTitle), extra, lengthSeconds,
                                      last.pendingAltIndex, 0, 0});
        if (hidden) {
            ++last.pendingAltIndex;
        } else {
            last.altCount = last.pendingAltIndex;
            last.altIndex = 0;
            last.pendingAltIndex = 0;
        }
        Changed();
        return;
    }

    Reserve(entries_.size() + 1);
    if (current_ < 0)
        current_ = 0;
    PlaylistEntry entry;
    entry.path = std::move(path);
    entry.title = std::move(finalTitle);
    entry.lengthSeconds = lengthSeconds;
    entry.infoKnown = known ? 1 : 0;
    if (!extra.empty())
        entry.extraInfo = std::make_unique<std::string>(extra);
    if (hidden) {
        entry.pendingAltIndex = 1;
        entry.alternatives = std::make_unique<std::vector<AlternativeItem>>();
    }
    // Both calls come before push_back: the entry is moved from there, and the size before the
    // push is the index the new entry will have.
    Account(entry, +1);
    shuffleOrder_.NoteInserted(static_cast<int32_t>(entries_.size()));
    entries_.push_back(std::move(entry));
    Changed();
}

// Ends a chain that got no visible last item. pendingAltIndex is one more than the number of
// alternatives stored: after hidden A and B it is 2, so altCount becomes 1. After A alone it is 1,
// altCount becomes 0 and the empty list is dropped, leaving an ordinary entry.
void Playlist::CloseChain(PlaylistEntry &entry) {
    if (entry.pendingAltIndex == 0)
        return;
    entry.altCount = entry.pendingAltIndex - 1;
    entry.altIndex = 0;
    entry.pendingAltIndex = 0;
    if (entry.altCount == 0)
        entry.alternatives.reset();
}

// Puts the tail set aside by BeginInsertAt back behind the new entries. With five entries and an
// insertion at 2, three are held; after two appends `added` is 2, the list has seven entries, and
// a current_ of 3 moves to 5 to stay on its entry. Methods that change entries by index call this
// first, so that indices refer to the whole list.
void Playlist::EndInsertLocked() {
    if (insertAt_ < 0)
        return;
    const std::size_t at = static_cast<std::size_t>(insertAt_);
    insertAt_ = -1;
    // A chain still open here must be closed before the tail is joined on, because later appends
    // look for an open chain only in the last entry.
    if (!entries_.empty())
        CloseChain(entries_.back());
    const std::size_t added = entries_.size() - at;
    if (holding_.empty())
        return;
    Reserve(entries_.size() + holding_.size());
    std::move(holding_.begin(), holding_.end(), std::back_inserter(entries_));
    // Swapping with an empty vector gives the memory back, which clear() would not do.
    std::vector<PlaylistEntry>().swap(holding_);
    if (current_ >= static_cast<int32_t>(at))
        current_ += static_cast<int32_t>(added);
    Changed();
}

// Reorders [from, count): the entry now at from + k is the one that was at order[k]. Records
// are moved along permutation cycles, so no second array is needed.
void Playlist::ApplyPermutation(std::vector<int32_t> &&order, int32_t from) {
    const std::size_t n = entries_.size();
    // The mark travels with the record, so the current entry can be found again after the moves
    // whichever way it went.
    for (PlaylistEntry &entry : entries_)
        entry.currentMark = 0;
    if (Valid(current_))
        entries_[current_].currentMark = 1;
    // The inverse of `order` over the whole list, with entries before `from` mapped to themselves.
    // Order {2, 0, 1} gives {1, 2, 0}: the entry from 0 is now at 1, the one from 1 at 2, and the
    // one from 2 at 0.
    std::vector<int32_t> newIndexOf(n);
    std::iota(newIndexOf.begin(), newIndexOf.end(), 0);
    for (std::size_t k = 0; k < order.size(); ++k)
        newIndexOf[order[k]] = static_cast<int32_t>(from + k);
    std::vector<uint8_t> done(order.size(), 0);
    // Each step of a cycle waits for a record at a random place; a second walk kAhead steps
    // in front fetches the records early, so the waits overlap.
    constexpr int kAhead = 8;
    // The lambda runs under this function's lock, which the analysis cannot see into.
    const PlaylistEntry *const entries = entries_.data();
    const auto fetch = [entries, from](std::size_t k) {
        const char *record = reinterpret_cast<const char *>(&entries[from + k]);
        for (std::size_t offset = 0; offset < sizeof(PlaylistEntry); offset += 64)
            __builtin_prefetch(record + offset, 1);
        // A record need not start on a 64-byte boundary, so its last byte can lie in a line the
        // steps above miss.
        __builtin_prefetch(record + sizeof(PlaylistEntry) - 1, 1);
    };
    for (std::size_t start = 0; start < order.size(); ++start) {
        if (done[start])
            continue;
        std::size_t ahead = start;
        bool aheadWrapped = false;
        const auto advance = [&] {
            if (aheadWrapped)
                return;
            // `order` holds list indices, while the walk uses offsets from `from`. The walk stops
            // once it is back at the start of the cycle, so records already moved are not fetched
            // again.
            ahead = static_cast<std::size_t>(order[ahead] - from);
            aheadWrapped = ahead == start;
            if (!aheadWrapped)
                fetch(ahead);
        };
        for (int d = 0; d < kAhead; ++d)
            advance();
        // Lifting one record out leaves a hole, which is filled from its source until the cycle
        // closes and the lifted record fills the last hole. For A B C with order {2, 0, 1}: A is
        // lifted, C goes to slot 0, B to slot 2 and A to slot 1, giving C A B.
        PlaylistEntry carried = std::move(entries_[from + start]);
        std::size_t k = start;
        for (;;) {
            done[k] = 1;
            const std::size_t source = static_cast<std::size_t>(order[k] - from);
            if (source == start) {
                entries_[from + k] = std::move(carried);
                break;
            }
            entries_[from + k] = std::move(entries_[from + source]);
            k = source;
            advance();
        }
    }
    if (Valid(current_) && entries_[current_].currentMark == 0) {
        for (std::size_t k = 0; k < n; ++k) {
            if (entries_[k].currentMark != 0) {
                current_ = static_cast<int32_t>(k);
                break;
            }
        }
    }
    shuffleOrder_.Remap(newIndexOf);
    Changed();
}

// Removes the marked entries in one forward pass, keeping the rest in order. `remove` needs one
// element per entry. A newIndexOf of -1 tells the shuffle order that the entry is gone.
void Playlist::RemoveWhere(const std::vector<uint8_t> &remove) {
    const std::size_t n = entries_.size();
    std::vector<int32_t> newIndexOf(n, -1);
    int32_t removedAtOrBefore = 0;
    std::size_t out = 0;
    for (std::size_t k = 0; k < n; ++k) {
        if (remove[k]) {
            if (static_cast<int64_t>(k) <= current_)
                ++removedAtOrBefore;
            Account(entries_[k], -1);
            continue;
        }
        newIndexOf[k] = static_cast<int32_t>(out);
        // Skips moving a record onto itself, which could leave its strings empty.
        if (out != k)
            entries_[out] = std::move(entries_[k]);
        ++out;
    }
    // Nothing was marked, so the list does not count as changed and no observer is called.
    if (out == n)
        return;
    // This test has to come before current_ is shifted, because `remove` is indexed by the old
    // positions.
    if (Valid(current_) && remove[current_])
        currentDeleted_ = true;
    // With current_ 5 and entry 2 removed it becomes 4, the same entry. With 2 and 5 removed it
    // becomes 3, the entry before the removed one, so a step of +1 reaches what used to follow it.
    // The maximum keeps current_ at 0 when nothing is left before it.
    current_ = std::max(0, current_ - removedAtOrBefore);
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(out), entries_.end());
    ShrinkFor(entries_.size() + 1);
    shuffleOrder_.Remap(newIndexOf);
    Changed();
}

// ---- size and position ----

int32_t Playlist::Count() const {
    Guard guard(*this);
    // The tail held back during an open insertion is not counted.
    return static_cast<int32_t>(entries_.size());
}

int32_t Playlist::Current() const {
    Guard guard(*this);
    return current_;
}

// An index out of range returns -1 but still moves to the nearer end: with five entries, 9 selects
// entry 4 and -2 selects entry 0. Within range, both the old and the new entry start again from
// their own path with no repeats counted.
int32_t Playlist::SetCurrent(int32_t index) {
    Guard guard(*this);
    EndInsertLocked();
    if (Valid(current_)) {
        entries_[current_].altIndex = 0;
        entries_[current_].repeatCounter = 0;
    }
    const int32_t count = static_cast<int32_t>(entries_.size());
    if (index < 0 || index >= count) {
        current_ = index < 0 || count == 0 ? 0 : count - 1;
        return -1;
    }
    entries_[index].altIndex = 0;
    entries_[index].repeatCounter = 0;
    current_ = index;
    return index;
}

int32_t Playlist::Step(int32_t delta) {
    Guard guard(*this);
    EndInsertLocked();
    const int32_t count = static_cast<int32_t>(entries_.size());
    // The end of a track first tries the next alternative, then a repeat, and only then the next
    // entry. With altCount 2, two calls stay on the entry and the third leaves it.
    if (delta == STEP_END_OF_TRACK) {
        delta = 1;
        if (Valid(current_)) {
            PlaylistEntry &entry = entries_[current_];
            if (entry.altCount != 0 && entry.altIndex < entry.altCount) {
                ++entry.altIndex;
                // Unlike OnPlaylistChanged, this call is made with the lock held.
                if (observer_ != nullptr)
                    observer_->OnAlternativeAdvanced();
                return current_;
            }
            entry.altIndex = 0;
            if (entry.repeatCount > 0) {
                // The counter is compared before it is raised: with repeatCount 2, the values 0
                // and 1 stay and 2 moves on, so the entry plays three times. altIndex was set to 0
                // just before, so each repeat runs through the alternatives again.
                const int32_t played = entry.repeatCounter++;
                if (played < entry.repeatCount)
                    return current_;
            }
            entry.repeatCounter = 0;
        }
    }
    if (delta == 0)
        return current_;
    if (count > 1 && Valid(current_)) {
        entries_[current_].altIndex = 0;
        entries_[current_].repeatCounter = 0;
    }
    // The sum is taken in 64 bits because a large delta could overflow 32. Stepping past either
    // end returns -1 and leaves current_ on the first or last entry, or at 0 for an empty list.
    const int64_t target = static_cast<int64_t>(current_) + delta;
    if (target < 0) {
        current_ = 0;
        return -1;
    }
    if (target >= count) {
        current_ = count > 0 ? count - 1 : 0;
        return -1;
    }
    current_ = static_cast<int32_t>(target);
    return current_;
}

// ---- adding ----

void Playlist::AppendEntry(std::u16string_view path, std::optional<std::u16string_view> title,
                           int32_t lengthSeconds, std::string_view extraInfo) {
    Append(path, title, lengthSeconds, extraInfo, false);
}

void Playlist::AppendHiddenEntry(std::u16string_view path, std::optional<std::u16string_view> title,
                                 int32_t lengthSeconds, std::string_view extraInfo) {
    Append(path, title, lengthSeconds, extraInfo, true);
}

// When the calling thread already holds the lock, no lookup is made here and AddItem makes it
// under the lock, since this method cannot release what its caller holds.
void Playlist::Append(std::u16string_view path, std::optional<std::u16string_view> title,
                      int32_t lengthSeconds, std::string_view extraInfo, bool hidden) {
    std::u16string normal = NormalisePath(path);
    std::optional<TitleSource::Info> looked;
    // A lookup that reads the file may send to the UI thread: run it before taking the lock.
    if (!title && !HeldByThisThread() && Settings().ReadInfoOnAdd())
        looked = LookupOutside(normal, true);
    Guard guard(*this);
    AddItem(std::move(normal), title, std::move(looked), lengthSeconds, extraInfo, hidden);
}

// For use after the last item of a batch: if the chain stayed open, the next item appended would
// become an alternative instead of an entry of its own.
void Playlist::ClosePendingChain() {
    Guard guard(*this);
    if (entries_.empty() || entries_.back().pendingAltIndex == 0)
        return;
    CloseChain(entries_.back());
    Changed();
}

// Moves the entries of source to the end of this list and returns how many there were. The method
// takes the two locks one after the other and never both at once, so two lists appending to each
// other on different threads cannot block each other here.
int32_t Playlist::AppendFrom(Playlist &source) {
    if (&source == this)
        return 0;
    std::vector<PlaylistEntry> moved;
    {
        Guard from(source);
        source.EndInsertLocked();
        if (source.entries_.empty())
            return 0;
        // The chain is closed while the entry is still in the source; carried over open, it would
        // swallow the next item appended to this list.
        if (source.entries_.back().pendingAltIndex != 0)
            CloseChain(source.entries_.back());
        moved.swap(source.entries_);
        source.totals_ = {};
        source.current_ = 0;
        source.shuffleOrder_.MarkDirty();
        source.Changed();
    }
    Guard guard(*this);
    EndInsertLocked();
    if (!entries_.empty())
        CloseChain(entries_.back());
    if (current_ < 0)
        current_ = 0;
    const std::size_t first = entries_.size();
    if (entries_.empty()) {
        // The usual case (the default list at start-up): the array changes hands whole.
        entries_.swap(moved);
    } else {
        Reserve(first + moved.size());
        std::move(moved.begin(), moved.end(), std::back_inserter(entries_));
        std::vector<PlaylistEntry>().swap(moved);
    }
    // The moved entries were taken out of the source's totals as a whole, so they are counted here
    // one by one. `first` is 0 when the array was taken over whole, and the loop then covers the
    // full list.
    for (std::size_t i = first; i < entries_.size(); ++i) {
        Account(entries_[i], +1);
        shuffleOrder_.NoteInserted(static_cast<int32_t>(i));
    }
    Changed();
    return static_cast<int32_t>(entries_.size() - first);
}

// The last entry is the one just appended, even during an insertion, as the held tail is not in
// entries_ then. A negative count is stored as 0, no repeats.
void Playlist::SetLastRepeatCount(int32_t n) {
    Guard guard(*this);
    if (entries_.empty())
        return;
    entries_.back().repeatCount = std::max(0, n);
    ++revision_;
}

void Playlist::SetLastStartEnd(int32_t start, int32_t end) {
    Guard guard(*this);
    if (entries_.empty())
        return;
    PlaylistEntry &last = entries_.back();
    // Finds the item added last. In a chain of hidden A, hidden B and visible C, pendingAltIndex
    // is 1 after A, which selects the entry itself; it is 2 after B, selecting alternative 1;
    // after C altCount is 2, selecting alternative 2.
    const int32_t altIndex = last.altCount != 0          ? last.altCount
                             : last.pendingAltIndex >= 2 ? last.pendingAltIndex - 1
                                                         : 0;
    if (altIndex > 0 && last.alternatives &&
        static_cast<std::size_t>(altIndex) <= last.alternatives->size()) {
        (*last.alternatives)[altIndex - 1].startTime = start;
        (*last.alternatives)[altIndex - 1].endTime = end;
    } else {
        last.startTime = start;
        last.endTime = end;
    }
    Changed();
}

// Sets aside the entries from index on, so that appended items land at that place; EndInsert joins
// the two parts again. The held entries stay in the totals. An index at the end holds nothing
// back, and the insertion is then a plain append.
void Playlist::BeginInsertAt(int32_t index) {
    Guard guard(*this);
    EndInsertLocked();
    const int32_t count = static_cast<int32_t>(entries_.size());
    index = std::clamp(index, 0, count);
    // Without this, an open chain in the entry before the gap would take in the first inserted
    // item as an alternative.
    if (index > 0)
        CloseChain(entries_[index - 1]);
    insertAt_ = index;
    if (index == count)
        return;
    holding_.reserve(static_cast<std::size_t>(count - index));
    std::move(entries_.begin() + index, entries_.end(), std::back_inserter(holding_));
    entries_.erase(entries_.begin() + index, entries_.end());
}

void Playlist::EndInsert() {
    Guard guard(*this);
    EndInsertLocked();
}

bool Playlist::InsertOpen() const {
    Guard guard(*this);
    return insertAt_ >= 0;
}

// ---- removing and reordering ----

void Playlist::DeleteEntry(int32_t index) {
    Guard guard(*this);
    EndInsertLocked();
    if (!Valid(index))
        return;
    Account(entries_[index], -1);
    entries_.erase(entries_.begin() + index);
    // The same rule as in RemoveWhere: with current_ 3, deleting entry 3 or an earlier one leaves
    // 2. Deleting entry 0 while it is current leaves current_ at 0.
    if (index == current_)
        currentDeleted_ = true;
    if (current_ >= index && current_ > 0)
        --current_;
    ShrinkFor(entries_.size() + 1);
    Changed();
    shuffleOrder_.NoteRemoved(index);
}

void Playlist::DeleteEntries(std::span<const int32_t> indices) {
    Guard guard(*this);
    EndInsertLocked();
    // Marking first makes the order of the indices irrelevant and lets duplicates count once.
    // Indices out of range are skipped, and the others refer to positions before the deletion.
    std::vector<uint8_t> remove(entries_.size(), 0);
    for (const int32_t index : indices)
        if (Valid(index))
            remove[index] = 1;
    RemoveWhere(remove);
}

// With false it deletes the entries that are not selected, which crops the list to the selection.
void Playlist::DeleteSelected(bool selected) {
    Guard guard(*this);
    EndInsertLocked();
    std::vector<uint8_t> remove(entries_.size(), 0);
    for (std::size_t k = 0; k < entries_.size(); ++k)
        remove[k] = (entries_[k].selected != 0) == selected ? 1 : 0;
    RemoveWhere(remove);
}

void Playlist::Clear() {
    Guard guard(*this);
    EndInsertLocked();
    if (Settings().KeepOnClear())
        return;
    // clear() keeps the array's memory for the next load; Release is the one that gives it back.
    entries_.clear();
    totals_ = {};
    current_ = 0;
    // The old order names entries that are gone; the next shuffle step rebuilds it.
    shuffleOrder_.MarkDirty();
    Changed();
}

// Unlike Clear, this empties the list whatever KeepOnClear says.
void Playlist::Release() {
    Guard guard(*this);
    EndInsertLocked();
    std::vector<PlaylistEntry>().swap(entries_);
    totals_ = {};
    current_ = 0;
    shuffleOrder_.Reset();
    shuffleOrder_.MarkDirty();
    Changed();
}

void Playlist::SwapEntries(int32_t a, int32_t b) {
    Guard guard(*this);
    EndInsertLocked();
    if (!Valid(a) || !Valid(b) || a == b)
        return;
    std::swap(entries_[a], entries_[b]);
    if (current_ == a)
        current_ = b;
    else if (current_ == b)
        current_ = a;
    std::vector<int32_t> newIndexOf(entries_.size());
    std::iota(newIndexOf.begin(), newIndexOf.end(), 0);
    std::swap(newIndexOf[a], newIndexOf[b]);
    shuffleOrder_.Remap(newIndexOf);
    Changed();
}

// Moving 1 to 3 turns {1, 2, 3} into {2, 3, 1}, so entries 2 and 3 each move up one place; moving
// 3 to 1 gives {3, 1, 2}. Entries outside the two positions are not touched.
void Playlist::MoveEntry(int32_t from, int32_t to) {
    Guard guard(*this);
    EndInsertLocked();
    if (!Valid(from) || !Valid(to) || from == to)
        return;
    const int32_t low = std::min(from, to);
    const int32_t high = std::max(from, to);
    std::vector<int32_t> order(static_cast<std::size_t>(high - low + 1));
    std::iota(order.begin(), order.end(), low);
    if (from < to)
        std::rotate(order.begin(), order.begin() + 1, order.end());
    else
        std::rotate(order.rbegin(), order.rbegin() + 1, order.rend());
    ApplyPermutation(std::move(order), low);
}

// Kind 0 sorts by file name, 1 by title, 2 by folder and then file name; other kinds do nothing.
// Entries before `from` keep their places, and a negative `from` means the whole list.
void Playlist::SortRange(int32_t kind, int32_t from) {
    Guard guard(*this);
    EndInsertLocked();
    const int32_t count = static_cast<int32_t>(entries_.size());
    from = std::max(from, 0);
    if (from >= count || count <= 1 || kind < 0 || kind > 2)
        return;
    std::vector<int32_t> order(static_cast<std::size_t>(count - from));
    std::iota(order.begin(), order.end(), from);
    PlaylistSettings &settings = Settings();
    if (kind == 1 && settings.LocaleTitleOrder()) {
        // The settings offer only a comparison of two texts, from which no byte key can be built,
        // so this branch compares the titles themselves at each step.
        const TextCollator collate = [&settings](std::u16string_view a, std::u16string_view b) {
            return settings.CompareTitles(a, b);
        };
        // Stable, as the keyed sorts are: equal titles keep their order.
        const PlaylistEntry *const entries = entries_.data(); // the lambda runs under the lock
        std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
            return NaturalCompareTitles(entries[a].title, entries[b].title, collate) < 0;
        });
    } else {
        SortKeys keys;
        keys.items.reserve(order.size());
        keys.bytes.reserve(order.size() * 40);
        FolderRanker folders;
        // The texts lie scattered on the heap (more so after a shuffle): fetch ahead.
        constexpr std::size_t kAhead = 16;
        for (std::size_t k = 0; k < order.size(); ++k) {
            if (k + kAhead < order.size()) {
                const std::u16string &ahead = kind == 1 ? entries_[from + k + kAhead].title
                                                        : entries_[from + k + kAhead].path;
                __builtin_prefetch(ahead.data());
                __builtin_prefetch(ahead.data() + ahead.size());
            }
            const PlaylistEntry &entry = entries_[from + k];
            const std::size_t start = keys.bytes.size();
            uint32_t rank = 0;
            if (kind == 1) {
                AppendTitleKey(keys.bytes, entry.title);
            } else {
                const PathParts parts = SplitPath(entry.path);
                // For kind 2 the key holds the file name only; the folder goes into the rank,
                // which is compared before the key. For the other kinds the rank stays 0 and has
                // no effect.
                AppendNaturalKey(keys.bytes, parts.fileName);
                if (kind == 2)
                    rank = folders.Id(parts.folder);
            }
            keys.Add(start, rank, order[k]);
        }
        // Must come before Sort, because until then `rank` holds folder ids in order of first
        // appearance, which says nothing about how the folders sort.
        if (kind == 2)
            folders.Rank(keys.items);
        keys.Sort();
        for (std::size_t k = 0; k < order.size(); ++k)
            order[k] = keys.items[k].index;
    }
    ApplyPermutation(std::move(order), from);
}

void Playlist::Reverse() {
    Guard guard(*this);
    EndInsertLocked();
    if (entries_.size() <= 1)
        return;
    std::vector<int32_t> order(entries_.size());
    // Counting up through the reverse iterators fills the order from the back: three entries give
    // {2, 1, 0}.
    std::iota(order.rbegin(), order.rend(), 0);
    ApplyPermutation(std::move(order), 0);
}

void Playlist::Randomize() {
    Guard guard(*this);
    EndInsertLocked();
    if (entries_.size() <= 1)
        return;
    std::vector<int32_t> order(entries_.size());
    std::iota(order.begin(), order.end(), 0);
    RandomSource &random = shuffleOrder_.Random();
    // A Fisher-Yates shuffle run upwards: position k swaps with a random one from 0 to k, itself
    // included. k + 1 as the divisor is what lets an element stay where it is.
    for (std::size_t k = 1; k < order.size(); ++k)
        std::swap(order[k], order[(random.Next32() >> 1) % (k + 1)]);
    ApplyPermutation(std::move(order), 0);
}

// ---- shuffle ----

int32_t Playlist::ShuffleStep(int32_t delta) {
    Guard guard(*this);
    EndInsertLocked();
    PlaylistSettings &settings = Settings();
    const ShuffleOrder::StepResult result =
        shuffleOrder_.Step(delta, static_cast<int32_t>(entries_.size()), current_,
                           settings.Repeat(), settings.ShuffleMorphRate());
    // A negative result means the shuffle order has no entry to offer; current_ then stays, and
    // the caller learns the outcome from the returned value alone.
    if (result.current >= 0 && Valid(result.current)) {
        if (Valid(current_))
            entries_[current_].altIndex = 0;
        current_ = result.current;
        entries_[current_].altIndex = 0;
    }
    return result.wrapped;
}

void Playlist::MarkShuffleDirty() {
    Guard guard(*this);
    shuffleOrder_.MarkDirty();
}

std::vector<int32_t> Playlist::ShuffleOrderSnapshot(int32_t *position) const {
    Guard guard(*this);
    // The position is read under the same lock as the order, so the two belong together.
    if (position != nullptr)
        *position = shuffleOrder_.Position();
    return shuffleOrder_.Order();
}

bool Playlist::ShuffleOrderValid() const {
    Guard guard(*this);
    return shuffleOrder_.Valid(static_cast<int32_t>(entries_.size()));
}

// ---- reading entries ----

std::optional<PlaylistLine> Playlist::Line(int32_t index) const {
    Guard guard(*this);
    if (!Valid(index))
        return std::nullopt;
    const PlaylistEntry &e = entries_[index];
    return PlaylistLine{e.path,
                        e.title,
                        e.lengthSeconds,
                        e.selected != 0,
                        e.infoKnown != 0,
                        e.altCount,
                        e.extraInfo && !e.extraInfo->empty()};
}

// visit runs under the lock and walks the live array, so it must not add, remove or reorder
// entries. It may read from the playlist, as the lock is re-entrant.
void Playlist::ForEachEntry(const std::function<void(const PlaylistEntry &)> &visit) const {
    Guard guard(*this);
    for (const PlaylistEntry &entry : entries_)
        visit(entry);
}

std::u16string Playlist::Path(int32_t index) const {
    Guard guard(*this);
    return Valid(index) ? entries_[index].path : std::u16string();
}

std::u16string Playlist::Title(int32_t index) const {
    Guard guard(*this);
    return Valid(index) ? entries_[index].title : std::u16string();
}

int32_t Playlist::Length(int32_t index) const {
    Guard guard(*this);
    // An invalid index gives the same -1 as an unknown length.
    return Valid(index) ? entries_[index].lengthSeconds : -1;
}

std::string Playlist::LengthText(int32_t index) const {
    Guard guard(*this);
    if (!Valid(index) || entries_[index].lengthSeconds < 0)
        return {};
    const int32_t seconds = entries_[index].lengthSeconds;
    char text[16];
    // Hours are not split off: 3725 seconds gives "62:05". The longest possible text has eight
    // digits of minutes, the colon and two digits of seconds, which fits the buffer with its
    // terminator.
    std::snprintf(text, sizeof text, "%d:%02d", seconds / 60, seconds % 60);
    return text;
}

std::string Playlist::PathAnsi(int32_t index) const {
    Guard guard(*this);
    return Valid(index) ? NarrowCut(entries_[index].path, kAnsiPathBytes) : std::string();
}

std::string Playlist::TitleAnsi(int32_t index) const {
    Guard guard(*this);
    return Valid(index) ? NarrowCut(entries_[index].title, kAnsiTitleBytes) : std::string();
}

std::optional<Playlist::CurrentItem> Playlist::CurrentPathAndTitle() const {
    Guard guard(*this);
    if (!Valid(current_))
        return std::nullopt;
    const PlaylistEntry &e = entries_[current_];
    CurrentItem item{e.path, e.title, current_};
    // Only the path is that of the playing alternative; the title remains the entry's own.
    if (const AlternativeItem *alternative = PlayingAlternative(e))
        item.path = alternative->path;
    return item;
}

void Playlist::SetPathAndTitle(int32_t index, std::u16string_view path, std::u16string_view title) {
    Guard guard(*this);
    if (!Valid(index))
        return;
    PlaylistEntry &e = entries_[index];
    e.path = Bounded(Trim(path), kPlaylistPathChars);
    // An entry with alternatives keeps its title, as the title given may belong to just one of
    // them.
    if (e.altCount == 0)
        e.title = Fixed(title);
    e.infoKnown = 1;
    ++revision_;
    // For the current entry only revision_ goes up: updating what is playing neither notifies the
    // observer nor marks the list as modified.
    if (index != current_)
        Changed();
}

// Call with the lock held. A lookup that found no title or no length leaves the old value in
// place, but the entry still counts as known, and lastLength_ is set even if the entry has gone.
void Playlist::StoreLookup(int32_t index, std::u16string_view path, const TitleSource::Info &info) {
    lastLength_ = info.lengthSeconds;
    // The entry may have moved or gone while the lock was released.
    if (!Valid(index) || entries_[index].path != path)
        return;
    PlaylistEntry &e = entries_[index];
    const std::u16string title = Fixed(info.title);
    if (!title.empty())
        e.title = title;
    if (info.lengthSeconds >= 0) {
        Account(e, -1);
        e.lengthSeconds = info.lengthSeconds;
        Account(e, +1);
    }
    e.infoKnown = 1;
    ++revision_;
}

// Copies the path, looks it up without taking the lock, then locks again to store the result. A
// lookup that waits for the UI thread would otherwise hang if that thread were waiting for this
// lock.
void Playlist::RefreshInfo(int32_t index) {
    std::u16string path;
    {
        Guard guard(*this);
        if (!Valid(index))
            return;
        path = entries_[index].path;
    }
    const TitleSource::Info info = LookupOutside(path, true);
    Guard guard(*this);
    StoreLookup(index, path, info);
}

void Playlist::RefreshInfoForPath(std::u16string_view path) {
    std::vector<std::pair<int32_t, std::u16string>> matches;
    {
        Guard guard(*this);
        for (std::size_t k = 0; k < entries_.size(); ++k)
            if (SamePath(entries_[k].path, path))
                matches.emplace_back(static_cast<int32_t>(k), entries_[k].path);
    }
    if (matches.empty())
        return;
    std::vector<TitleSource::Info> infos;
    infos.reserve(matches.size());
    for (const auto &[index, entryPath] : matches)
        infos.push_back(LookupOutside(entryPath, true));
    Guard guard(*this);
    for (std::size_t k = 0; k < matches.size(); ++k)
        StoreLookup(matches[k].first, matches[k].second, infos[k]);
    Changed();
}

// The first entry with this path decides: if its info is not known yet the answer is nullopt, even
// if a later duplicate has it. A hit also sets lastLength_, ready for SetLengthFromLastLookup.
std::optional<std::u16string> Playlist::FindCachedTitle(std::u16string_view path) {
    Guard guard(*this);
    for (const PlaylistEntry &e : entries_) {
        if (!SamePath(e.path, path))
            continue;
        if (e.infoKnown == 0)
            return std::nullopt;
        lastLength_ = e.lengthSeconds;
        return e.title;
    }
    return std::nullopt;
}

bool Playlist::Selected(int32_t index) const {
    Guard guard(*this);
    return Valid(index) && entries_[index].selected != 0;
}

void Playlist::SetSelected(int32_t index, bool selected) {
    Guard guard(*this);
    if (!Valid(index))
        return;
    PlaylistEntry &e = entries_[index];
    // The totals depend on the selected flag, so the entry is taken out and put back around the
    // change. Selecting does not raise revision_ or mark the list as modified.
    Account(e, -1);
    e.selected = selected ? 1 : 0;
    Account(e, +1);
}

void Playlist::SelectAll(bool selected) {
    Guard guard(*this);
    for (PlaylistEntry &e : entries_) {
        Account(e, -1);
        e.selected = selected ? 1 : 0;
        Account(e, +1);
    }
}

int32_t Playlist::SelectedCount() const {
    Guard guard(*this);
    return totals_.selectedCount;
}

int32_t Playlist::NextSelected(int32_t after) const {
    Guard guard(*this);
    // Pass -1 to start and then each result in turn. The sum is 64-bit so that the largest index
    // cannot overflow, and values below -1 start at entry 0.
    const int64_t start = std::max<int64_t>(static_cast<int64_t>(after) + 1, 0);
    for (std::size_t k = static_cast<std::size_t>(start); k < entries_.size(); ++k)
        if (entries_[k].selected != 0)
            return static_cast<int32_t>(k);
    return -1;
}

bool Playlist::InfoKnown(int32_t index) const {
    Guard guard(*this);
    return Valid(index) && entries_[index].infoKnown != 0;
}

void Playlist::SetInfoKnown(int32_t index, bool known) {
    Guard guard(*this);
    if (!Valid(index))
        return;
    entries_[index].infoKnown = known ? 1 : 0;
    ++revision_;
}

int32_t Playlist::AltCount(int32_t index) const {
    Guard guard(*this);
    return Valid(index) ? entries_[index].altCount : 0;
}

int32_t Playlist::AltIndex(int32_t index) const {
    Guard guard(*this);
    return Valid(index) ? entries_[index].altIndex : 0;
}

bool Playlist::HasMoreAlternatives() const {
    Guard guard(*this);
    if (!Valid(current_))
        return false;
    const PlaylistEntry &e = entries_[current_];
    return e.altCount != 0 && e.altIndex != e.altCount;
}

// Returns 1 after moving to the next alternative and 0 when there is none. Unlike Step, it goes on
// to neither repeats nor the next entry, and does not call the observer.
int32_t Playlist::NextAlternative() {
    Guard guard(*this);
    if (!Valid(current_))
        return 0;
    PlaylistEntry &e = entries_[current_];
    if (e.altCount == 0 || e.altIndex >= e.altCount)
        return 0;
    ++e.altIndex;
    return 1;
}

void Playlist::ResetAltIndexOfCurrent() {
    Guard guard(*this);
    if (Valid(current_))
        entries_[current_].altIndex = 0;
}

std::optional<std::string> Playlist::ExtraInfo(int32_t index) const {
    Guard guard(*this);
    if (!Valid(index))
        return std::nullopt;
    const PlaylistEntry &e = entries_[index];
    // Answers for the item that is playing. An alternative without extra info gives nullopt and
    // does not fall back to the entry's own.
    if (e.altIndex == 0) {
        if (e.extraInfo && !e.extraInfo->empty())
            return *e.extraInfo;
        return std::nullopt;
    }
    if (const AlternativeItem *alternative = PlayingAlternative(e);
        alternative && !alternative->extraInfo.empty())
        return alternative->extraInfo;
    return std::nullopt;
}

// Looks at the entry's own extra info whatever altIndex is, so it can differ from what ExtraInfo
// returns while an alternative plays.
bool Playlist::HasExtraInfo(int32_t index) const {
    Guard guard(*this);
    return Valid(index) && entries_[index].extraInfo && !entries_[index].extraInfo->empty();
}

int32_t Playlist::StartTime(int32_t index) const {
    Guard guard(*this);
    if (!Valid(index))
        return 0;
    const PlaylistEntry &e = entries_[index];
    const AlternativeItem *alternative = PlayingAlternative(e);
    return alternative ? alternative->startTime : e.startTime;
}

int32_t Playlist::EndTime(int32_t index) const {
    Guard guard(*this);
    if (!Valid(index))
        return 0;
    const PlaylistEntry &e = entries_[index];
    const AlternativeItem *alternative = PlayingAlternative(e);
    return alternative ? alternative->endTime : e.endTime;
}

int32_t Playlist::RepeatCount(int32_t index) const {
    Guard guard(*this);
    return Valid(index) ? entries_[index].repeatCount : 0;
}

void Playlist::SetLengthFromLastLookup(int32_t index) {
    Guard guard(*this);
    if (!Valid(index))
        return;
    PlaylistEntry &e = entries_[index];
    Account(e, -1);
    // lastLength_ can hold whatever SetLastLength was given, so values below -1 are brought to the
    // one stored form of unknown.
    e.lengthSeconds = lastLength_ < -1 ? -1 : lastLength_;
    Account(e, +1);
    ++revision_;
}

// ---- state flags ----

bool Playlist::Modified() const {
    Guard guard(*this);
    return modified_;
}
void Playlist::SetModified(bool modified) {
    Guard guard(*this);
    modified_ = modified;
}
bool Playlist::CurrentDeleted() const {
    Guard guard(*this);
    return currentDeleted_;
}
void Playlist::SetCurrentDeleted(bool deleted) {
    Guard guard(*this);
    // Deletions only ever set this flag; clearing it is up to the caller.
    currentDeleted_ = deleted;
}
int32_t Playlist::LastLength() const {
    Guard guard(*this);
    return lastLength_;
}
void Playlist::SetLastLength(int32_t seconds) {
    Guard guard(*this);
    lastLength_ = seconds;
}
PlaylistTotals Playlist::Totals() const {
    Guard guard(*this);
    return totals_;
}
uint64_t Playlist::Revision() const {
    Guard guard(*this);
    // Compare for a difference, not for a number of changes: one call can raise it twice, as
    // SetPathAndTitle does for an entry that is not current.
    return revision_;
}

int32_t Playlist::Capacity() const {
    Guard guard(*this);
    return static_cast<int32_t>(entries_.capacity());
}

} // namespace velmor

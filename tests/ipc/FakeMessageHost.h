// A message host that records what the codes asked of it and answers from plain fields, and a
// pointer gate over a private arena at fake addresses, so record codes can be tested natively.
#pragma once

#include "ipc/MessageCodes.h"
#include "media/TitleFormat.h"
#include "playlist/Titles.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace velmor::testing {

// Stands in for the player behind the message codes, entirely in memory. FakeMessageHost keeps
// commands in counters and lists, answers queries from public fields that a test sets beforehand,
// and runs the playlist calls on `entries` and `position`; title questions go to the FakeTitleHost
// it owns. ArenaPointers plays the sender's memory: a test stores strings and records with the Put
// methods, passes the returned addresses in a message, and the code under test reads them back
// through CopyFrom.
struct FakeEntry {
    std::u16string file;
    std::u16string title{};
    // Entries from AddFiles keep this -1 and an empty title.
    std::int32_t length = -1;
};

// The title rules' view of a player: the real title-format service (unless withFormatter is
// off), extended information from a table of (path, field) values.
class FakeTitleHost final : public TitleHost {
public:
    TitleSettings Settings() override { return settings; }
    int32_t SendAnsiHook(VelmorTitleHookA &) override { return 0; }
    int32_t SendWideHook(VelmorTitleHookW &) override { return 0; }
    bool InputFileInfo(std::u16string_view, bool, std::u16string &, int32_t &) override {
        return false;
    }
    std::u16string PlayingPath() override { return {}; }
    // Path and field must both match exactly, including case. A pair that was not set gives
    // nullopt, while one set to an empty text gives that empty text, so the two cases stay
    // distinct.
    std::optional<std::u16string> ExtendedInfo(std::u16string_view path,
                                               std::u16string_view field) override {
        const auto found = info.find({std::u16string(path), std::u16string(field)});
        if (found == info.end())
            return std::nullopt;
        return found->second;
    }
    // The pointer is to a member, so it is valid only as long as this host lives. Switching
    // `withFormatter` off gives null, the case of a player without the service.
    Dispatchable *Formatter() override { return withFormatter ? &service : nullptr; }

    // Setting the same pair again replaces its value.
    void SetInfo(std::u16string_view path, std::u16string_view field, std::u16string_view value) {
        info[{std::u16string(path), std::u16string(field)}] = std::u16string(value);
    }

    TitleSettings settings;
    bool withFormatter = true;
    std::map<std::pair<std::u16string, std::u16string>, std::u16string> info;

private:
    TitleFormatService service;
};

class FakeMessageHost final : public MessageHost {
public:
    void RequestClose() override { ++closeRequests; }
    void WriteConfig(int mode) override { writes.push_back(mode); }
    bool NoRegistry() override { return noRegistry; }
    void Command(int id) override { commands.push_back(id); }

    // Moves to entry 0 even when the list is empty, and leaves `status` alone; a test that needs a
    // playing state sets it itself.
    void PlayFirst() override {
        ++plays;
        position = 0;
    }
    int PlaybackStatus() override { return status; }
    std::int32_t PositionMs() override { return positionMs; }
    std::int32_t LengthSeconds() override { return lengthSeconds; }
    // Only notes the target; `positionMs` does not move, so a later position query still gives the
    // old value.
    int Seek(std::int32_t targetMs) override {
        seeks.push_back(targetMs);
        return seekAnswer;
    }
    bool Shuffle() override { return shuffle; }
    bool Repeat() override { return repeat; }
    bool ManualAdvance() override { return manualAdvance; }
    void MarkTitleChanged() override { ++titleMarks; }
    int Volume() override { return volume; }
    void SetVolume(int v) override { volume = v; }
    int Balance() override { return balance; }
    void SetBalance(int b) override { balance = b; }
    // The index goes straight into `eq`, so it must be 0 to 12.
    int EqValue(int index) override { return eq[index]; }
    void SetEqValue(int index, std::uint8_t value) override { eq[index] = value; }
    StreamFigures Stream() override { return stream; }

    // The name becomes one entry as given; no folder or list is expanded.
    void AddFiles(std::u16string_view name) override { entries.push_back({std::u16string(name)}); }
    void AddEntry(std::u16string_view path, const std::u16string *title,
                  std::int32_t length) override {
        // Without a title the given length is dropped too: a null title with length 90 is stored
        // as "(read)" and -1.
        FakeEntry e{std::u16string(path), title ? *title : u"(read)", title ? length : -1};
        entries.push_back(e);
    }
    bool ClearPlaylist() override {
        // Tells whether there was anything to clear. `position` keeps its value, so it may point
        // past the now empty list.
        const bool had = !entries.empty();
        entries.clear();
        return had;
    }
    void ChangeDirectory(std::u16string_view dir) override { dirs.emplace_back(dir); }
    std::int32_t SavePlaylists() override {
        ++saves;
        // An empty list gives -1 whatever `position` holds; with three entries and position 2 the
        // answer is 2.
        return entries.empty() ? -1 : position;
    }
    void SetPosition(std::int32_t p) override { position = p; }
    std::int32_t Count() override { return static_cast<std::int32_t>(entries.size()); }
    std::int32_t Position() override { return position; }
    std::optional<std::u16string> EntryFile(std::int32_t p) override {
        if (p < 0 || p >= Count())
            return std::nullopt;
        return entries[p].file;
    }
    std::optional<std::u16string> EntryTitle(std::int32_t p) override {
        if (p < 0 || p >= Count())
            return std::nullopt;
        return entries[p].title;
    }
    std::optional<std::string> EntryFileAnsi(std::int32_t p) override {
        const auto file = EntryFile(p);
        if (!file)
            return std::nullopt;
        // Each UTF-16 unit is cut to one char with no code page involved, so only ASCII names come
        // through unchanged.
        return std::string(file->begin(), file->end());
    }
    void SetCurrentFile(std::u16string_view path) override { renames.emplace_back(path); }
    void MarkUnread(const std::u16string *prefix) override {
        // A null prefix is logged as "<all>" to tell it apart from an empty one.
        unreadMarks.push_back(prefix ? *prefix : u"<all>");
    }
    std::int32_t NextSelected(std::int32_t p) override {
        // Every entry counts as selected, in line with SelectedCount. With three entries, -5 and
        // -1 give 0, 1 gives 2, and 2 gives -1. The sum is done in 64 bits so that the largest
        // 32-bit position does not overflow.
        const std::int64_t next = std::max<std::int64_t>(std::int64_t{p} + 1, 0);
        return next < Count() ? static_cast<std::int32_t>(next) : -1;
    }
    std::int32_t SelectedCount() override { return Count(); }

    void AddBookmark(std::u16string_view path) override { bookmarks.emplace_back(path); }
    std::u16string CurrentSkin() override { return skin; }
    void ChangeSkin(std::u16string_view name) override { skinChanges.emplace_back(name); }
    // An exact, case-sensitive comparison: any other spelling of the path counts as another
    // program.
    bool IsOtherProgram(std::u16string_view path) override { return path != u"C:\\Velmor.exe"; }
    TitleHost &Titles() override { return titles; }
    bool ApplyAccelerators(const KeyMessage &message) override {
        keys.push_back(message);
        return message.message == 0x100; // WM_KEYDOWN takes, others not
    }
    // Returns the new total, so a change of 0 just reads it: from 0, +3 gives 3 and then -1 gives
    // 2.
    int ChangeMenuOffset(int change) override { return menuOffset += change; }
    void ShowButtonMenu(int button) override { buttonMenus.push_back(button); }
    void SetJumpMatcher(std::uintptr_t matcher) override { matchers.push_back(matcher); }
    std::vector<KeyMessage> keys;
    int menuOffset = 0;
    std::vector<int> buttonMenus;
    std::vector<std::uintptr_t> matchers;
    std::intptr_t VisDataRoutine(std::uintptr_t which) override {
        // 0, 1 and 2 give 0x1000, 0x1001 and 0x1002, anything higher gives 0. These and the
        // answers of the next two methods are distinct numbers to compare, so a mix-up shows; they
        // must not be called or dereferenced.
        return which <= 2 ? 0x1000 + static_cast<std::intptr_t>(which) : 0;
    }
    std::intptr_t LevelRoutine(std::uintptr_t which) override { return which == 0 ? 0x2000 : 0; }
    std::intptr_t ServiceRegistry() override { return 0x3000; }
    std::intptr_t LibraryRequest(std::uint32_t request, std::uintptr_t value) override {
        libraryRequests.emplace_back(request, value);
        return libraryAnswer;
    }
    std::vector<std::pair<std::uint32_t, std::uintptr_t>> libraryRequests;
    std::intptr_t libraryAnswer = 0;

    FakeTitleHost titles;

    // Answers.
    bool noRegistry = false;
    int status = 0;
    std::int32_t positionMs = -1;
    std::int32_t lengthSeconds = -1;
    int seekAnswer = 0;
    bool shuffle = false;
    bool repeat = false;
    bool manualAdvance = false;
    int volume = 200;
    int balance = 0;
    int eq[13] = {};
    StreamFigures stream;
    std::u16string skin = u"Base.vsz";
    // Both an answer and a result: PlayFirst and SetPosition write it, and adding or clearing
    // entries does not.
    std::int32_t position = 0;

    // Records.
    int closeRequests = 0;
    int plays = 0;
    int titleMarks = 0;
    int saves = 0;
    std::vector<int> writes;
    std::vector<int> commands;
    std::vector<std::int32_t> seeks;
    std::vector<FakeEntry> entries;
    std::vector<std::u16string> dirs;
    std::vector<std::u16string> renames;
    std::vector<std::u16string> unreadMarks;
    std::vector<std::u16string> bookmarks;
    std::vector<std::u16string> skinChanges;
};

// Memory a sender "owns", at addresses from kBase; everything else is unmapped. Pieces are laid
// out in order, so a test can put a string right at the arena's end.
class ArenaPointers final : public PointerCheck {
public:
    // Well above zero, so null and small numbers passed as pointers fall outside the arena.
    static constexpr std::uintptr_t kBase = 0x200000;

    bool SenderMayPassPointers() const override { return mayPass; }
    // All or nothing: a range that is even partly outside leaves `out` untouched and is not
    // counted in `copies`.
    bool CopyFrom(std::uintptr_t address, void *out, std::size_t bytes) const override {
        if (!Inside(address, bytes))
            return false;
        std::memcpy(out, bytes_.data() + (address - kBase), bytes);
        ++copies;
        return true;
    }
    bool CopyTo(std::uintptr_t address, const void *in, std::size_t bytes) const override {
        if (!Inside(address, bytes))
            return false;
        // The interface makes this method const, hence the cast; the arena object itself must not
        // be declared const.
        std::memcpy(const_cast<char *>(bytes_.data()) + (address - kBase), in, bytes);
        return true;
    }

    // Appends raw bytes; returns their fake address.
    std::uint32_t Put(const void *data, std::size_t size) {
        // Addresses are offsets from kBase, so they stay valid when the buffer grows and moves.
        // Pieces follow without padding: after a first piece of 4 bytes at 0x200000 the next
        // starts at 0x200004.
        const std::uint32_t at = static_cast<std::uint32_t>(kBase + bytes_.size());
        bytes_.append(static_cast<const char *>(data), size);
        return at;
    }
    // A string_view need not end in a null, so a copy supplies the terminator that the extra byte
    // takes in.
    std::uint32_t PutAnsi(std::string_view s) { return Put(std::string(s).c_str(), s.size() + 1); }
    std::uint32_t PutWide(std::u16string_view s) {
        const std::u16string copy(s);
        // The size is in bytes, terminator included: two characters take 6.
        return Put(copy.c_str(), (s.size() + 1) * sizeof(char16_t));
    }
    std::uint32_t PutRecord(std::uint32_t file, std::uint32_t title, std::int32_t length) {
        // Three 32-bit fields in a row, 12 bytes. The strings have to be Put first, since their
        // addresses go in here; a length of -1 is stored as 0xFFFFFFFF.
        const std::uint32_t fields[3] = {file, title, static_cast<std::uint32_t>(length)};
        return Put(fields, sizeof fields);
    }
    std::uintptr_t End() const { return kBase + bytes_.size(); }

    // Only changes the answer of SenderMayPassPointers; the copy methods do not look at it.
    bool mayPass = true;
    mutable int copies = 0;

private:
    bool Inside(std::uintptr_t address, std::size_t bytes) const {
        // The size is compared first so the subtraction cannot wrap, and address plus size is
        // never formed, so it cannot overflow. With 10 bytes stored, 4 bytes at offset 6 pass (6
        // <= 6) and 5 bytes there fail (6 <= 5).
        return address >= kBase && bytes <= bytes_.size() &&
               address - kBase <= bytes_.size() - bytes;
    }
    std::string bytes_;
};

} // namespace velmor::testing

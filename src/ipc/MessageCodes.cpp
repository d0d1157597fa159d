// The code tables of the message interface and their handlers.
#include "ipc/MessageCodes.h"

#include "base/Product.h"
#include "base/Text.h"
#include "platform/CodePage.h"
#include "playback/StreamInfo.h"
#include "commands/CommandTable.h"
#include "playlist/Titles.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

namespace velmor {
namespace {

// The answer of the current-file and current-title codes when there is no entry: static text, so
// the sender gets a readable empty string instead of null.
constexpr char16_t kEmptyWide[] = u"";

// Titles given by record are cut to the title limit; they are read up to this bound.
constexpr std::size_t kMaxReadTitleChars = 4096;

// The sender reads the address after the handler has returned, so p must outlive the call: a
// literal or a string held in ctx.state, never a local.
std::intptr_t PointerAnswer(const void *p) {
    return reinterpret_cast<std::intptr_t>(p);
}

// wParam carries a 32-bit value on the target; natively the upper half is ignored too.
std::uint32_t Low32(std::uintptr_t w) {
    // On a 64-bit build 0x100000005 gives 5.
    return static_cast<std::uint32_t>(w);
}
std::int32_t Signed32(std::uintptr_t w) {
    // 0xFFFFFFFF gives -1, however the sender filled the upper half.
    return static_cast<std::int32_t>(Low32(w));
}

const PointerCheck &Gate(const MessageContext &ctx) {
    static const NoPointers kNone;
    // Handlers always get a gate, so none of them has to test ctx.pointers for null.
    return ctx.pointers ? *ctx.pointers : kNone;
}

template <typename Text> Text Bounded(Text text, std::size_t limit) {
    // Shorter text passes unchanged; the limit counts elements of the string type, so bytes for
    // ANSI and UTF-16 units for wide text.
    if (text.size() > limit)
        text.resize(limit);
    return text;
}

// ---- identity and process control ----

std::intptr_t Version(MessageContext &, std::uintptr_t) {
    return kVersionWord;
}

std::intptr_t VersionText(MessageContext &, std::uintptr_t) {
    // kVersionText is a view on a literal: its text is zero-terminated.
    return PointerAnswer(kVersionText.data());
}

std::intptr_t Restart(MessageContext &ctx, std::uintptr_t) {
    // Set before the close is asked for, so the flag already stands if the host closes at once.
    ctx.state.restartRequested = true;
    ctx.host.RequestClose();
    return 0;
}

std::intptr_t RaiseBlocker(MessageContext &ctx, std::uintptr_t) {
    return ctx.state.closeBlockers.Raise();
}

std::intptr_t LowerBlocker(MessageContext &ctx, std::uintptr_t) {
    return ctx.state.closeBlockers.Lower();
}

std::intptr_t MayClose(MessageContext &ctx, std::uintptr_t) {
    return ctx.state.closeBlockers.MayClose() ? 1 : 0;
}

// The player itself always agrees; a plug-in that subclasses the main window may veto.
std::intptr_t QuitQuery(MessageContext &, std::uintptr_t) {
    return 1;
}

std::intptr_t WriteConfig(MessageContext &ctx, std::uintptr_t mode) {
    // Compared at full width and unsigned: a sender's -1 is a huge number and is ignored like any
    // other mode above 2. The answer is 0 either way.
    if (mode <= 2)
        ctx.host.WriteConfig(static_cast<int>(mode));
    return 0;
}

std::intptr_t ApplyAccelerators(MessageContext &ctx, std::uintptr_t wParam) {
    // An unreadable record answers 0 without reaching the host.
    const std::optional<KeyMessage> message = ReadRecord<KeyMessage>(Gate(ctx), wParam);
    return message && ctx.host.ApplyAccelerators(*message) ? 1 : 0;
}

std::intptr_t MenuOffset(MessageContext &ctx, std::uintptr_t wParam) {
    const std::int32_t change = Signed32(wParam);
    // Only single steps pass; 5 or -3 turns into 0, a change of nothing that just reads the
    // offset.
    return ctx.host.ChangeMenuOffset(change == 1 || change == -1 ? change : 0);
}

std::intptr_t MenuHandle(MessageContext &ctx, std::uintptr_t wParam) {
    return static_cast<std::intptr_t>(ctx.host.MenuHandle(Signed32(wParam)));
}

std::intptr_t AskAddress(MessageContext &ctx, std::uintptr_t wParam) {
    return static_cast<std::intptr_t>(ctx.host.AskAddress(wParam));
}

std::intptr_t OpenFilesReplacing(MessageContext &ctx, std::uintptr_t wParam) {
    ctx.host.OpenFilesReplacing(wParam);
    return 1;
}

std::intptr_t ButtonMenu(MessageContext &ctx, std::uintptr_t wParam) {
    const std::int32_t button = Signed32(wParam);
    // Buttons outside 0 to 5 show nothing, though the answer is still 1.
    if (button >= 0 && button <= 5)
        ctx.host.ShowButtonMenu(button);
    return 1;
}

// A code address only from a sender of this process's UI thread (the gate's rule for pointers).
std::intptr_t JumpMatcher(MessageContext &ctx, std::uintptr_t wParam) {
    // 0 names no address and is accepted without the gate. Other values must lie in the pointer
    // range and come from a sender that may pass pointers; a refused one leaves the present
    // matcher in place.
    if (wParam == 0 || (wParam >= kLowestPointer && Gate(ctx).SenderMayPassPointers()))
        ctx.host.SetJumpMatcher(wParam);
    return 0;
}

// Blocks of menu-command identifiers for plug-ins, from 40461 up; never past the block range.
std::intptr_t AllocateCommands(MessageContext &ctx, std::uintptr_t wParam) {
    constexpr int kLastPluginCommand = 44999;
    const int first = ctx.state.nextPluginCommand;
    // A request for 0 identifiers is treated as a request for one.
    const std::uintptr_t wanted = wParam == 0 ? 1 : wParam;
    // With the next identifier at 40461 there is room for 4539. A request for 10 answers 40461 and
    // moves the next one to 40471. Once 44999 is given away the room is 0 and each request answers
    // 0. The comparison is made before the narrowing to int, so an enormous request cannot
    // overflow.
    const std::uintptr_t room = static_cast<std::uintptr_t>(kLastPluginCommand + 1 - first);
    if (wanted > room)
        return 0;
    ctx.state.nextPluginCommand = first + static_cast<int>(wanted);
    return first;
}

std::intptr_t RegistryAllowed(MessageContext &ctx, std::uintptr_t) {
    return ctx.host.NoRegistry() ? 0 : 1;
}

std::intptr_t StartNotices(MessageContext &ctx, std::uintptr_t enable) {
    ctx.state.startNoticesEnabled = Low32(enable) != 0;
    return 1;
}

std::intptr_t OtherProgram(MessageContext &ctx, std::uintptr_t) {
    return ctx.state.otherProgramReported ? 1 : 0;
}

// Code 65536: a name from a sender that may pass pointers (a plug-in on our thread).
std::intptr_t RegisterName(MessageContext &ctx, std::uintptr_t wParam) {
    if (wParam == 0)
        return 0;
    // Text the gate refuses answers 0, the same as a null name, so a sender must treat 0 as no
    // code.
    const std::optional<std::string> name = ReadAnsiString(Gate(ctx), wParam, kMaxCodeNameBytes);
    if (!name)
        return 0;
    return ctx.state.namedCodes.Register(*name);
}

std::intptr_t LibraryPassThrough(MessageContext &ctx, std::uintptr_t value) {
    return ctx.host.LibraryRequest(2304, value);
}

std::intptr_t LibraryQuery(MessageContext &ctx, std::uintptr_t) {
    return ctx.host.LibraryRequest(2305, 0);
}

// The player's own answers to what it sends itself for observers.
std::intptr_t AnswerZero(MessageContext &, std::uintptr_t) {
    return 0;
}
std::intptr_t AnswerOne(MessageContext &, std::uintptr_t) {
    return 1;
}
std::intptr_t AnswerUsualOrder(MessageContext &, std::uintptr_t) {
    return kUsualOrder;
}

// ---- playback ----

std::intptr_t PlayFirst(MessageContext &ctx, std::uintptr_t) {
    ctx.host.PlayFirst();
    return 1;
}

std::intptr_t Status(MessageContext &ctx, std::uintptr_t) {
    return ctx.host.PlaybackStatus();
}

std::intptr_t PositionOrLength(MessageContext &ctx, std::uintptr_t which) {
    // The two answers differ in unit: the position is in milliseconds, the length in seconds.
    switch (which) {
    case 0:
        return ctx.host.PositionMs();
    case 1:
        return ctx.host.LengthSeconds();
    default:
        return 0;
    }
}

std::intptr_t Seek(MessageContext &ctx, std::uintptr_t target) {
    // A negative target goes to the start: 0xFFFFFFFF reads as -1 and becomes 0.
    return ctx.host.Seek(std::max<std::int32_t>(Signed32(target), 0));
}

std::intptr_t ShuffleState(MessageContext &ctx, std::uintptr_t) {
    return ctx.host.Shuffle() ? 1 : 0;
}

std::intptr_t RepeatState(MessageContext &ctx, std::uintptr_t) {
    return ctx.host.Repeat() ? 1 : 0;
}

std::intptr_t SetShuffle(MessageContext &ctx, std::uintptr_t wanted) {
    // The host offers only a command, not a setter, so it is sent just when the state differs.
    // Asking twice for shuffle on sends it once. Both sides are reduced to bool first, so 1 and 5
    // both mean on.
    if ((Low32(wanted) != 0) != ctx.host.Shuffle())
        ctx.host.Command(cmd::kShuffle);
    return 1;
}

std::intptr_t SetRepeat(MessageContext &ctx, std::uintptr_t wanted) {
    if ((Low32(wanted) != 0) != ctx.host.Repeat())
        ctx.host.Command(cmd::kRepeat);
    return 1;
}

std::intptr_t ManualAdvanceState(MessageContext &ctx, std::uintptr_t) {
    return ctx.host.ManualAdvance() ? 1 : 0;
}

std::intptr_t SetManualAdvance(MessageContext &ctx, std::uintptr_t wanted) {
    if ((Low32(wanted) != 0) != ctx.host.ManualAdvance())
        ctx.host.Command(cmd::kManualAdvance);
    return 1;
}

std::intptr_t TitleChanged(MessageContext &ctx, std::uintptr_t) {
    ctx.host.MarkTitleChanged();
    return 0;
}

// ---- volume, balance, equalizer ----

std::intptr_t VolumeCode(MessageContext &ctx, std::uintptr_t value) {
    if (Signed32(value) == kQueryArgument)
        return ctx.host.Volume();
    // Only the low byte counts: 300 is 0x12C and sets 44. The query value has to be tested before
    // this, as its low byte would otherwise be taken for a volume.
    ctx.host.SetVolume(static_cast<int>(Low32(value) & 0xFF));
    return 0;
}

std::intptr_t BalanceCode(MessageContext &ctx, std::uintptr_t value) {
    if (Signed32(value) == kQueryArgument)
        return ctx.host.Balance();
    // The low byte is read as signed, so 0xFF is -1. 0x80 would be -128 and is raised to -127,
    // which keeps the range even on both sides.
    const int balance = static_cast<std::int8_t>(Low32(value) & 0xFF);
    ctx.host.SetBalance(std::max(balance, -127));
    return 0;
}

bool EqIndexValid(std::int64_t index) {
    return index >= 0 && index <= kEqAutoload;
}

std::intptr_t EqQuery(MessageContext &ctx, std::uintptr_t index) {
    const std::uint32_t i = Low32(index);
    // The index is remembered for a later EqSet that names none. The unsigned comparison also
    // catches negative input, and an invalid index is stored as -1, so such an EqSet changes
    // nothing until a valid query follows.
    ctx.state.eqIndex = i <= static_cast<std::uint32_t>(kEqAutoload) ? static_cast<int>(i) : -1;
    if (!EqIndexValid(ctx.state.eqIndex))
        return 0;
    return ctx.host.EqValue(ctx.state.eqIndex);
}

std::intptr_t EqSet(MessageContext &ctx, std::uintptr_t argument) {
    constexpr std::uint32_t kAddressedMark = 0xDB;
    const std::uint32_t w = Low32(argument);
    // With the mark in the top byte the message carries its own index: 0xDB03001F sets index 3 to
    // 31. Without it, 0x1F sets the index of the last EqQuery to 31. The remembered index is not
    // changed by an addressed set.
    const int index =
        (w >> 24) == kAddressedMark ? static_cast<int>((w >> 16) & 0xFF) : ctx.state.eqIndex;
    if (!EqIndexValid(index))
        return 0;
    ctx.host.SetEqValue(index, static_cast<std::uint8_t>(w & 0xFF));
    return 0;
}

// ---- stream information ----

std::intptr_t StreamInfo(MessageContext &ctx, std::uintptr_t which) {
    // Fetched once, so the answer comes from one set of figures; selectors without a case answer
    // 0.
    const StreamFigures figures = ctx.host.Stream();
    switch (which) {
    case 0:
        return figures.sampleRateKhz;
    case 1:
        return figures.bitrateKbps;
    case 2:
        return figures.channels;
    case 5:
        return SampleRateHzFromKhz(figures.sampleRateKhz);
    default:
        // 3 and 4 belong to the video window's codes.
        return 0;
    }
}

// ---- playlist ----

// Code 100/1100 records: three 32-bit fields.
struct EntryRecord {
    // The addresses are held as 32-bit numbers, not pointers, so the record has the same 12-byte
    // layout in a 64-bit build; they are widened only when handed to the gate.
    std::uint32_t file;
    std::uint32_t title;
    std::int32_t length;
};

template <typename Char>
std::optional<std::basic_string<Char>> ReadText(const PointerCheck &gate, std::uintptr_t address,
                                                std::size_t maxChars) {
    // Decided at compile time, so only the reader whose return type fits Char is compiled for each
    // instantiation.
    if constexpr (sizeof(Char) == 1)
        return ReadAnsiString(gate, address, maxChars);
    else
        return ReadWideString(gate, address, maxChars);
}

// The two overloads let AddRecord treat both character types alike: ANSI text is converted through
// the code page, wide text is just copied.
std::u16string Widen(std::string_view text) {
    return AnsiToWide(text);
}
std::u16string Widen(std::u16string_view text) {
    return std::u16string(text);
}

// A record is taken whole or not at all: unreadable file name or title refuses it (answer 0).
template <typename Char> std::intptr_t AddRecord(MessageContext &ctx, std::uintptr_t address) {
    // The record, then the file name, then the title are read through the gate, and the host is
    // called only after all of them succeeded, so a bad record leaves no half-made entry behind.
    const PointerCheck &gate = Gate(ctx);
    const std::optional<EntryRecord> record = ReadRecord<EntryRecord>(gate, address);
    if (!record)
        return 0;
    const auto file = ReadText<Char>(gate, record->file, kMaxEntryChars);
    if (!file || file->empty())
        return 0;
    std::optional<std::u16string> title;
    // An absent title (address 0) stays empty and reaches the host as a null pointer; a title
    // address that cannot be read refuses the record instead.
    if (record->title != 0) {
        const auto text = ReadText<Char>(gate, record->title, kMaxReadTitleChars);
        if (!text)
            return 0;
        // Cut after the conversion, because the limit counts UTF-16 units and not ANSI bytes.
        title = Bounded(Widen(*text), kMaxTitleChars);
    }
    // The title pointer leads to a local and is good only during this call.
    ctx.host.AddEntry(Widen(*file), title ? &*title : nullptr, record->length);
    return 1;
}

// Appends a character, or on 0 hands the collected name on. The name is capped: characters
// past the cap are dropped, so an endless sender cannot grow it.
template <typename Done> void Accumulate(std::u16string &chars, std::uint32_t c, Done &&done) {
    // The characters 'a', 'b' and then 0 call done with "ab". Each value is stored as one UTF-16
    // unit, without a code page conversion. A 0 with nothing collected calls nothing.
    if (c != 0) {
        if (chars.size() < kMaxAccumulatedChars)
            chars.push_back(static_cast<char16_t>(c));
        return;
    }
    std::u16string name;
    // The swap empties the collection before done runs, so characters that arrive while the host
    // handles the name start a new one.
    name.swap(chars);
    if (!name.empty())
        done(name);
}

std::intptr_t AddByCharsOrRecord(MessageContext &ctx, std::uintptr_t wParam) {
    // The size of wParam tells the two forms apart: from kLowestPointer up it is the address of a
    // record, below that a single character or the closing 0.
    if (wParam >= kLowestPointer)
        return AddRecord<char>(ctx, wParam);
    Accumulate(ctx.state.nameChars, Low32(wParam),
               [&](const std::u16string &name) { ctx.host.AddFiles(name); });
    return 1;
}

std::intptr_t AddWideRecord(MessageContext &ctx, std::uintptr_t wParam) {
    // The wide code has no character form, so small values are acknowledged with 1 and ignored.
    if (wParam < kLowestPointer)
        return 1;
    return AddRecord<char16_t>(ctx, wParam);
}

std::intptr_t ChangeDirByChars(MessageContext &ctx, std::uintptr_t wParam) {
    // The reverse of AddWideRecord: only characters are taken here, and an address is acknowledged
    // without being read.
    if (wParam >= kLowestPointer)
        return 1;
    Accumulate(ctx.state.dirChars, Low32(wParam),
               [&](const std::u16string &dir) { ctx.host.ChangeDirectory(dir); });
    return 1;
}

std::intptr_t ClearPlaylist(MessageContext &ctx, std::uintptr_t) {
    return ctx.host.ClearPlaylist() ? 1 : 0;
}

std::intptr_t SavePlaylists(MessageContext &ctx, std::uintptr_t) {
    return ctx.host.SavePlaylists();
}

std::intptr_t SetPosition(MessageContext &ctx, std::uintptr_t position) {
    ctx.host.SetPosition(Signed32(position));
    return 0;
}

std::intptr_t Count(MessageContext &ctx, std::uintptr_t) {
    return ctx.host.Count();
}

std::intptr_t Position(MessageContext &ctx, std::uintptr_t) {
    return ctx.host.Position();
}

// Positions beyond int32 or negative never name an entry.
std::optional<std::int32_t> EntryIndex(std::uintptr_t wParam) {
    const std::int32_t position = Signed32(wParam);
    // The second test looks at the full width: 0x100000002 has 2 in its low half but must not be
    // taken for entry 2.
    if (position < 0 || wParam > static_cast<std::uintptr_t>(INT32_MAX))
        return std::nullopt;
    return position;
}

std::intptr_t EntryFileAnsi(MessageContext &ctx, std::uintptr_t wParam) {
    const auto index = EntryIndex(wParam);
    const auto file = index ? ctx.host.EntryFileAnsi(*index) : std::nullopt;
    if (!file)
        return 0;
    // Kept in ctx.state so that the pointer outlives the call. The title code 212 uses the same
    // buffer, so a sender has to copy one answer before it asks for the next.
    ctx.state.ansiEntryBuffer = Bounded(*file, kMaxEntryChars);
    return PointerAnswer(ctx.state.ansiEntryBuffer.c_str());
}

std::intptr_t EntryTitleAnsi(MessageContext &ctx, std::uintptr_t wParam) {
    const auto index = EntryIndex(wParam);
    const auto title = index ? ctx.host.EntryTitle(*index) : std::nullopt;
    if (!title)
        return 0;
    // Converted first and cut afterwards, so the limit holds for the bytes the sender receives.
    ctx.state.ansiEntryBuffer = Bounded(WideToAnsi(*title), kMaxTitleChars);
    return PointerAnswer(ctx.state.ansiEntryBuffer.c_str());
}

std::intptr_t EntryTitleWide(MessageContext &ctx, std::uintptr_t wParam) {
    const auto index = EntryIndex(wParam);
    const auto title = index ? ctx.host.EntryTitle(*index) : std::nullopt;
    if (!title)
        return 0;
    // Shared with EntryFileWide in the same way as the ANSI buffer: the next wide answer replaces
    // this one.
    ctx.state.wideEntryBuffer = Bounded(*title, kMaxTitleChars);
    return PointerAnswer(ctx.state.wideEntryBuffer.c_str());
}

std::intptr_t EntryFileWide(MessageContext &ctx, std::uintptr_t wParam) {
    const auto index = EntryIndex(wParam);
    const auto file = index ? ctx.host.EntryFile(*index) : std::nullopt;
    if (!file)
        return 0;
    ctx.state.wideEntryBuffer = Bounded(*file, kMaxEntryChars);
    return PointerAnswer(ctx.state.wideEntryBuffer.c_str());
}

std::intptr_t SetCurrentFileAnsi(MessageContext &ctx, std::uintptr_t wParam) {
    // An unreadable or empty name leaves the entry as it is; the answer is 0 in each case, so the
    // sender cannot tell.
    if (const auto file = ReadAnsiString(Gate(ctx), wParam, kMaxEntryChars); file && !file->empty())
        ctx.host.SetCurrentFile(AnsiToWide(*file));
    return 0;
}

std::intptr_t SetCurrentFileWide(MessageContext &ctx, std::uintptr_t wParam) {
    if (const auto file = ReadWideString(Gate(ctx), wParam, kMaxEntryChars); file && !file->empty())
        ctx.host.SetCurrentFile(*file);
    return 0;
}

std::intptr_t MarkUnread(MessageContext &ctx, std::uintptr_t wParam) {
    if (wParam == 0) {
        // A null prefix is the request that covers every entry, so it must stay distinct from a
        // prefix that could not be read.
        ctx.host.MarkUnread(nullptr);
        return 0;
    }
    // An unreadable prefix marks nothing rather than everything.
    if (const auto prefix = ReadWideString(Gate(ctx), wParam, kMaxEntryChars))
        ctx.host.MarkUnread(&*prefix);
    return 0;
}

std::intptr_t NextSelected(MessageContext &ctx, std::uintptr_t position) {
    return ctx.host.NextSelected(Signed32(position));
}

std::intptr_t SelectedCount(MessageContext &ctx, std::uintptr_t) {
    return ctx.host.SelectedCount();
}

std::intptr_t CurrentFile(MessageContext &ctx, std::uintptr_t) {
    const auto file = ctx.host.EntryFile(ctx.host.Position());
    if (!file)
        return PointerAnswer(kEmptyWide);
    // A buffer of its own, so neither the title code 3034 nor the per-entry codes overwrite a file
    // name the sender still holds.
    ctx.state.currentFileBuffer = Bounded(*file, kMaxEntryChars);
    return PointerAnswer(ctx.state.currentFileBuffer.c_str());
}

std::intptr_t CurrentTitle(MessageContext &ctx, std::uintptr_t) {
    const auto title = ctx.host.EntryTitle(ctx.host.Position());
    if (!title)
        return PointerAnswer(kEmptyWide);
    ctx.state.currentTitleBuffer = Bounded(*title, kMaxTitleChars);
    return PointerAnswer(ctx.state.currentTitleBuffer.c_str());
}

// ---- titles ----

// The formatter cuts longer formats; reading stops well past that.
constexpr std::size_t kMaxReadFormatChars = 4 * kTitleFormatLimit;
// Largest output a title request can fill: a formatted title (at most kTitleFormatLimit
// characters), or for ANSI a title of kTitleChars characters in the widest code page.
constexpr std::size_t kMaxWideTitleOutput = kTitleFormatLimit + 1;
constexpr std::size_t kMaxAnsiTitleOutput = 4 * kTitleChars + 1;

template <typename T> std::uintptr_t AddressOf(T *pointer) {
    return reinterpret_cast<std::uintptr_t>(pointer);
}

// A text field of a title record: a null field stays absent (true); a field the gate refuses
// fails the whole record (false).
template <typename Char>
bool ReadOptionalText(const PointerCheck &gate, const void *field, std::size_t maxChars,
                      std::optional<std::basic_string<Char>> &text) {
    // Emptied first, so a caller that reuses the variable cannot mistake old text for the text of
    // an absent field.
    text.reset();
    if (field == nullptr)
        return true;
    text = ReadText<Char>(gate, AddressOf(field), maxChars);
    return text.has_value();
}

// The sender's output buffer, filled by format(local request buffer) and copied back up to its
// terminator. The terminator is written first, so a buffer the gate refuses stops the request
// before any caller callback runs, and a buffer shorter than its claimed size ends up empty.
template <typename Char, typename Format>
void FillOutput(const PointerCheck &gate, Char *output, std::int32_t size, std::size_t cap,
                Format &&format) {
    const Char terminator{};
    if (output == nullptr || size <= 0 ||
        !gate.CopyTo(AddressOf(output), &terminator, sizeof(Char)))
        return;
    // The claimed size is the sender's word, so the allocation is bounded by cap: a claim of a
    // million characters allocates only cap of them. As size is at least 1 here, the vector is
    // never empty and back() below is valid.
    std::vector<Char> local(std::min(static_cast<std::size_t>(size), cap), Char{});
    format(local.data(), static_cast<std::int32_t>(local.size()));
    // Puts an end to the text even if format filled the whole buffer, so the search below always
    // finds a terminator.
    local.back() = Char{};
    // Only the text and its terminator go back: "abc" in a buffer of 100 copies 4 characters and
    // leaves the rest of the sender's memory untouched.
    const std::size_t length = std::find(local.begin(), local.end(), Char{}) - local.begin();
    (void)gate.CopyTo(AddressOf(output), local.data(), (length + 1) * sizeof(Char));
}

// Code 297. The value and release functions and the user pointer are the sender's own and go
// back to it untouched; they can only come from a sender allowed to pass pointers at all.
std::intptr_t FormatTitleAnsi(MessageContext &ctx, std::uintptr_t wParam) {
    const PointerCheck &gate = Gate(ctx);
    const auto record = ReadRecord<VelmorTitleRequestA>(gate, wParam);
    // Without a usable output there is nothing to answer, so the request ends before its strings
    // are read.
    if (!record || record->output == nullptr || record->outputSize <= 0)
        return 0;
    std::optional<std::string> format, file;
    if (!ReadOptionalText(gate, record->format, kMaxReadFormatChars, format))
        return 0;
    // With a value function the field is the sender's user pointer and must not be read as text;
    // only without one is it a file name.
    if (record->value == nullptr &&
        !ReadOptionalText(gate, record->fileOrUser, kMaxEntryChars, file))
        return 0;
    FillOutput(gate, record->output, record->outputSize, kMaxAnsiTitleOutput,
               [&](char *output, std::int32_t size) {
                   // The formatter works on a copy whose text and output pointers lead to local
                   // memory, so it does not touch the sender's strings or buffer directly. The
                   // captured strings stay alive until FillOutput returns.
                   VelmorTitleRequestA local = *record;
                   local.format = format ? format->c_str() : nullptr;
                   // With a value function the user pointer stays as the sender gave it, since
                   // that function expects it back.
                   if (local.value == nullptr)
                       local.fileOrUser = file ? file->c_str() : nullptr;
                   local.output = output;
                   local.outputSize = size;
                   FormatTitleRequest(ctx.host.Titles(), local);
               });
    // The result is the text in the buffer; the answer is 0 whether or not it was filled.
    return 0;
}

// Code 298.
std::intptr_t FormatTitleWide(MessageContext &ctx, std::uintptr_t wParam) {
    const PointerCheck &gate = Gate(ctx);
    const auto record = ReadRecord<VelmorTitleRequestW>(gate, wParam);
    if (!record || record->output == nullptr || record->outputSize <= 0)
        return 0;
    std::optional<std::u16string> format, file;
    // Unlike the ANSI request, the file field is read as text in every case; either field may be
    // null, but an unreadable one ends the request.
    if (!ReadOptionalText(gate, record->format, kMaxReadFormatChars, format) ||
        !ReadOptionalText(gate, record->file, kMaxEntryChars, file))
        return 0;
    FillOutput(gate, record->output, record->outputSize, kMaxWideTitleOutput,
               [&](VelmorWideChar *output, std::int32_t size) {
                   VelmorTitleRequestW local = *record;
                   local.format = format ? format->c_str() : nullptr;
                   local.file = file ? file->c_str() : nullptr;
                   local.output = output;
                   local.outputSize = size;
                   FormatTitleRequest(ctx.host.Titles(), local);
               });
    return 0;
}

// Code 851, which only reaches the table when no subclassing plug-in answered it. The title
// buffer and length are written back only where the answer changed them.
std::intptr_t TitleHookWide(MessageContext &ctx, std::uintptr_t wParam) {
    const PointerCheck &gate = Gate(ctx);
    const auto record = ReadRecord<VelmorTitleHookW>(gate, wParam);
    if (!record || record->title == nullptr)
        return 0;
    const auto file = ReadWideString(gate, AddressOf(record->file), kMaxEntryChars);
    if (!file || file->empty())
        return 0;
    using TitleBuffer = std::array<VelmorWideChar, VELMOR_TITLE_HOOK_CHARS>;
    // The whole fixed-size buffer is read, not just its text, so all VELMOR_TITLE_HOOK_CHARS
    // characters must be readable.
    const auto before = ReadRecord<TitleBuffer>(gate, AddressOf(record->title));
    if (!before)
        return 0;
    // The answer is worked out on this copy while before keeps the original, which is how a change
    // is noticed below.
    TitleBuffer title = *before;
    VelmorTitleHookW local = *record;
    local.file = file->c_str();
    local.title = title.data();
    const std::int32_t answer = AnswerTitleHook(ctx.host.Titles(), local);
    // Compared over the full buffer, so a change behind the terminator counts too. If the changed
    // title cannot be delivered the answer is 0, as though the hook had not been answered.
    if (title != *before && !gate.CopyTo(AddressOf(record->title), title.data(), sizeof title))
        return 0;
    // Writes just this one field of the sender's record, found by its offset; the local record
    // holds local pointers that must not be copied out.
    if (local.lengthSec != record->lengthSec &&
        !gate.CopyTo(wParam + offsetof(VelmorTitleHookW, lengthSec), &local.lengthSec,
                     sizeof local.lengthSec))
        return 0;
    return answer;
}

// ---- paths ----

std::intptr_t IniPath(MessageContext &ctx, std::uintptr_t) {
    // Points straight into the state's string, so it stays good only as long as that string is not
    // changed; the other path codes work alike.
    return PointerAnswer(ctx.state.iniPath.c_str());
}

std::intptr_t IniDir(MessageContext &ctx, std::uintptr_t) {
    return PointerAnswer(ctx.state.iniDir.c_str());
}

std::intptr_t PluginDir(MessageContext &ctx, std::uintptr_t) {
    return PointerAnswer(ctx.state.pluginDir.c_str());
}

std::intptr_t PlaylistDirAnsi(MessageContext &ctx, std::uintptr_t) {
    // Converted at the first request and then kept, so repeated requests give the same pointer.
    // Code that changes playlistDir must also clear playlistDirConverted, or the old ANSI path
    // goes on being answered.
    if (!ctx.state.playlistDirConverted) {
        ctx.state.playlistDirAnsi = WideToAnsi(ctx.state.playlistDir);
        ctx.state.playlistDirConverted = true;
    }
    return PointerAnswer(ctx.state.playlistDirAnsi.c_str());
}

std::intptr_t PlaylistDirWide(MessageContext &ctx, std::uintptr_t) {
    return PointerAnswer(ctx.state.playlistDir.c_str());
}

std::intptr_t BookmarkFile(MessageContext &ctx, std::uintptr_t) {
    return PointerAnswer(ctx.state.bookmarkFile.c_str());
}

std::intptr_t VisDataRoutine(MessageContext &ctx, std::uintptr_t wParam) {
    return ctx.host.VisDataRoutine(wParam);
}

std::intptr_t LevelRoutine(MessageContext &ctx, std::uintptr_t wParam) {
    return ctx.host.LevelRoutine(wParam);
}

std::intptr_t ServiceRegistry(MessageContext &ctx, std::uintptr_t) {
    return ctx.host.ServiceRegistry();
}

// Must stay in ascending order of code, the named constants included, because FindRow searches it
// by halves: a row out of place may not be found. A handler gets wParam raw and has to do its own
// narrowing and pointer checks.
constexpr UserCodeRow kUserCodes[] = {
    {0, Version, "version word"},
    {1, VersionText, "version text"},
    {100, AddByCharsOrRecord, "add an entry (characters or ANSI record)"},
    {101, ClearPlaylist, "clear the playlist"},
    {102, PlayFirst, "play the first entry"},
    {103, ChangeDirByChars, "change directory by characters"},
    {code::kStatus, Status, "playback state"},
    {code::kTime, PositionOrLength, "position or length"},
    {code::kSeek, Seek, "seek"},
    {109, AnswerZero, "observer notification"},
    {120, SavePlaylists, "save the default playlists"},
    {121, SetPosition, "set the current position"},
    {code::kVolume, VolumeCode, "volume"},
    {123, BalanceCode, "balance"},
    {code::kCount, Count, "number of entries"},
    {code::kPosition, Position, "current position"},
    {126, StreamInfo, "stream information"},
    {127, EqQuery, "equalizer value"},
    {128, EqSet, "set an equalizer value"},
    {129, BookmarkFile, "bookmark file path"},
    {code::kRestart, Restart, "restart"},
    {211, EntryFileAnsi, "ANSI file name of an entry"},
    {212, EntryTitleAnsi, "ANSI title of an entry"},
    {code::kEntryTitleWide, EntryTitleWide, "wide title of an entry"},
    {code::kEntryFileWide, EntryFileWide, "wide file name of an entry"},
    {243, TitleChanged, "mark the title changed"},
    {245, SetCurrentFileAnsi, "rename the current entry (ANSI)"},
    {247, MarkUnread, "mark entries unread"},
    {250, ShuffleState, "shuffle state"},
    {251, RepeatState, "repeat state"},
    {252, SetShuffle, "set shuffle"},
    {253, SetRepeat, "set repeat"},
    {280, MenuOffset, "change or read the menu-position offset"},
    {281, MenuHandle, "a menu handle"},
    {297, FormatTitleAnsi, "format a title (ANSI request)"},
    {298, FormatTitleWide, "format a title (wide request)"},
    {334, IniPath, "ini file path"},
    {335, IniDir, "ini directory"},
    {336, PluginDir, "plug-in directory"},
    {337, PlaylistDirAnsi, "playlist directory (ANSI)"},
    {338, PlaylistDirWide, "playlist directory (wide)"},
    {360, AskAddress, "ask for an address (open-address dialog)"},
    {361, ButtonMenu, "show a main-window button's menu"},
    {362, OpenFilesReplacing, "open files replacing the playlist"},
    {409, JumpMatcher, "replace the jump-to-file matcher"},
    {code::kTooltipQuery, AnswerZero, "tool-tip query"},
    {code::kNotify, AnswerZero, "change notification"},
    {617, ApplyAccelerators, "apply the accelerator table of a key message's window"},
    {634, ManualAdvanceState, "manual advance state"},
    {635, SetManualAdvance, "set manual advance"},
    {code::kAskNext, AnswerUsualOrder, "ask before next"},
    {code::kAskPrevious, AnswerUsualOrder, "ask before previous"},
    {639, LibraryPassThrough, "media-library request 2304"},
    {640, LibraryQuery, "media-library request 2305"},
    {647, RaiseBlocker, "raise the close blocker"},
    {648, LowerBlocker, "lower the close blocker"},
    {code::kMayClose, MayClose, "may the main window close"},
    {666, OtherProgram, "another program path was reported"},
    {800, VisDataRoutine, "vis data export routines"},
    {801, LevelRoutine, "level export routine"},
    {code::kTitleHookAnsi, AnswerZero, "title hook (ANSI)"},
    {code::kTitleHookWide, TitleHookWide, "title hook (wide): the player's own answer"},
    {1100, AddWideRecord, "add an entry (wide record)"},
    {code::kClearPlaylist, ClearPlaylist, "clear the playlist"},
    {code::kPlayFirst, PlayFirst, "play the first entry"},
    {1245, SetCurrentFileWide, "rename the current entry (wide)"},
    {2004, AnswerZero, "observer notification"},
    {code::kPlaylistChanged, AnswerOne, "playlist changed"},
    {code::kStartedAnsi, AnswerOne, "entry started (ANSI)"},
    {3007, StartNotices, "enable the entry-started notices"},
    {code::kQuitQuery, QuitQuery, "may the player quit"},
    {code::kWriteConfig, WriteConfig, "save the configuration"},
    {3019, AllocateCommands, "allocate menu-command identifiers"},
    {3024, RegistryAllowed, "may plug-ins write the registry"},
    {3025, ServiceRegistry, "the service registry"},
    {3029, NextSelected, "next selected entry"},
    {3030, SelectedCount, "number of selected entries"},
    {3031, CurrentFile, "current file name (wide)"},
    {3034, CurrentTitle, "current title (wide)"},
    {code::kStartedWide, AnswerOne, "entry started (wide)"},
    {code::kRegisterName, RegisterName, "register or look up a named code"},
};

// ---- WM_COPYDATA ----

std::intptr_t AddFiles(MessageContext &ctx, std::u16string_view name) {
    // An empty name adds nothing but still answers 1, which tells the sender that the data was
    // understood.
    if (!name.empty())
        ctx.host.AddFiles(name);
    return 1;
}

std::intptr_t ChangeDirectoryData(MessageContext &ctx, std::u16string_view dir) {
    if (!dir.empty())
        ctx.host.ChangeDirectory(dir);
    return 1;
}

std::intptr_t ProgramPath(MessageContext &ctx, std::u16string_view path) {
    // Each report replaces the one before; code 666 reads the latest result back through
    // OtherProgram.
    ctx.state.otherProgramReported = ctx.host.IsOtherProgram(path);
    return 1;
}

std::intptr_t AddBookmark(MessageContext &ctx, std::u16string_view path) {
    if (!path.empty())
        ctx.host.AddBookmark(path);
    return 1;
}

std::intptr_t SkinName(MessageContext &ctx, std::u16string_view name) {
    // Naming the skin already in use, in whatever case, is acknowledged without loading it again.
    if (!name.empty() && !EqualsNoCase(name, ctx.host.CurrentSkin()))
        ctx.host.ChangeSkin(name);
    return 1;
}

// Also searched by halves, so it must stay sorted by the copydata constants. The flag chooses how
// the bytes are decoded; handlers receive UTF-16 either way, so the ANSI and wide codes share
// them.
constexpr CopyDataRow kCopyDataCodes[] = {
    {copydata::kAddFileAnsi, AddFiles, false, "add a file"},
    {copydata::kChangeDirectory, ChangeDirectoryData, false, "change directory"},
    {copydata::kProgramPath, ProgramPath, false, "report a program path"},
    {copydata::kAddBookmarkAnsi, AddBookmark, false, "add a bookmark"},
    {copydata::kAddBookmarkWide, AddBookmark, true, "add a bookmark"},
    {copydata::kSkinNameWide, SkinName, true, "switch the skin"},
    {copydata::kSkinNameAnsi, SkinName, false, "switch the skin"},
    {copydata::kAddFileWide, AddFiles, true, "add a file"},
};

template <typename Row> const Row *FindRow(std::span<const Row> rows, std::uint32_t code) {
    // Finds the first row whose code is not below the wanted one, which need not be a match: 110
    // in the user table lands on the row for 120 and gives null.
    const auto it = std::lower_bound(rows.begin(), rows.end(), code,
                                     [](const Row &row, std::uint32_t c) { return row.code < c; });
    if (it == rows.end() || it->code != code)
        return nullptr;
    return &*it;
}

} // namespace

std::span<const UserCodeRow> UserCodeTable() {
    return kUserCodes;
}

const UserCodeRow *FindUserCode(std::uint32_t code) {
    return FindRow(UserCodeTable(), code);
}

std::uint32_t NamedCodes::Register(std::string_view name) {
    // A known name gets its old code again, whatever its case, so plug-ins that agree on a name
    // agree on the code. The code is the first named code plus the index, so the third name gets
    // kFirstNamedCode + 2, and the order of names_ must not change.
    for (std::size_t i = 0; i < names_.size(); ++i)
        if (EqualsNoCase(names_[i], name))
            return code::kFirstNamedCode + static_cast<std::uint32_t>(i);
    // Stops before the sum of first code and index could pass 32 bits and wrap round to a low code
    // that means something else.
    if (names_.size() >= std::numeric_limits<std::uint32_t>::max() - code::kFirstNamedCode)
        return 0;
    try {
        names_.emplace_back(name);
    } catch (const std::bad_alloc &) {
        // Running out of memory is answered like any other refusal, and the names registered so
        // far keep their codes.
        return 0;
    }
    return code::kFirstNamedCode + static_cast<std::uint32_t>(names_.size() - 1);
}

bool NamedCodes::Owns(std::uint32_t code) const {
    // The first comparison also protects the second: a smaller code would make the unsigned
    // difference wrap to a large number.
    return code >= code::kFirstNamedCode && code - code::kFirstNamedCode < names_.size();
}

std::intptr_t HandleUserCode(MessageContext &ctx, std::uint32_t code, std::uintptr_t wParam) {
    // The table comes first, then the named codes. A code found in neither gets kUnhandledAnswer,
    // so the caller can tell it from a handler's own answer.
    const UserCodeRow *row = FindUserCode(code);
    if (row)
        return row->handler(ctx, wParam);
    // A named code is answered by the plug-in that registered it; the player's own answer is
    // 0 ("nobody here"), so a request finds no library where none is loaded.
    if (ctx.state.namedCodes.Owns(code))
        return 0;
    return kUnhandledAnswer;
}

std::span<const CopyDataRow> CopyDataTable() {
    return kCopyDataCodes;
}

std::optional<std::u16string> DecodeWideCopyData(const void *data, std::size_t bytes) {
    // An odd byte count cannot be whole UTF-16 units and is refused, as is a null pointer even
    // with a length of 0.
    if (!data || bytes % 2 != 0 || bytes > kMaxCopyDataBytes)
        return std::nullopt;
    const auto *raw = static_cast<const unsigned char *>(data);
    std::u16string text;
    for (std::size_t i = 0; i < bytes; i += 2) {
        char16_t c;
        // Copied bytewise because the block need not be aligned for char16_t.
        std::memcpy(&c, raw + i, sizeof c);
        // Text ends at the first zero or at the end of the block, so a missing terminator is
        // accepted.
        if (c == 0)
            break;
        // Tested before the append: 1039 units are accepted, a 1040th refuses the whole text. A
        // shortened path could name a different file, so nothing is cut.
        if (text.size() == kMaxEntryChars)
            return std::nullopt;
        text.push_back(c);
    }
    return text;
}

std::optional<std::u16string> DecodeAnsiCopyData(const void *data, std::size_t bytes) {
    if (!data || bytes > kMaxCopyDataBytes)
        return std::nullopt;
    const auto *raw = static_cast<const char *>(data);
    // The search is held to the given bytes, so an unterminated block is taken in full and nothing
    // behind it is read.
    const std::size_t length = std::find(raw, raw + bytes, '\0') - raw;
    // The limit is applied to the ANSI bytes, before the conversion.
    if (length > kMaxEntryChars)
        return std::nullopt;
    return AnsiToWide(std::string_view(raw, length));
}

std::intptr_t HandleCopyData(MessageContext &ctx, std::uint32_t code, const void *data,
                             std::size_t bytes) {
    const CopyDataRow *row = FindRow(CopyDataTable(), code);
    if (!row)
        return 0;
    // Decoding happens before the handler is called, so a handler sees only complete text within
    // the length limit; the view it gets ends with this call.
    const std::optional<std::u16string> text =
        row->wide ? DecodeWideCopyData(data, bytes) : DecodeAnsiCopyData(data, bytes);
    // Refused data and unknown codes both answer 0, while the handlers in the table answer 1.
    if (!text)
        return 0;
    return row->handler(ctx, *text);
}

} // namespace velmor

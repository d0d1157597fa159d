// The code tables of the message interface and their handlers.
#include "ipc/MessageCodes.h"

#include "core/Text.h"

#include <algorithm>
#include <cstring>

namespace velmor {
namespace {

constexpr char kVersionText[] = "5.5";

std::intptr_t PointerAnswer(const void *p) {
    return reinterpret_cast<std::intptr_t>(p);
}

std::intptr_t Version(MessageContext &, std::uintptr_t) {
    return kVersionWord;
}

std::intptr_t VersionText(MessageContext &, std::uintptr_t) {
    return PointerAnswer(kVersionText);
}

std::intptr_t ClearEntries(MessageContext &ctx, std::uintptr_t) {
    const bool had = ctx.state.entries.Clear();
    ctx.host.EntriesChanged();
    return had ? 1 : 0;
}

std::intptr_t PlayFirst(MessageContext &ctx, std::uintptr_t) {
    ctx.state.entries.SetPosition(0);
    ctx.host.PlayCurrent();
    ctx.host.EntriesChanged();
    return 1;
}

std::intptr_t EntryCount(MessageContext &ctx, std::uintptr_t) {
    return static_cast<std::intptr_t>(ctx.state.entries.Count());
}

std::intptr_t CurrentPosition(MessageContext &ctx, std::uintptr_t) {
    return ctx.state.entries.Position();
}

std::intptr_t Restart(MessageContext &ctx, std::uintptr_t) {
    ctx.state.restartRequested = true;
    ctx.host.RequestClose();
    return 0;
}

std::intptr_t EntryName(MessageContext &ctx, std::uintptr_t position) {
    const std::u16string *entry = ctx.state.entries.At(position);
    if (!entry)
        return 0;
    std::u16string &buffer = ctx.state.entryNameBuffer;
    buffer.assign(*entry, 0, std::min(entry->size(), kMaxEntryChars));
    return PointerAnswer(buffer.c_str());
}

std::intptr_t IniPath(MessageContext &ctx, std::uintptr_t) {
    return PointerAnswer(ctx.state.iniPath.c_str());
}

std::intptr_t IniDir(MessageContext &ctx, std::uintptr_t) {
    return PointerAnswer(ctx.state.iniDir.c_str());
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
    if (mode <= 2)
        ctx.host.WriteConfig(static_cast<int>(mode));
    return 0;
}

constexpr UserCodeRow kUserCodes[] = {
    {0, Version, "version word"},
    {1, VersionText, "version text"},
    {101, ClearEntries, "clear the playlist"},
    {102, PlayFirst, "play the first entry"},
    {124, EntryCount, "number of entries"},
    {125, CurrentPosition, "current position"},
    {code::kRestart, Restart, "restart"},
    {214, EntryName, "wide file name of an entry"},
    {334, IniPath, "ini file path"},
    {335, IniDir, "ini directory"},
    {647, RaiseBlocker, "raise the close blocker"},
    {648, LowerBlocker, "lower the close blocker"},
    {649, MayClose, "may the main window close"},
    {code::kClearPlaylist, ClearEntries, "clear the playlist"},
    {code::kPlayFirst, PlayFirst, "play the first entry"},
    {code::kQuitQuery, QuitQuery, "may the player quit"},
    {code::kWriteConfig, WriteConfig, "save the configuration"},
};

std::intptr_t AddEntry(MessageContext &ctx, std::u16string_view path) {
    if (path.empty())
        return 1;
    ctx.state.entries.Add(path);
    ctx.host.EntriesChanged();
    return 1;
}

std::intptr_t AddBookmark(MessageContext &ctx, std::u16string_view path) {
    ctx.host.AddBookmark(path);
    return 1;
}

std::intptr_t SkinName(MessageContext &ctx, std::u16string_view name) {
    if (!name.empty() && !EqualsNoCase(name, ctx.host.CurrentSkin()))
        ctx.host.ChangeSkin(name);
    return 1;
}

constexpr CopyDataRow kCopyDataCodes[] = {
    {copydata::kAddBookmarkWide, AddBookmark, "add a bookmark"},
    {copydata::kSkinNameWide, SkinName, "switch the skin"},
    {copydata::kAddFileWide, AddEntry, "add a file"},
};

template <typename Row> const Row *FindRow(std::span<const Row> rows, std::uint32_t code) {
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

std::intptr_t HandleUserCode(MessageContext &ctx, std::uint32_t code, std::uintptr_t wParam) {
    const UserCodeRow *row = FindUserCode(code);
    if (!row)
        return kUnhandledAnswer;
    return row->handler(ctx, wParam);
}

std::span<const CopyDataRow> CopyDataTable() {
    return kCopyDataCodes;
}

std::optional<std::u16string> DecodeWideCopyData(const void *data, std::size_t bytes) {
    if (!data || bytes % 2 != 0 || bytes > kMaxCopyDataBytes)
        return std::nullopt;
    const auto *raw = static_cast<const unsigned char *>(data);
    std::u16string text;
    for (std::size_t i = 0; i < bytes; i += 2) {
        char16_t c;
        std::memcpy(&c, raw + i, sizeof c);
        if (c == 0)
            break;
        if (text.size() == kMaxEntryChars)
            return std::nullopt;
        text.push_back(c);
    }
    return text;
}

std::intptr_t HandleCopyData(MessageContext &ctx, std::uint32_t code, const void *data,
                             std::size_t bytes) {
    const CopyDataRow *row = FindRow(CopyDataTable(), code);
    if (!row)
        return 0;
    const std::optional<std::u16string> text = DecodeWideCopyData(data, bytes);
    if (!text)
        return 0;
    return row->handler(ctx, *text);
}

} // namespace velmor

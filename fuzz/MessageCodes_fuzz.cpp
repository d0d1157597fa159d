// Fuzz target for the message-code handlers over the test host: any sequence of WM_USER codes
// with any arguments, the pointer arguments aimed at a sender's memory made of the input, and any
// WM_COPYDATA payload, must stay within that memory and the caps: entries within the path
// limit, copy-data text within its bytes and never holding its terminator. Title requests
// (297/298) carry value functions of this target's, which the player calls by contract, and
// every value they give must go back through their release function.
#include "FuzzMain.h"

#include "../tests/ipc/FakeMessageHost.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using velmor::VelmorTitleRequestA;
using velmor::VelmorTitleRequestW;
using velmor::VelmorWideChar;

using velmor::kMaxEntryChars;

void Require(bool condition) {
    if (!condition)
        std::abort();
}

std::uint32_t Le32(const std::uint8_t *p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}

// The value functions a title request's caller hands in: the player calls them by contract,
// so the requests carry these rather than whatever addresses the input holds.
char gAnsiValue[] = "Fuzz value";
char16_t gWideValue[] = u"Fuzz value";
int gOutstanding = 0;
char *VELMOR_CDECL ValueA(const char *field, void *) {
    if (field[0] == 'x')
        return reinterpret_cast<char *>(std::intptr_t{-1});
    ++gOutstanding;
    return gAnsiValue;
}
void VELMOR_CDECL ReleaseA(char *, void *) {
    --gOutstanding;
}
VelmorWideChar *VELMOR_CDECL ValueW(const VelmorWideChar *field, void *) {
    if (field[0] == u'x')
        return nullptr;
    ++gOutstanding;
    return reinterpret_cast<VelmorWideChar *>(gWideValue);
}
void VELMOR_CDECL ReleaseW(VelmorWideChar *, void *) {
    --gOutstanding;
}

// A title request (code 297 or 298) in the sender's memory: its texts are pieces of that memory
// at offsets the argument picks, its output a fresh piece of the size it picks.
std::uint32_t TitleRequest(velmor::testing::ArenaPointers &arena, std::uintptr_t base,
                           std::size_t memoryBytes, std::uint32_t code, std::uint32_t argument) {
    const auto at = [&](unsigned shift) -> std::uintptr_t {
        return memoryBytes ? base + ((argument >> shift) & 0xFF) % memoryBytes : 0;
    };
    const std::int32_t outputSize = static_cast<std::int32_t>((argument >> 24) & 0x7F) * 4;
    const std::vector<char> fresh(static_cast<std::size_t>(outputSize) * 2 + 2, 'o');
    const std::uintptr_t output = arena.Put(fresh.data(), fresh.size());
    const bool callbacks = (argument & 1) != 0;
    if (code == 297) {
        VelmorTitleRequestA r{};
        r.format = (argument & 2) ? nullptr : reinterpret_cast<const char *>(at(8));
        r.fileOrUser = reinterpret_cast<const void *>(at(16));
        r.output = reinterpret_cast<char *>(output);
        r.outputSize = outputSize;
        r.value = callbacks ? ValueA : nullptr;
        r.release = callbacks ? ReleaseA : nullptr;
        return arena.Put(&r, sizeof r);
    }
    VelmorTitleRequestW r{};
    r.file = reinterpret_cast<const VelmorWideChar *>(at(16) & ~std::uintptr_t{1});
    r.useExtendedInfo = (argument & 4) ? 1 : 0;
    r.format = (argument & 2) ? nullptr : reinterpret_cast<const VelmorWideChar *>(at(8) & ~std::uintptr_t{1});
    r.output = reinterpret_cast<VelmorWideChar *>(output);
    r.outputSize = outputSize;
    r.value = callbacks ? ValueW : nullptr;
    r.release = callbacks ? ReleaseW : nullptr;
    return arena.Put(&r, sizeof r);
}

} // namespace

// Input: a count byte, then that many (code, argument) pairs of 4 + 4 bytes, then the sender's
// memory (which is also the copy-data payload). A code below 4096 is taken modulo the table
// size as a row of the table, so the runs reach every handler; an argument with its top bit
// set points into the sender's memory at the offset in its low bits.
void FuzzOne(const std::uint8_t *data, std::size_t size) {
    if (size < 1)
        return;
    const std::size_t count = std::min<std::size_t>(data[0] % 16, (size - 1) / 8);
    const std::uint8_t *pairs = data + 1;
    const std::uint8_t *memory = pairs + count * 8;
    const std::size_t memoryBytes = size - 1 - count * 8;

    velmor::MessageState state;
    state.iniPath = "C:\\Velmor\\Velmor.ini";
    state.iniDir = "C:\\Velmor";
    state.pluginDir = "C:\\Velmor\\Plugins";
    state.playlistDir = u"C:\\Velmor";
    velmor::testing::FakeMessageHost host;
    host.entries.push_back({u"C:\\Music\\a.mp3", u"A", 10});
    velmor::testing::ArenaPointers arena;
    const std::uintptr_t base = arena.Put(memory, memoryBytes);
    velmor::MessageContext ctx{state, host, &arena};

    const auto table = velmor::UserCodeTable();
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t code = Le32(pairs + 8 * i);
        std::uint32_t argument = Le32(pairs + 8 * i + 4);
        if (code < 4096)
            code = table[code % table.size()].code;
        if (code == 297 || code == 298)
            argument = TitleRequest(arena, base, memoryBytes, code, argument);
        else if ((argument & 0x80000000u) && memoryBytes > 0)
            argument = static_cast<std::uint32_t>(base + (argument & 0xFFFF) % memoryBytes);
        gOutstanding = 0;
        (void)velmor::HandleUserCode(ctx, code, argument);
        // Every value handed over went back through its release function.
        Require(gOutstanding == 0);
    }

    // The payload as every copy-data code takes it.
    for (const velmor::CopyDataRow &row : velmor::CopyDataTable())
        (void)velmor::HandleCopyData(ctx, row.code, memory, memoryBytes);
    for (const velmor::testing::FakeEntry &entry : host.entries)
        Require(entry.file.size() <= kMaxEntryChars);

    if (const auto wide = velmor::DecodeWideCopyData(memory, memoryBytes)) {
        Require(wide->size() <= kMaxEntryChars && wide->size() * 2 <= memoryBytes);
        Require(wide->find(u'\0') == std::u16string::npos);
        Require(std::memcmp(wide->data(), memory, wide->size() * 2) == 0);
    }
    if (const auto ansi = velmor::DecodeAnsiCopyData(memory, memoryBytes))
        Require(ansi->size() <= kMaxEntryChars && ansi->find(u'\0') == std::u16string::npos);
}

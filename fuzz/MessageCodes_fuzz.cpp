// Fuzz target for the message-code handlers over the test host: any sequence of WM_USER codes
// with any arguments, the pointer arguments aimed at a sender's memory made of the input, and any
// WM_COPYDATA payload, must stay within that memory and the caps: entries within the path
// limit, copy-data text within its bytes and never holding its terminator.
#include "FuzzMain.h"

#include "../tests/ipc/FakeMessageHost.h"

#include <cstdlib>
#include <cstring>

namespace {

using velmor::kMaxEntryChars;

void Require(bool condition) {
    if (!condition)
        std::abort();
}

std::uint32_t Le32(const std::uint8_t *p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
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
        if ((argument & 0x80000000u) && memoryBytes > 0)
            argument = static_cast<std::uint32_t>(base + (argument & 0xFFFF) % memoryBytes);
        (void)velmor::HandleUserCode(ctx, code, argument);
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

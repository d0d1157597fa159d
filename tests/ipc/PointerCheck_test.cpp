// Bounded string reads through the pointer gate: terminators near the end of readable memory,
// character limits, and senders without pointer rights.
#include "ipc/PointerCheck.h"

#include "FakeMessageHost.h"

#include <gtest/gtest.h>

namespace velmor {
namespace {

using testing::ArenaPointers;

TEST(PointerCheck, StringsEndAtTheirTerminatorOrAreRefused) {
    ArenaPointers arena;
    // Fill up to just before a 4 KiB boundary, so strings straddle it.
    const std::string pad(4096 - 3, '.');
    arena.Put(pad.data(), pad.size());
    const std::uint32_t straddling = arena.PutAnsi("abcdef");
    const std::uint32_t wide = arena.PutWide(u"Ёлка");
    const std::uint32_t longText = arena.PutAnsi(std::string(300, 'L'));
    const char unterminated[] = {'x', 'y', 'z'};
    const std::uint32_t atEnd = arena.Put(unterminated, sizeof unterminated);

    EXPECT_EQ(ReadAnsiString(arena, straddling, 100), "abcdef");
    EXPECT_EQ(ReadWideString(arena, wide, 100), u"Ёлка");
    EXPECT_EQ(ReadAnsiString(arena, longText, 300), std::string(300, 'L'));
    EXPECT_EQ(ReadAnsiString(arena, longText, 299), std::nullopt); // no terminator in time
    EXPECT_EQ(ReadAnsiString(arena, atEnd, 100), std::nullopt);    // memory ends first
    EXPECT_EQ(ReadAnsiString(arena, 0x1234, 100), std::nullopt);   // below every pointer
    EXPECT_EQ(ReadWideString(arena, ArenaPointers::kBase - 2, 10), std::nullopt);
    EXPECT_EQ(ReadAnsiString(arena, UINTPTR_MAX - 1, 10), std::nullopt);

    arena.mayPass = false;
    arena.copies = 0;
    EXPECT_EQ(ReadAnsiString(arena, straddling, 100), std::nullopt);
    EXPECT_EQ(ReadRecord<std::uint32_t>(arena, straddling), std::nullopt);
    EXPECT_EQ(arena.copies, 0);
}

} // namespace
} // namespace velmor

// The handle family: a handle is closed exactly once, by whichever owner has it last; a
// released one is not closed at all; a selection is undone when its scope ends.
#include "base/win32/Handles.h"

#include <gtest/gtest.h>

#include <utility>

namespace velmor {
namespace {

// Follows real event, brush and device-context handles through the owning wrappers and asks
// Windows afterwards whether each one still exists. The raw value is kept beside its owner,
// because the wrapper alone cannot show that the handle was really closed. IsOpen gives that
// answer for kernel handles; for the brush GetObjectType does.
bool IsOpen(HANDLE h) {
    DWORD flags = 0;
    return GetHandleInformation(h, &flags) != 0;
}

TEST(Handles, KernelHandleClosesOnceWhereverOwnershipMoves) {
    HANDLE raw = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(raw, nullptr);
    {
        KernelHandle first(raw);
        KernelHandle second(std::move(first));
        // Reading first after the move is deliberate: the moved-from owner must be empty, or two
        // destructors would close the same handle.
        EXPECT_FALSE(first.Valid());
        EXPECT_EQ(second.Get(), raw);
        KernelHandle third;
        third = std::move(second);
        EXPECT_TRUE(IsOpen(raw));
    }
    // This look has to come before the next CreateEventW, since Windows may give a closed handle's
    // value to a new object.
    EXPECT_FALSE(IsOpen(raw));

    HANDLE kept = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    {
        KernelHandle owner(kept);
        EXPECT_EQ(owner.Release(), kept);
    }
    EXPECT_TRUE(IsOpen(kept)) << "a released handle is the caller's";
    KernelHandle(kept).Reset();
    EXPECT_FALSE(IsOpen(kept));
}

TEST(Handles, FileHandlesTellTheirOwnInvalidValue) {
    // An empty file handle is INVALID_HANDLE_VALUE, as CreateFileW returns on failure, while
    // CreateEventW reports failure with null.
    EXPECT_FALSE(FileHandle().Valid());
    EXPECT_FALSE(FileHandle(INVALID_HANDLE_VALUE).Valid());
    EXPECT_FALSE(KernelHandle().Valid());
    EXPECT_FALSE(FindHandle(INVALID_HANDLE_VALUE).Valid());
}

TEST(Handles, SelectedObjectPutsBackWhatItReplacedAndTheObjectCanGo) {
    const MemoryDcHandle dc(CreateCompatibleDC(nullptr));
    ASSERT_TRUE(dc.Valid());
    const HGDIOBJ original = GetCurrentObject(dc.Get(), OBJ_BRUSH);
    HBRUSH raw = nullptr;
    {
        BrushHandle brush(CreateSolidBrush(RGB(1, 2, 3)));
        raw = brush.Get();
        {
            // The inner scope puts the old brush back before the outer one deletes this one; GDI
            // does not delete a brush while it is selected into a device context.
            const SelectedObject selected(dc.Get(), brush.Get());
            EXPECT_TRUE(selected.Selected());
            EXPECT_EQ(GetCurrentObject(dc.Get(), OBJ_BRUSH), raw);
        }
        EXPECT_EQ(GetCurrentObject(dc.Get(), OBJ_BRUSH), original);
    }
    EXPECT_EQ(GetObjectType(raw), 0u) << "the brush was deleted once deselected";
}

} // namespace
} // namespace velmor

// Album-art answers while no image loader exists.
#include "services/AlbumArtApi.h"

#include "base/PathText.h"
#include "services/MemoryManager.h"
#include "velmor/ServiceApis.h"

#include <string_view>

namespace velmor {
namespace {

// Answers album-art requests without finding or storing any images. The return value of dispatch
// tells whether the request was understood: 0 for an unknown code or a missing argument, otherwise
// 1. The outcome itself goes into result as kDone or kNotDone. Only the two type queries can end
// in kDone, by handing the caller a list built in memory from the memory service.
constexpr int32_t kDone = 0;
constexpr int32_t kNotDone = 1;
constexpr const char16_t *kValidTypes[] = {u"cover"};

bool Usable(const char16_t *path) {
    return path != nullptr && path[0] != u'\0' && !IsUrlPath(path);
}

} // namespace

char16_t *AlbumArtApi::MakeList(const char16_t *const *names, int count) {
    // Starts at 1 for the closing empty name. The list holding only "cover" takes 1 + 5 + 1 = 7
    // units, or 14 bytes; a count of 0 still takes one unit.
    std::size_t units = 1;
    for (int i = 0; i < count; ++i)
        units += std::u16string_view(names[i]).size() + 1;
    auto *list =
        static_cast<char16_t *>(memory_.Allocate(static_cast<uint32_t>(units * sizeof(char16_t))));
    if (list == nullptr)
        return nullptr;
    char16_t *at = list;
    for (int i = 0; i < count; ++i) {
        for (const char16_t c : std::u16string_view(names[i]))
            *at++ = c;
        *at++ = u'\0';
    }
    *at = u'\0';
    return list;
}

int32_t VELMOR_THISCALL AlbumArtApi::dispatch(int32_t code, void *result, void **args,
                                              int32_t count) {
    const char16_t *path = nullptr;
    switch (code) {
    case VELMOR_ART_GET:
    case VELMOR_ART_SET:
    case VELMOR_ART_DELETE:
        if (!DispatchArg(args, count, 0, path))
            return 0;
        // No embedded-art provider, loader or writer exists yet: nothing found, written or
        // deleted, and no out-argument is touched.
        DispatchResult<int32_t>(result, kNotDone);
        return 1;
    case VELMOR_ART_TYPES_PRESENT:
    case VELMOR_ART_TYPES_VALID: {
        char16_t **list = nullptr;
        if (!DispatchArg(args, count, 0, path) || !DispatchArg(args, count, 1, list))
            return 0;
        if (!Usable(path) || list == nullptr) {
            DispatchResult<int32_t>(result, kNotDone);
            return 1;
        }
        // The query for present types passes a count of 0, so it succeeds with an empty list. A
        // null list means that the allocation failed, and is reported as kNotDone.
        const bool valid = code == VELMOR_ART_TYPES_VALID;
        *list = MakeList(kValidTypes, valid ? static_cast<int>(std::size(kValidTypes)) : 0);
        DispatchResult<int32_t>(result, *list != nullptr ? kDone : kNotDone);
        return 1;
    }
    default:
        return 0;
    }
}

} // namespace velmor

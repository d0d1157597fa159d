// The playlist-manager service (velmor/PlaylistManagerApi.h): reads M3U, M3U8, PLS and
// "[Reference]" files and walks folders, calling the loader and filter callbacks it is handed.
// The playlist-manager component registers one; a player without it adds paths as they are.
#pragma once

#include "playlist/PlaylistFileAccess.h"
#include "velmor/Dispatchable.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace velmor {

// Folder levels a walk descends at most (a belt besides the identity check).
inline constexpr int kMaxFolderDepth = 128;

// Any thread; calls may nest (a callback may call the service again). The file access must
// outlive the service. dispatch never throws: a failure answers 0.
class PlaylistManagerService final : public Dispatchable {
public:
    explicit PlaylistManagerService(PlaylistFileAccess &files) : files_(files) {}

    [[nodiscard]] bool TakesType(std::u16string_view type) const;
    // Items of one playlist file to loader code 10; false when it could not be opened or its
    // type is not read.
    bool ReadFile(std::u16string_view path, std::u16string_view typeHint, Dispatchable *loader);
    // Items delivered.
    std::int32_t ReadSelection(const char16_t *selection, Dispatchable *loader);
    // Files delivered.
    std::int32_t ScanFolder(std::u16string_view folder, Dispatchable *loader,
                            Dispatchable *filter);

    int32_t VELMOR_THISCALL dispatch(int32_t code, void *result, void **args,
                                     int32_t count) override;

private:
    PlaylistFileAccess &files_;
};

} // namespace velmor

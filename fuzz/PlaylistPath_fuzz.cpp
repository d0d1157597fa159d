// Fuzz target for the path rules: any UTF-16 path and base. A reduced path resolves back to
// the same path (or the path stays whole), hints stay bounded, and keys are stable.
#include "FuzzMain.h"

#include "playlist/PlaylistPath.h"

#include <cstdlib>
#include <string>

void FuzzOne(const std::uint8_t *data, std::size_t size) {
    using namespace velmor;
    std::u16string text;
    for (std::size_t i = 0; i + 1 < size; i += 2)
        text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    const std::size_t split = text.find(u'\0');
    const std::u16string path = text.substr(0, split);
    const std::u16string base = split == std::u16string::npos ? std::u16string() : text.substr(split + 1);

    (void)ClassifyPathText(path);
    if (PathExtension(path).size() > kTypeHintChars)
        std::abort();
    const std::u16string hint = TypeHintOf(path);
    if (!hint.empty() && hint.front() != u'.')
        std::abort();
    (void)FileUrlToPath(path);
    (void)ResolveEntryPath(path, base);
    const std::u16string reduced = ReduceEntryPath(path, base);
    // What a writer stores reads back as the very path.
    if (reduced != path && ResolveEntryPath(reduced, base) != path)
        std::abort();
    if (PathKey(PathKey(path)) != PathKey(path))
        std::abort();
    if (FolderOf(path).size() > path.size())
        std::abort();
}

// What a path handed to the player is (shortcut, CD drive or track, address, drive root, or a
// path to look up), the extension rule used for type hints, content sniffing for files without
// extension, and the path arithmetic of playlist entries (resolving relative entries, reducing
// paths for writing, `file://` addresses). Pure text work: nothing here touches a file.
#pragma once

#include "base/PathText.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace velmor {

// The longest extension a type hint carries (characters, without the dot).
inline constexpr std::size_t kTypeHintChars = 63;

// What the text of a path says before the file system is asked.
enum class PathForm {
    Shortcut,  // extension "lnk" (any case)
    CdDrive,   // "cda://" and a drive letter, exactly 7 characters
    CdTrack,   // any other "cda://" path
    Url,       // "scheme://..." with a scheme of two or more characters
    DriveRoot, // a drive letter, ':' and '\' (or '/'), nothing more
    Other      // look it up: missing, folder or file
};

[[nodiscard]] PathForm ClassifyPathText(std::u16string_view path);

// The path tests (IsUrlPath, IsNetworkPath, HasDriveLetter, IsPathSeparator) are base's.

// The text after the last '.' when no separator follows it, else empty. For an address whose
// extension is empty or holds '?', '&' or '=', the part from the last '?' on is cut away until
// an extension is found or no '?' is left. At most kTypeHintChars characters.
[[nodiscard]] std::u16string PathExtension(std::u16string_view path);
// "." and the extension ("" when there is none): the type hint of loadPlaylistByExtension.
[[nodiscard]] std::u16string TypeHintOf(std::u16string_view path);

// The start of a file without extension, compared ignoring case.
enum class SniffedType { None, Reference, Pls, M3u, Asx, Wpl };
inline constexpr std::size_t kSniffBytes = 12;
[[nodiscard]] SniffedType SniffPlaylist(std::span<const std::uint8_t> head);
// ".pls", ".m3u", ".asx", ".wpl"; empty for None and Reference (read by the player itself).
[[nodiscard]] std::u16string_view SniffedTypeHint(SniffedType type);

// The folder part of a file path, without the trailing separator ("C:\a\b.m3u" -> "C:\a");
// empty when the path has no separator.
[[nodiscard]] std::u16string_view FolderOf(std::u16string_view path);
// folder + '\' + name, without doubling a separator the folder ends in.
[[nodiscard]] std::u16string JoinEntryPath(std::u16string_view folder, std::u16string_view name);

// An entry as a list holds it, made a full path: addresses, "X:\..." and "\\server" stay;
// "\dir\f" takes the base's drive; anything else is joined to baseDir (an empty baseDir leaves
// it). "file://" addresses become the local path they name (see FileUrlToPath).
[[nodiscard]] std::u16string ResolveEntryPath(std::u16string_view entry,
                                              std::u16string_view baseDir);
// The same on an entry held already: a path that stays as it is is left in place (no copy).
void ResolveEntryPathInPlace(std::u16string &entry, std::u16string_view baseDir);

// "file:///C:/a%20b.mp3" -> "C:\a b.mp3", "file://server/share/x" -> "\\server\share\x",
// "file://localhost/..." as "file:///...". Percent escapes are UTF-8 bytes; a run that is not
// valid UTF-8 is taken in the ANSI code page. nullopt for anything that is not a file address,
// and for one whose escapes decode to control characters.
[[nodiscard]] std::optional<std::u16string> FileUrlToPath(std::u16string_view url);

// The form every writer stores for path against baseDir (the playlist's folder, or the default
// list's base): below baseDir (whole components) the rest after it; on the same drive the path
// without drive letter and colon; else, and for addresses and network paths, the path
// unchanged. The reduced form is kept only when it is not blank and resolving it against
// baseDir gives back path character for character (so another letter case, a doubled separator
// or a colon after the base keep the path whole); otherwise the absolute path is written.
[[nodiscard]] std::u16string ReduceEntryPath(std::u16string_view path, std::u16string_view baseDir);
// The same as a view into path (the reduced form is always the whole path or an end of it).
[[nodiscard]] std::u16string_view ReducedEntryPath(std::u16string_view path,
                                                   std::u16string_view baseDir);

// Case-insensitive comparison of two full paths (ASCII and Cyrillic letters fold; '/' and '\'
// are the same separator).
[[nodiscard]] bool SamePath(std::u16string_view a, std::u16string_view b);
// The key SamePath compares: folded letters, '\' separators, no trailing separator.
[[nodiscard]] std::u16string PathKey(std::u16string_view path);

} // namespace velmor

// A file rewritten whole without ever leaving a torn one: the new content goes to a file of a
// unique name beside the target, created exclusively, which then takes the target's place in one
// step and keeps the target's attributes. Shared by the player and the plug-ins that write tags.
#pragma once

#include "base/win32/Handles.h"

#include <windows.h>

#include <cstddef>
#include <string>

namespace velmor {

// Any thread; one object per rewrite. Never opens an existing file under the new name, so a
// file or a hard link that happens to bear a name of that form is never truncated or taken over.
class ReplacementFile {
public:
    // Creates the new file beside target: "<target>.<8 hex digits>.tmp", or "~vl<8 hex
    // digits>.tmp" in the target's folder when the long form would not fit a path.
    explicit ReplacementFile(std::wstring target);
    // Deletes the new file unless Commit put it in the target's place.
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile &) = delete;
    ReplacementFile &operator=(const ReplacementFile &) = delete;

    [[nodiscard]] bool Valid() const { return !path_.empty(); }
    // The new file's name, for writers that reach it by name (the profile functions). Valid()
    // only.
    [[nodiscard]] const std::wstring &Path() const { return path_; }
    // Appends to the new file through its handle; false on a short or failed write.
    [[nodiscard]] bool Write(const void *data, std::size_t bytes);
    // Closes the handle (flushed to the disk), so that others may write the file by name.
    [[nodiscard]] bool CloseHandle();
    // Flushes the new file and puts it in the target's place in one rename: the target's name
    // as it stands on the disk (letter case included) and its attributes stay; a missing target
    // is simply created. The target is unchanged on failure (also when the target is
    // read-only), and a process killed at any point leaves the old file or the new one.
    [[nodiscard]] bool Commit();

private:
    std::wstring target_;
    std::wstring path_;
    FileHandle handle_;
    bool committed_ = false;
};

} // namespace velmor

// A ProfileFile over an in-memory IniDocument and the FileSystem interface: the native stand-in
// for the Win32 profile functions, with the same value rules.
#pragma once

#include "platform/FileSystem.h"
#include "platform/IniDocument.h"
#include "platform/ProfileFile.h"

#include <optional>
#include <string>

namespace velmor {

// Every read loads the file afresh (a missing or unreadable file reads as empty; an empty value
// reads as missing for ReadInt, as the Win32 function does). A write
// outside a batch rewrites the file at once; inside a batch the writes collect in memory and
// CommitBatch stores them with FileSystem::WriteFileReplacing, so the file is the old or the new
// one. Batches nest; the outermost CommitBatch writes. A file that exists but cannot be read is
// never overwritten (the commit fails). The FileSystem must outlive this object.
// GetPrivateProfileInt's reading of a value: an empty value counts as missing (def); then an
// optional sign, an optional base prefix (0x, 0o, 0b) and digits of that base; anything else ends
// the number, and the value wraps modulo 2^32.
[[nodiscard]] int ProfileIntValue(std::string_view text, int def);

class IniProfileFile final : public ProfileFile {
public:
    IniProfileFile(FileSystem &fs, std::u16string path);

    std::optional<std::string> Read(std::string_view section, std::string_view key,
                                    std::size_t maxBytes) override;
    int ReadInt(std::string_view section, std::string_view key, int def) override;
    bool Write(std::string_view section, std::string_view key, const char *value) override;
    void BeginBatch() override;
    [[nodiscard]] bool CommitBatch() override;

private:
    IniDocument Load();

    FileSystem &fs_;
    std::u16string path_;
    int batchDepth_ = 0;
    std::optional<IniDocument> pending_;
    bool unreadable_ = false;
};

} // namespace velmor

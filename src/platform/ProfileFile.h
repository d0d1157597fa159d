// Access to one ini ("profile") file, with the semantics of the Win32 private-profile functions.
// Sections and keys compare without regard to case. Values are raw bytes (ANSI or UTF-8 text);
// callers decode them. Used from the UI thread only.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace velmor {

class ProfileFile {
public:
    virtual ~ProfileFile() = default;

    // The value of section/key, or nullopt when the key (or the file) is missing. Values longer
    // than maxBytes - 1 are cut, as GetPrivateProfileString cuts them to its buffer.
    virtual std::optional<std::string> Read(std::string_view section, std::string_view key,
                                            std::size_t maxBytes) = 0;

    // GetPrivateProfileInt rules: leading blanks skipped, optional sign, decimal digits (a "0x",
    // "0o" or "0b" prefix selects hex, octal or binary), anything else ends the number, and the
    // result wraps modulo 2^32; a missing key or empty value gives def, no digits give 0.
    virtual int ReadInt(std::string_view section, std::string_view key, int def) = 0;

    // Writes section/key = value; a null value deletes the key. Outside a batch the write lands
    // at once; inside a batch it lands at Commit.
    virtual bool Write(std::string_view section, std::string_view key, const char *value) = 0;

    // A batch of writes lands all at once or not at all: the file on disk is always either the
    // old or the new one, never a torn mixture, even if the process dies mid-batch.
    virtual void BeginBatch() = 0;
    [[nodiscard]] virtual bool CommitBatch() = 0;

    // A read pass: from BeginReadPass to the matching EndReadPass, reads may answer from one
    // reading of the file (with the same rules), taken at the first read and taken again after a
    // batch or a single write of this object lands. Passes nest. Writes others make meanwhile
    // are seen only after the pass. For many reads in a row (the bulk reader).
    virtual void BeginReadPass() {}
    virtual void EndReadPass() {}
};

// A read pass for the scope.
class ReadPass {
public:
    explicit ReadPass(ProfileFile &ini) : ini_(ini) { ini_.BeginReadPass(); }
    ~ReadPass() { ini_.EndReadPass(); }
    ReadPass(const ReadPass &) = delete;
    ReadPass &operator=(const ReadPass &) = delete;

private:
    ProfileFile &ini_;
};

} // namespace velmor

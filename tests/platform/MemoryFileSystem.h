// An in-memory FileSystem for unit tests: files are byte vectors keyed by path, and a test can
// make reads or writes fail to see how callers cope.
#pragma once

#include "platform/FileSystem.h"

#include <map>
#include <set>
#include <string>

namespace velmor::testing {

class MemoryFileSystem final : public FileSystem {
public:
    std::map<std::u16string, std::vector<std::uint8_t>> files;
    std::set<std::u16string> exclusiveDirs; // made by CreateDirectoryExclusive
    bool failReads = false;
    bool failWrites = false;
    int writes = 0;

    void Put(const std::u16string &path, std::string_view text) {
        files[path] = std::vector<std::uint8_t>(text.begin(), text.end());
    }
    std::string Text(const std::u16string &path) const {
        const auto it = files.find(path);
        return it == files.end() ? std::string()
                                 : std::string(it->second.begin(), it->second.end());
    }

    bool FileExists(std::u16string_view path) override {
        return files.count(std::u16string(path)) != 0;
    }
    bool DirectoryExists(std::u16string_view) override { return true; }
    bool CreateDirectory(std::u16string_view) override { return true; }
    bool CreateDirectories(std::u16string_view) override { return true; }
    bool DeleteFile(std::u16string_view path) override {
        return files.erase(std::u16string(path)) != 0;
    }
    bool RemoveTree(std::u16string_view) override { return true; }
    bool CopyFile(std::u16string_view from, std::u16string_view to, bool overwrite) override {
        const auto it = files.find(std::u16string(from));
        if (it == files.end() || (!overwrite && FileExists(to)))
            return false;
        files[std::u16string(to)] = it->second;
        return true;
    }
    std::optional<std::vector<std::uint8_t>> ReadFile(std::u16string_view path) override {
        const auto it = files.find(std::u16string(path));
        if (failReads || it == files.end())
            return std::nullopt;
        return it->second;
    }
    bool WriteFileReplacing(std::u16string_view path,
                            const std::vector<std::uint8_t> &bytes) override {
        if (failWrites)
            return false;
        ++writes;
        files[std::u16string(path)] = bytes;
        return true;
    }
    bool CreateDirectoryExclusive(std::u16string_view path) override {
        return exclusiveDirs.insert(std::u16string(path)).second;
    }
    // The files directly inside path and the first parts of deeper ones (as directories), in
    // name order.
    std::optional<std::vector<DirectoryEntry>> ListDirectory(std::u16string_view path) override {
        std::u16string prefix(path);
        if (!prefix.empty() && prefix.back() != u'\\')
            prefix += u'\\';
        std::vector<DirectoryEntry> entries;
        std::set<std::u16string> seen;
        for (const auto &[name, bytes] : files) {
            if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
                continue;
            const std::u16string rest = name.substr(prefix.size());
            const std::size_t cut = rest.find(u'\\');
            const std::u16string first = rest.substr(0, cut);
            if (seen.insert(first).second)
                entries.push_back({first, cut != std::u16string::npos});
        }
        return entries;
    }
};

} // namespace velmor::testing

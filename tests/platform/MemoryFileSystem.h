// An in-memory FileSystem for unit tests: files are byte vectors keyed by path, and a test can
// make reads or writes fail to see how callers cope. Calls are safe from several threads.
#pragma once

#include "base/CaseFold.h"
#include "platform/FileSystem.h"

#include <map>
#include <mutex>
#include <set>
#include <string>

namespace velmor::testing {

// Keeps whole files in a map and serves the FileSystem calls from it under one lock. Tests prepare
// state through the public fields and Put, run the code, then look at Text and the write counter.
// Folders are hardly modelled: most folder calls just succeed, and List derives folders from the
// file paths. Lookups of a single path need its exact spelling, whereas List matches the folder
// part without regard to case.
class MemoryFileSystem final : public FileSystem {
public:
    std::map<std::u16string, std::vector<std::uint8_t>> files;
    std::set<std::u16string> exclusiveDirs; // made by CreateDirectoryExclusive
    // Affects ReadFile alone: FileExists still answers true, so a test can tell an unreadable file
    // from a missing one.
    bool failReads = false;
    bool failWrites = false;
    // Counts successful WriteFileReplacing calls; Put, CopyFile and refused writes leave it as it
    // was.
    int writes = 0;
    // Short forms the platform would give, and the current directory.
    std::map<std::u16string, std::u16string> shortPaths;
    // Ends in a backslash, because FullPath simply puts the relative path after it.
    std::u16string currentDir = u"C:\\";
    // The methods may be called from two threads at once (the player writes its two list files
    // side by side); tests touch the fields above only while no call runs.
    mutable std::recursive_mutex lock_;

    // Test setup, so it takes no lock, ignores failWrites and replaces what was there.
    void Put(const std::u16string &path, std::string_view text) {
        files[path] = std::vector<std::uint8_t>(text.begin(), text.end());
    }
    std::string Text(const std::u16string &path) const {
        const auto it = files.find(path);
        return it == files.end() ? std::string()
                                 : std::string(it->second.begin(), it->second.end());
    }

    bool FileExists(std::u16string_view path) override {
        const std::lock_guard<std::recursive_mutex> hold(lock_);
        return files.count(std::u16string(path)) != 0;
    }
    bool DirectoryExists(std::u16string_view) override { return true; }
    bool CreateDirectory(std::u16string_view) override { return true; }
    bool CreateDirectories(std::u16string_view) override { return true; }
    bool DeleteFile(std::u16string_view path) override {
        const std::lock_guard<std::recursive_mutex> hold(lock_);
        return files.erase(std::u16string(path)) != 0;
    }
    // Reports success but leaves the files under the path in the map.
    bool RemoveTree(std::u16string_view) override { return true; }
    bool CopyFile(std::u16string_view from, std::u16string_view to, bool overwrite) override {
        const std::lock_guard<std::recursive_mutex> hold(lock_);
        const auto it = files.find(std::u16string(from));
        // FileExists takes the lock again while this call holds it, which is why the mutex is
        // recursive; a plain one would deadlock here.
        if (it == files.end() || (!overwrite && FileExists(to)))
            return false;
        // Adding the target may insert a new map node, but that leaves the iterator to the source
        // valid.
        files[std::u16string(to)] = it->second;
        return true;
    }
    std::optional<std::vector<std::uint8_t>> ReadFile(std::u16string_view path) override {
        const std::lock_guard<std::recursive_mutex> hold(lock_);
        const auto it = files.find(std::u16string(path));
        if (failReads || it == files.end())
            return std::nullopt;
        return it->second;
    }
    bool WriteFileReplacing(std::u16string_view path,
                            const std::vector<std::uint8_t> &bytes) override {
        const std::lock_guard<std::recursive_mutex> hold(lock_);
        // Refused before anything changes, so the old content survives a failed write.
        if (failWrites)
            return false;
        ++writes;
        files[std::u16string(path)] = bytes;
        return true;
    }
    bool CreateDirectoryExclusive(std::u16string_view path) override {
        const std::lock_guard<std::recursive_mutex> hold(lock_);
        // True only for the first caller with this path; a second one learns that the folder is
        // taken.
        return exclusiveDirs.insert(std::u16string(path)).second;
    }
    // The files directly in dir, and the folders their paths imply, sorted by path.
    std::vector<DirectoryEntry> List(std::u16string_view dir,
                                     std::u16string_view pattern) override {
        const std::lock_guard<std::recursive_mutex> hold(lock_);
        std::u16string prefix(dir);
        // The closing backslash keeps "C:\Music" from matching files in "C:\Music2".
        if (!prefix.empty() && prefix.back() != u'\\')
            prefix += u'\\';
        std::vector<DirectoryEntry> entries;
        std::set<std::u16string> folders;
        for (const auto &[path, bytes] : files) {
            if (!StartsWithNoCase(path, prefix))
                continue;
            const std::u16string rest = path.substr(prefix.size());
            const std::size_t slash = rest.find(u'\\');
            // The first component below dir. For "sub\a.mp3" it is "sub", a folder; without a
            // backslash the search gives npos and substr takes the whole rest, a file. The pattern
            // is applied to both kinds, and the set lets a folder with many files appear once.
            const std::u16string name = rest.substr(0, slash);
            if (!MatchesWildcard(name, pattern))
                continue;
            if (slash == std::u16string::npos)
                entries.push_back({name, false, false});
            else if (folders.insert(name).second)
                entries.push_back({name, true, false});
        }
        return entries;
    }
    std::optional<std::u16string> ShortPath(std::u16string_view path) override {
        const std::lock_guard<std::recursive_mutex> hold(lock_);
        const auto it = shortPaths.find(std::u16string(path));
        if (it == shortPaths.end())
            return std::nullopt;
        return it->second;
    }
    std::optional<std::u16string> FullPath(std::u16string_view path) override {
        const std::lock_guard<std::recursive_mutex> hold(lock_);
        // A leading backslash or a colon in second place counts as absolute and is returned as is.
        // Anything else is joined to the current directory, so "a.mp3" becomes "C:\a.mp3" at the
        // start; dots are not resolved.
        if ((!path.empty() && path[0] == u'\\') || (path.size() >= 2 && path[1] == u':'))
            return std::u16string(path);
        return currentDir + std::u16string(path);
    }
    bool SetWorkingDirectory(std::u16string_view dir) override {
        const std::lock_guard<std::recursive_mutex> hold(lock_);
        currentDir = std::u16string(dir);
        if (currentDir.empty() || currentDir.back() != u'\\')
            currentDir += u'\\';
        return true;
    }
};

} // namespace velmor::testing

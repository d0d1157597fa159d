// playlist_tool: our playlist writers, readers and exports from the command line, so the peer
// checks (peers_test.py) can hand real players the lists we write and compare what we read.
//   playlist_tool write LIST [--absolute]  entries on stdin: "path<TAB>title<TAB>seconds"
//                                          (no title and no seconds: the title was never read)
//   playlist_tool read LIST                 items on stdout: "path<TAB>title<TAB>ms"
//   playlist_tool html PAGE                 entries on stdin: "title<TAB>seconds"
//   playlist_tool bookmarks-xml XML         bookmarks on stdin: "path<TAB>title" (UTF-8; stored
//                                          in the ANSI code page as the bookmark file holds them)
// Text on stdin and stdout is UTF-8; paths are host paths.
#include "base/Text.h"
#include "platform/CodePage.h"
#include "platform/native/FileSystemNative.h"
#include "playlist/Bookmarks.h"
#include "playlist/HtmlView.h"
#include "playlist/PlaylistManagerService.h"
#include "playlist/PlaylistWriters.h"
#include "playlist/native/PlaylistFileAccessNative.h"
#include "velmor/PlaylistManagerApi.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

using namespace velmor;

namespace {

std::vector<std::vector<std::string>> ReadRows() {
    std::vector<std::vector<std::string>> rows;
    std::string line;
    while (std::getline(std::cin, line)) {
        std::vector<std::string> fields;
        std::size_t at = 0;
        for (;;) {
            const std::size_t tab = line.find('\t', at);
            fields.push_back(line.substr(at, tab - at));
            if (tab == std::string::npos)
                break;
            at = tab + 1;
        }
        rows.push_back(std::move(fields));
    }
    return rows;
}

// Fields from `from` on, joined by tabs again.
std::string Joined(const std::vector<std::string> &row, std::size_t from) {
    std::string text;
    for (std::size_t i = from; i < row.size(); ++i)
        text += (i > from ? "\t" : "") + row[i];
    return text;
}

bool WriteBytes(const std::string &path, const std::string &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

int Write(const std::string &list, bool absolute) {
    std::vector<WritableEntry> entries;
    for (const auto &row : ReadRows()) {
        WritableEntry entry;
        entry.path = Utf8ToUtf16(row[0]);
        if (row.size() >= 3 && !(row[1].empty() && row[2].empty())) {
            entry.infoKnown = true;
            entry.title = Utf8ToUtf16(row[1]);
            entry.lengthSeconds = row[2].empty() ? -1 : std::stoi(row[2]);
        }
        entries.push_back(std::move(entry));
    }
    const std::unique_ptr<FileSystem> fs = MakeFileSystemNative();
    return SavePlaylistFile(*fs, Utf8ToUtf16(list), entries, !absolute) ? 0 : 1;
}

class PrintingLoader final : public Dispatchable {
public:
    int32_t VELMOR_THISCALL dispatch(int32_t code, void *result, void **args,
                                     int32_t count) override {
        if (code == VELMOR_PLL_BASE_PATH) {
            DispatchResult(result, static_cast<const char16_t *>(nullptr));
            return 1;
        }
        const char16_t *path = nullptr;
        const char16_t *title = nullptr;
        int32_t length = -1;
        if (code != VELMOR_PLL_ITEM || !DispatchArg(args, count, 0, path))
            return 0;
        (void)DispatchArg(args, count, 1, title);
        (void)DispatchArg(args, count, 2, length);
        std::string path8 = Utf16ToUtf8(path);
        for (char &c : path8) {
            if (c == '\\')
                c = '/';
        }
        std::cout << path8 << '\t' << (title ? Utf16ToUtf8(title) : std::string()) << '\t'
                  << length << '\n';
        return 1;
    }
};

int Read(const std::string &list) {
    const std::unique_ptr<PlaylistFileAccess> files = MakePlaylistFileAccessNative();
    PlaylistManagerService service(*files);
    PrintingLoader loader;
    const std::u16string path = Utf8ToUtf16(list);
    return service.ReadFile(path, u"", &loader) ? 0 : 1;
}

int Html(const std::string &page) {
    std::vector<HtmlEntry> entries;
    // The seconds are the last field; a title may hold tabs of its own.
    for (auto row : ReadRows()) {
        const std::string seconds = row.size() > 1 ? row.back() : "-1";
        if (row.size() > 1)
            row.pop_back();
        entries.push_back({Utf8ToUtf16(Joined(row, 0)), std::stoi(seconds)});
    }
    return WriteBytes(page, FormatHtmlView(entries, Utf8ToUtf16(page))) ? 0 : 1;
}

int BookmarksXml(const std::string &xml) {
    std::string file;
    for (const auto &row : ReadRows())
        file += FormatBookmark(WideToAnsi(Utf8ToUtf16(row[0])), WideToAnsi(Utf8ToUtf16(Joined(row, 1))));
    const std::vector<Bookmark> bookmarks =
        ParseBookmarks(std::vector<std::uint8_t>(file.begin(), file.end()));
    return WriteBytes(xml, FormatBookmarksXml(bookmarks, 1251)) ? 0 : 1;
}

} // namespace

int main(int argc, char **argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() >= 2 && args[0] == "write")
        return Write(args[1], args.size() > 2 && args[2] == "--absolute");
    if (args.size() == 2 && args[0] == "read")
        return Read(args[1]);
    if (args.size() == 2 && args[0] == "html")
        return Html(args[1]);
    if (args.size() == 2 && args[0] == "bookmarks-xml")
        return BookmarksXml(args[1]);
    std::fprintf(stderr, "usage: playlist_tool write LIST [--absolute] | read LIST | html PAGE | "
                         "bookmarks-xml XML\n");
    return 2;
}

// The playlist-manager service through its dispatch codes: type questions, filter texts, file
// reads with and without a base folder, dialog selections and folder walks (order, filter
// questions, links that lead back to a parent).
#include "playlist/PlaylistManagerService.h"

#include "PlaylistFilesTestSupport.h"

#include <gtest/gtest.h>

namespace velmor {
namespace {

using testing::MemoryPlaylistFiles;
using testing::RecordingLoader;

// Sends the service its requests by dispatch code over an in-memory file set, so each test fixes
// contents, folders and links itself. Texts come back as pointers or in a caller's buffer, while
// playlist items are delivered to a RecordingLoader during the call. A folder walk also puts
// questions to a RecordingFilter, whose answers steer it and whose record shows the order of the
// walk. The numeric answer differs by request: reading a file gives 1 or 0, a selection or a walk
// gives a count.
int32_t Ask(Dispatchable &service, int32_t code, const char16_t *text) {
    // -7 is neither of the answers the tests expect, so it cannot be mistaken for a real 0 or 1.
    return DispatchValue(&service, code, int32_t{-7}, text);
}

TEST(PlaylistManagerService, AnswersTypesAndFilterTexts) {
    MemoryPlaylistFiles files;
    PlaylistManagerService service(files);
    for (const char16_t *type : {u".m3u", u".M3U8", u".pls"})
        EXPECT_EQ(Ask(service, VELMOR_PLM_TAKES_TYPE, type), 1);
    // The dot is part of a type, so "m3u" alone is refused, while letter case is ignored, as
    // ".M3U8" above shows.
    for (const char16_t *type : {u".mp3", u"", u"m3u", u".asx"})
        EXPECT_EQ(Ask(service, VELMOR_PLM_TAKES_TYPE, type), 0);

    std::vector<std::u16string> extensions;
    // Only the null answer ends this loop, so the service has to return null for the first index
    // past its last extension.
    for (int32_t i = 0;; ++i) {
        const char16_t *e = DispatchValue<const char16_t *>(&service, VELMOR_PLM_EXTENSION, nullptr, i);
        if (e == nullptr)
            break;
        extensions.emplace_back(e);
    }
    EXPECT_EQ(extensions, (std::vector<std::u16string>{u"m3u", u"m3u8", u"pls"}));
    EXPECT_EQ(DispatchValue<const char16_t *>(&service, VELMOR_PLM_EXTENSION, nullptr, int32_t{-1}),
              nullptr);

    // Eight places hold seven characters and the terminator, so the text is cut in the middle of
    // its second pattern; the answer leaves the terminator out.
    char16_t patterns[8];
    char16_t *buffer = patterns;
    EXPECT_EQ(DispatchValue(&service, VELMOR_PLM_PATTERNS, int32_t{-1}, buffer, int32_t{8}), 7);
    EXPECT_EQ(std::u16string(patterns), u"*.m3u;*");

    // Filter pairs, each text terminated, the list ended by an empty text; a small buffer keeps
    // only whole pairs.
    std::vector<char16_t> filter(2048, u'#');
    // The '#' filling makes places that were not written recognizable.
    buffer = filter.data();
    const int32_t written = DispatchValue(&service, VELMOR_PLM_DIALOG_FILTER, int32_t{-1}, buffer,
                                          int32_t{2048});
    std::vector<std::u16string> texts;
    // Each step skips a text and its terminator, and the empty text at the end stops it. Two texts
    // make one filter, so eight texts are four filters; index 1 holds the first one's patterns and
    // index 7 the last one's.
    for (const char16_t *p = filter.data(); *p != u'\0'; p += texts.back().size() + 1)
        texts.emplace_back(p);
    ASSERT_EQ(texts.size(), 8u);
    EXPECT_EQ(texts[1], u"*.m3u;*.m3u8;*.pls");
    EXPECT_EQ(texts[7], u"*.pls");
    // The count includes the terminator of each text but not the closing zero, so it is the index
    // of that zero.
    EXPECT_EQ(filter[static_cast<std::size_t>(written)], u'\0');
    std::vector<char16_t> small(40, u'#');
    buffer = small.data();
    // The first pair takes 14 + 1 characters for the name and 18 + 1 for the patterns, 34 in all.
    // With the closing zero 35 of the 40 places are used, and the five left cannot hold another
    // pair.
    const int32_t smallWritten =
        DispatchValue(&service, VELMOR_PLM_DIALOG_FILTER, int32_t{-1}, buffer, int32_t{40});
    EXPECT_EQ(smallWritten, 34); // "Все плей-листы" + the patterns, terminated
    EXPECT_EQ(small[34], u'\0');
    EXPECT_EQ(small[35], u'#');
    // Too few arguments: not handled, nothing written.
    EXPECT_FALSE(DispatchSend(&service, VELMOR_PLM_READ_FILE, buffer));
}

TEST(PlaylistManagerService, ReadsFilesAgainstTheRightBase) {
    MemoryPlaylistFiles files;
    files.AddFile(u"C:\\Lists\\a.m3u", "#EXTM3U\r\n#EXTINF:61,One\r\none.mp3\r\nsub\\two.mp3\r\n");
    files.AddFile(u"C:\\Lists\\b.pls", "[playlist]\r\nFile1=x.mp3\r\nRepeat1=2\r\n");
    files.AddFile(u"C:\\Lists\\pls-in-disguise.m3u", "[playlist]\r\nFile1=y.mp3\r\n");
    files.AddFile(u"C:\\Lists\\ref", "[Reference]\r\nRef1=http://host/live\r\n");
    PlaylistManagerService service(files);
    Dispatchable *self = &service;

    RecordingLoader own; // no base: the list's own folder
    Dispatchable *loader = &own;
    const char16_t *hint = u"";
    // The answer 1 says that the list was read; it does not count the two items.
    EXPECT_EQ(DispatchValue(self, VELMOR_PLM_READ_FILE, int32_t{-1}, u"C:\\Lists\\a.m3u", hint, loader), 1);
    ASSERT_EQ(own.items.size(), 2u);
    EXPECT_EQ(own.items[0].path, u"C:\\Lists\\one.mp3");
    EXPECT_EQ(own.items[0].title, u"One");
    EXPECT_EQ(own.items[0].lengthMs, 61000);
    EXPECT_EQ(own.items[1].path, u"C:\\Lists\\sub\\two.mp3");
    // The #EXTINF line belongs to the next entry only, so the second has no title at all, not an
    // empty one.
    EXPECT_FALSE(own.items[1].title);
    // The loader is asked for its base once for the list, not once for each entry.
    EXPECT_EQ(own.baseAsked, 1);

    RecordingLoader based;
    // A base from the loader takes the place of the list's own folder, so one.mp3 is now looked
    // for under D:\Base.
    based.base = u"D:\\Base";
    loader = &based;
    EXPECT_EQ(DispatchValue(self, VELMOR_PLM_READ_FILE, int32_t{-1}, u"C:\\Lists\\a.m3u", hint, loader), 1);
    ASSERT_EQ(based.items.size(), 2u);
    EXPECT_EQ(based.items[0].path, u"D:\\Base\\one.mp3");

    RecordingLoader pls;
    loader = &pls;
    const char16_t *plsHint = u".pls";
    EXPECT_EQ(DispatchValue(self, VELMOR_PLM_READ_FILE, int32_t{-1}, u"C:\\Lists\\b.pls", plsHint, loader), 1);
    ASSERT_EQ(pls.items.size(), 1u);
    // The number in Repeat1 ties the value to File1 and is dropped from the key.
    EXPECT_EQ(pls.items[0].info.at(u"Repeat"), u"2");
    EXPECT_EQ(pls.items[0].info.at(u"repeat"), u"2"); // keys ignore case

    RecordingLoader sniffed;
    loader = &sniffed;
    // The content outweighs the name: read as M3U, the file would not give the single entry y.mp3.
    // The next file has no extension and no hint, so only its first bytes tell its type.
    EXPECT_EQ(DispatchValue(self, VELMOR_PLM_READ_FILE, int32_t{-1}, u"C:\\Lists\\pls-in-disguise.m3u", hint, loader), 1);
    EXPECT_EQ(DispatchValue(self, VELMOR_PLM_READ_FILE, int32_t{-1}, u"C:\\Lists\\ref", hint, loader), 1);
    ASSERT_EQ(sniffed.items.size(), 2u);
    EXPECT_EQ(sniffed.items[0].path, u"C:\\Lists\\y.mp3");
    EXPECT_EQ(sniffed.items[1].path, u"http://host/live?.wma");

    // A missing file or an unread type answers 0 and delivers nothing.
    RecordingLoader none;
    loader = &none;
    EXPECT_EQ(DispatchValue(self, VELMOR_PLM_READ_FILE, int32_t{-1}, u"C:\\Lists\\gone.m3u", hint, loader), 0);
    // This file exists, so the 0 below comes from its type and not from a failed read.
    files.AddFile(u"C:\\Lists\\song.mp3", "ID3");
    EXPECT_EQ(DispatchValue(self, VELMOR_PLM_READ_FILE, int32_t{-1}, u"C:\\Lists\\song.mp3", hint, loader), 0);
    EXPECT_TRUE(none.items.empty());
}

TEST(PlaylistManagerService, ReadsDialogSelections) {
    MemoryPlaylistFiles files;
    files.AddFile(u"C:\\Music\\list.m3u", "x.mp3\r\ny.mp3\r\n");
    PlaylistManagerService service(files);
    RecordingLoader recorded;
    Dispatchable *loader = &recorded;
    // The folder comes first, then the chosen names, each ended by a zero. The literal's own
    // terminator adds the empty text that closes the list.
    const char16_t selection[] = u"C:\\Music\0a.mp3\0list.m3u\0b.mp3\0";
    const char16_t *text = selection;
    // Three names were chosen, but four items arrive: list.m3u is replaced in its place by its two
    // entries, and b.mp3 follows them.
    EXPECT_EQ(DispatchValue(&service, VELMOR_PLM_READ_SELECTION, int32_t{-1}, text, loader), 3);
    std::vector<std::u16string> paths;
    for (const auto &item : recorded.items)
        paths.push_back(item.path);
    EXPECT_EQ(paths, (std::vector<std::u16string>{u"C:\\Music\\a.mp3", u"C:\\Music\\x.mp3",
                                                  u"C:\\Music\\y.mp3", u"C:\\Music\\b.mp3"}));
    RecordingLoader single;
    loader = &single;
    // With a single file there is no separate folder text; the first text is already the full
    // path.
    const char16_t one[] = u"C:\\Music\\a.mp3\0";
    text = one;
    EXPECT_EQ(DispatchValue(&service, VELMOR_PLM_READ_SELECTION, int32_t{-1}, text, loader), 1);
    ASSERT_EQ(single.items.size(), 1u);
    EXPECT_EQ(single.items[0].path, u"C:\\Music\\a.mp3");
}

// A filter that answers from sets and records every question.
class RecordingFilter final : public Dispatchable {
public:
    // Holds the questions in the order asked, refused ones included, with "dir " or "file " in
    // front of the path.
    std::vector<std::u16string> questions;
    std::u16string refuseFolder;
    // Returns whether the question was handled; the yes or no goes through result. A refusal
    // therefore still returns 1, and 0 is left for a missing path argument.
    int32_t VELMOR_THISCALL dispatch(int32_t code, void *result, void **args,
                                     int32_t count) override {
        const char16_t *path = nullptr;
        if (!DispatchArg(args, count, 0, path))
            return 0;
        const std::u16string text(path);
        questions.push_back((code == VELMOR_DFC_DESCEND ? u"dir " : u"file ") + text);
        int32_t answer = 1;
        if (code == VELMOR_DFC_DESCEND && SamePath(text, refuseFolder))
            answer = 0;
        if (code == VELMOR_DFC_TAKE_FILE && EndsWithNoCaseAscii(text, u".txt"))
            answer = 0;
        DispatchResult(result, answer);
        return 1;
    }

private:
    static bool EndsWithNoCaseAscii(std::u16string_view text, std::u16string_view end) {
        // The size is checked first because the unsigned difference would wrap for a shorter text
        // and make substr throw. Letter case counts here.
        return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
    }
};

TEST(PlaylistManagerService, WalksFoldersOnceInNameOrder) {
    MemoryPlaylistFiles files;
    // Added out of name order, so the order of adding would not pass.
    files.AddFile(u"C:\\M\\b.mp3", "");
    files.AddFile(u"C:\\M\\A.mp3", "");
    files.AddFile(u"C:\\M\\notes.txt", "");
    files.AddFile(u"C:\\M\\z\\inner.mp3", "");
    files.AddFile(u"C:\\M\\c\\deep\\d.mp3", "");
    files.AddFile(u"C:\\M\\skip\\s.mp3", "");
    // A link back to the tree's top and one to a sibling: each folder is walked once.
    files.AddLink(u"C:\\M\\c\\up", u"C:\\M");
    files.AddLink(u"C:\\M\\c\\deep\\loop", u"C:\\M\\c");
    // zz sorts after z, so z is walked under its own name and inner.mp3 is delivered with that
    // path.
    files.AddLink(u"C:\\M\\zz", u"C:\\M\\z");
    PlaylistManagerService service(files);
    RecordingLoader recorded;
    RecordingFilter filter;
    filter.refuseFolder = u"C:\\M\\skip";
    Dispatchable *loader = &recorded;
    Dispatchable *filterObject = &filter;
    const char16_t *folder = u"C:\\M";
    // Of six files four are delivered: the filter refuses notes.txt by its ending, and s.mp3 is
    // never reached because its folder is refused.
    EXPECT_EQ(DispatchValue(&service, VELMOR_PLM_SCAN_FOLDER, int32_t{-1}, folder, loader, filterObject), 4);
    std::vector<std::u16string> paths;
    for (const auto &item : recorded.items) {
        paths.push_back(item.path);
        EXPECT_FALSE(item.title);
        // A walk knows only paths: the title stays unset and -1 stands for an unknown length.
        EXPECT_EQ(item.lengthMs, -1);
    }
    // zz leads to z, which was walked already.
    EXPECT_EQ(paths, (std::vector<std::u16string>{u"C:\\M\\A.mp3", u"C:\\M\\b.mp3",
                                                  u"C:\\M\\c\\deep\\d.mp3",
                                                  u"C:\\M\\z\\inner.mp3"}));
    // Files of a folder are asked about before its subfolders, each subfolder right before it
    // is walked.
    const std::vector<std::u16string> expectedQuestions = {
        u"file C:\\M\\A.mp3",       u"file C:\\M\\b.mp3",          u"file C:\\M\\notes.txt",
        u"dir C:\\M\\c",            u"dir C:\\M\\c\\deep",         u"file C:\\M\\c\\deep\\d.mp3",
        u"dir C:\\M\\c\\deep\\loop", u"dir C:\\M\\c\\up",          u"dir C:\\M\\skip",
        u"dir C:\\M\\z",            u"file C:\\M\\z\\inner.mp3",   u"dir C:\\M\\zz"};
    // Links are asked about like folders, but loop, up and zz are followed by no file questions,
    // since their targets were already entered. The same holds for the refused skip.
    EXPECT_EQ(filter.questions, expectedQuestions);
}

} // namespace
} // namespace velmor

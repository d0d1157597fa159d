// IniDocument's private-profile lookup and rewrite rules, and IniProfileFile over it.
#include "platform/IniDocument.h"
#include "platform/IniProfileFile.h"

#include "MemoryFileSystem.h"
#include "ProfileIntCases.h"
#include "ProfileLookupCases.h"

#include <gtest/gtest.h>

namespace velmor {
namespace {

// Runs the shared lookup table through Parse and Get. A case without an expected value must give
// no value at all, which is not the same as an empty one.
TEST(IniDocument, LooksUpLikeTheProfileFunctions) {
    for (const testing::ProfileLookupCase &c : testing::kProfileLookupCases) {
        const IniDocument doc = IniDocument::Parse(c.file);
        const auto value = doc.Get(c.section, c.key);
        if (c.expected) {
            ASSERT_TRUE(value.has_value()) << c.what;
            EXPECT_EQ(*value, *c.expected) << c.what;
        } else {
            EXPECT_FALSE(value.has_value()) << c.what;
        }
    }
}

// Entries the tests change sit among lines they must not touch: comments, blank lines, a section
// on each side, and a key with blanks around its equals sign.
constexpr std::string_view kFile = "; written by hand\r\n"
                                   "[Other]\r\n"
                                   "keep=me\r\n"
                                   "\r\n"
                                   "[Velmor]\r\n"
                                   "Volume = 10\r\n"
                                   "; a note\r\n"
                                   "pan=3\r\n"
                                   "\r\n"
                                   "[Plugin]\r\n"
                                   "x=1\r\n";

// Names match whatever their case, and the file's own spelling survives. Only the changed line is
// written anew, so "Volume = 10" loses its blanks and becomes "Volume=44". The new key goes before
// the blank line that closes its section, and the new section gets a blank line in front.
TEST(IniDocument, RewriteKeepsEveryLineItDidNotChange) {
    IniDocument doc = IniDocument::Parse(kFile);
    doc.Set("velmor", "VOLUME", "44"); // existing key: same place, the file's spelling
    doc.Set("VELMOR", "snap", "1");    // new key: after the section's last entry
    doc.Set("New", "a", "b");          // new section: at the end
    EXPECT_EQ(doc.Serialize(), "; written by hand\r\n"
                               "[Other]\r\n"
                               "keep=me\r\n"
                               "\r\n"
                               "[Velmor]\r\n"
                               "Volume=44\r\n"
                               "; a note\r\n"
                               "pan=3\r\n"
                               "snap=1\r\n"
                               "\r\n"
                               "[Plugin]\r\n"
                               "x=1\r\n"
                               "\r\n"
                               "[New]\r\n"
                               "a=b\r\n");
    EXPECT_EQ(doc.Sections(), (std::vector<std::string>{"Other", "Velmor", "Plugin", "New"}));
    // "; a note" is not listed because it has no equals sign; a semicolon alone does not keep a
    // line from being an entry.
    EXPECT_EQ(doc.Keys("velmor"), (std::vector<std::string>{"Volume", "pan", "snap"}));
}

TEST(IniDocument, ParseSerializeIsLosslessForCrLfFiles) {
    EXPECT_EQ(IniDocument::Parse(kFile).Serialize(), kFile);
    // The mark has to be kept for writing back, yet must not hide the first section header.
    const std::string bom = "\xEF\xBB\xBF[s]\r\nk=v\r\n";
    EXPECT_EQ(IniDocument::Parse(bom).Serialize(), bom);
    // LF files come back with CR LF.
    EXPECT_EQ(IniDocument::Parse("[s]\nk=v").Serialize(), "[s]\r\nk=v\r\n");
}

TEST(IniDocument, RemovesKeysAndSections) {
    IniDocument doc = IniDocument::Parse(kFile);
    // The result tells whether something was removed, so the second try and the unknown section
    // give false. The neighbouring key and the later section must stay readable.
    EXPECT_TRUE(doc.Remove("VELMOR", "pan"));
    EXPECT_FALSE(doc.Remove("Velmor", "pan"));
    EXPECT_FALSE(doc.Remove("Nowhere", "pan"));
    EXPECT_FALSE(doc.Get("Velmor", "pan"));
    EXPECT_EQ(doc.Get("Velmor", "volume"), "10");
    EXPECT_TRUE(doc.RemoveSection("other"));
    EXPECT_EQ(doc.Sections(), (std::vector<std::string>{"Velmor", "Plugin"}));
    EXPECT_EQ(doc.Get("Plugin", "x"), "1");
}

// Written as they stand, these breaks would turn one value into a second section and an extra key
// on the next load. The check therefore goes through Serialize and Parse again; it fixes the
// number of keys, not what the breaks turn into.
TEST(IniDocument, LineBreaksInAValueCannotAddEntries) {
    IniDocument doc;
    doc.Set("Velmor", "skin", "a\r\n[Evil]\r\nno_registry=1");
    doc.Set("Velmor", "k\nx", "v");
    const IniDocument again = IniDocument::Parse(doc.Serialize());
    EXPECT_EQ(again.Sections(), std::vector<std::string>{"Velmor"});
    EXPECT_FALSE(again.Get("Velmor", "no_registry"));
    EXPECT_EQ(again.Keys("Velmor").size(), 2u);
}

// ---- IniProfileFile ----

const std::u16string kPath = u"C:\\Velmor\\Velmor.ini";

// Each round replaces the file under the same object, so ReadInt has to see the new text and not
// an earlier one. The default of 99 comes back for an empty value, while text that is no number
// gives 0.
TEST(IniProfileFile, ReadIntFollowsGetPrivateProfileInt) {
    testing::MemoryFileSystem fs;
    IniProfileFile ini(fs, kPath);
    for (const testing::ProfileIntCase &c : testing::kProfileIntCases) {
        fs.Put(kPath, "[Velmor]\r\nk=" + std::string(c.value) + "\r\n");
        EXPECT_EQ(ini.ReadInt("velmor", "K", 99), c.expected) << c.value;
    }
    EXPECT_EQ(ini.ReadInt("Velmor", "missing", -3), -3);
    // With no file at all the caller's default is returned, just as for a missing key.
    fs.files.clear();
    EXPECT_EQ(ini.ReadInt("Velmor", "k", 5), 5);
}

TEST(IniProfileFile, ReadCutsToTheBuffer) {
    testing::MemoryFileSystem fs;
    fs.Put(kPath, "[Velmor]\r\nk=abcdef\r\ne=\r\n");
    IniProfileFile ini(fs, kPath);
    // The size counts a terminating zero as the profile functions do, so 4 leaves room for three
    // characters.
    EXPECT_EQ(ini.Read("Velmor", "k", 4), "abc");
    EXPECT_EQ(ini.Read("Velmor", "k", 100), "abcdef");
    // An entry with an empty value reads as an empty string; only a missing key gives no value.
    EXPECT_EQ(ini.Read("Velmor", "e", 100), "");
    EXPECT_EQ(ini.Read("Velmor", "nope", 100), std::nullopt);
}

// Batches nest: the inner commit succeeds without touching the disk, and the outer one writes both
// changes in a single replacement. The write counter shows this, since the text alone could not
// tell one write from two.
TEST(IniProfileFile, BatchLandsOnlyAtCommit) {
    testing::MemoryFileSystem fs;
    fs.Put(kPath, "[Plugin]\r\nx=1\r\n[Velmor]\r\nold=1\r\n");
    IniProfileFile ini(fs, kPath);

    ini.BeginBatch();
    EXPECT_TRUE(ini.Write("Velmor", "a", "1"));
    ini.BeginBatch(); // nested: only the outer commit writes
    // A null value removes the key. "a" was added after "old" before this, so it is the only entry
    // left in the section.
    EXPECT_TRUE(ini.Write("Velmor", "old", nullptr));
    EXPECT_TRUE(ini.CommitBatch());
    EXPECT_EQ(fs.writes, 0);
    EXPECT_EQ(fs.Text(kPath), "[Plugin]\r\nx=1\r\n[Velmor]\r\nold=1\r\n");
    EXPECT_TRUE(ini.CommitBatch());
    EXPECT_EQ(fs.writes, 1);
    EXPECT_EQ(fs.Text(kPath), "[Plugin]\r\nx=1\r\n[Velmor]\r\na=1\r\n");

    // Outside a batch every write lands at once.
    EXPECT_TRUE(ini.Write("Velmor", "b", "2"));
    EXPECT_EQ(fs.writes, 2);
    EXPECT_EQ(ini.Read("Velmor", "b", 10), "2");
    EXPECT_FALSE(ini.CommitBatch()) << "commit without a batch";
}

TEST(IniProfileFile, NeverReplacesAFileItCouldNotRead) {
    testing::MemoryFileSystem fs;
    fs.Put(kPath, "[Plugin]\r\nx=1\r\n");
    IniProfileFile ini(fs, kPath);
    // The fake still reports the file as existing while its read fails. Taking that for a missing
    // file would replace the whole text and lose the [Plugin] section.
    fs.failReads = true;
    EXPECT_FALSE(ini.Write("Velmor", "a", "1"));
    EXPECT_EQ(fs.Text(kPath), "[Plugin]\r\nx=1\r\n");

    fs.failReads = false;
    fs.failWrites = true;
    EXPECT_FALSE(ini.Write("Velmor", "a", "1"));
    fs.failWrites = false;
    // A missing file is created by the first write.
    fs.files.clear();
    // The result holds only the new entry: neither the earlier [Plugin] text nor anything from the
    // failed writes may come back once the file is gone.
    EXPECT_TRUE(ini.Write("Velmor", "a", "1"));
    EXPECT_EQ(fs.Text(kPath), "[Velmor]\r\na=1\r\n");
}

} // namespace
} // namespace velmor

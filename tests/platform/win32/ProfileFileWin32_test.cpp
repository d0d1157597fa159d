// The Win32 profile file: value rules of the system functions, batches that replace the file
// at once, and a save killed half-way that leaves the old file.
#include "platform/win32/ProfileFileWin32.h"

#include "../ProfileIntCases.h"
#include "../ProfileLookupCases.h"
#include "config/ConfigStore.h"
#include "platform/IniDocument.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <span>
#include <sstream>
#include <string>
#include <vector>

namespace velmor {
namespace {

// Checks the Win32 profile file object against real ini files, with the system's own profile
// functions as the measure. ReadBytes and WriteBytes go round the object, so a test can lay down
// exact bytes and compare exact bytes afterwards. The fixture gives a test its own path, and a
// save takes the route BeginBatch, Write, CommitBatch, or a lone Write that lands at once. One
// test starts this same program as a child process and kills it in the middle of a save; the last
// two compare read passes and batches with the plain system calls.
std::string ReadBytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Binary mode matters on Windows: in text mode "\r\n" would be stored as "\r\r\n" and the byte
// comparisons would fail.
void WriteBytes(const std::string &path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), bytes.size());
}

bool Exists(const std::string &path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The files "<path>.*.tmp": a save's new file while it is being written.
std::vector<std::string> TemporariesBeside(const std::string &path) {
    std::vector<std::string> found;
    // The search returns bare file names, so the folder is put back in front. Without a backslash
    // in the path, npos + 1 wraps to 0 and the folder part is empty.
    const std::string dir = path.substr(0, path.find_last_of('\\') + 1);
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((path + ".*.tmp").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return found;
    do {
        found.push_back(dir + data.cFileName);
    } while (FindNextFileA(find, &data));
    FindClose(find);
    return found;
}

class ProfileFileWin32Test : public ::testing::Test {
protected:
    void SetUp() override {
        char dir[MAX_PATH];
        GetTempPathA(MAX_PATH, dir);
        // The process id and the test name keep parallel runs and different tests off one
        // another's files. A child process could not work out this path from its own id and is
        // told it through the environment.
        path = std::string(dir) + "velmor_pf_" + std::to_string(GetCurrentProcessId()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".ini";
        DeleteFileA(path.c_str());
    }
    // This removes the ini file alone; a test that makes further files beside it deletes them
    // itself.
    void TearDown() override { DeleteFileA(path.c_str()); }

    std::string path;
};

TEST_F(ProfileFileWin32Test, ReadsLikeTheNativeProfileFile) {
    const auto ini = MakeProfileFileWin32(path);
    for (const testing::ProfileIntCase &c : testing::kProfileIntCases) {
        // The file says [Velmor] and k while the read asks for velmor and K, so the integer cases
        // also check that letter case is ignored.
        WriteBytes(path, "[Velmor]\r\nk=" + std::string(c.value) + "\r\n");
        EXPECT_EQ(ini->ReadInt("velmor", "K", 99), c.expected) << c.value;
    }
    for (const testing::ProfileLookupCase &c : testing::kProfileLookupCases) {
        WriteBytes(path, c.file);
        EXPECT_EQ(ini->Read(c.section, c.key, 2048), c.expected) << c.what;
    }
    // The key k stands here twice, and the first one must win: the reads below expect "two words",
    // not "second".
    WriteBytes(path, "[Velmor]\r\nk=  two words \r\ne=\r\nq=\"x\"\r\nk=second\r\n"
                     "u=\xD0\x98\xD0\xAF\r\n");
    EXPECT_EQ(ini->Read("VELMOR", "k", 100), "two words");
    // The size counts the terminating null, as in the system function's buffer: 4 leaves room for
    // the three letters of "two", and 1 leaves room for none.
    EXPECT_EQ(ini->Read("Velmor", "k", 4), "two");
    EXPECT_EQ(ini->Read("Velmor", "k", 1), "");
    // A key that is present but empty gives an empty string, while a missing key or section gives
    // nullopt; callers can tell the two apart.
    EXPECT_EQ(ini->Read("Velmor", "e", 100), "");
    EXPECT_EQ(ini->Read("Velmor", "q", 100), "x");
    EXPECT_EQ(ini->Read("Velmor", "u", 100), "\xD0\x98\xD0\xAF");
    EXPECT_EQ(ini->Read("Velmor", "none", 100), std::nullopt);
    EXPECT_EQ(ini->Read("Other", "k", 100), std::nullopt);
    EXPECT_EQ(ini->ReadInt("Velmor", "none", -4), -4);
}

TEST_F(ProfileFileWin32Test, BatchReplacesTheFileOnlyAtCommit) {
    const std::string before = "[Plugin]\r\nx=1\r\n[Velmor]\r\nold=1\r\nkeep=2\r\n";
    WriteBytes(path, before);
    const auto ini = MakeProfileFileWin32(path);

    ini->BeginBatch();
    // The section is spelled in lower case on purpose. The entry has to join the existing
    // [Velmor], which the search for "[velmor]" after the commit confirms.
    EXPECT_TRUE(ini->Write("velmor", "new", "\xD0\x98 utf-8"));
    // A null value deletes the key.
    EXPECT_TRUE(ini->Write("Velmor", "old", nullptr));
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_EQ(ini->Read("Velmor", "old", 10), "1") << "reads see the file until commit";
    ASSERT_TRUE(ini->CommitBatch());
    EXPECT_TRUE(TemporariesBeside(path).empty());

    EXPECT_EQ(ini->Read("Plugin", "x", 10), "1");
    EXPECT_EQ(ini->Read("Velmor", "keep", 10), "2");
    EXPECT_EQ(ini->Read("Velmor", "old", 10), std::nullopt);
    EXPECT_EQ(ini->Read("Velmor", "new", 100), "\xD0\x98 utf-8");
    const std::string after = ReadBytes(path);
    EXPECT_EQ(after.find("[velmor]"), std::string::npos) << "no second section: " << after;
    EXPECT_NE(after.find("\r\n"), std::string::npos);

    // A write outside a batch lands at once.
    EXPECT_TRUE(ini->Write("Velmor", "single", "5"));
    EXPECT_EQ(ini->ReadInt("Velmor", "single", 0), 5);
    EXPECT_FALSE(ini->CommitBatch()) << "commit without a batch";
}

// A batch that changes no byte leaves the file itself alone, as the system functions do: its
// write time stays; one that changes a value replaces it.
TEST_F(ProfileFileWin32Test, ABatchThatChangesNothingLeavesTheFileAlone) {
    WriteBytes(path, "[Velmor]\r\nutf8=1\r\nvolume=200\r\n");
    // Joins the two 32-bit halves of the file time into one number, so that two times compare with
    // a plain equality.
    const auto writeTime = [this] {
        WIN32_FILE_ATTRIBUTE_DATA data{};
        EXPECT_TRUE(GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data));
        return (static_cast<unsigned long long>(data.ftLastWriteTime.dwHighDateTime) << 32) |
               data.ftLastWriteTime.dwLowDateTime;
    };
    {
        // Share mode 0 keeps others from opening the file for reading or writing while this handle
        // is open, so the block closes it before the profile object gets to work.
        HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        const FILETIME old{0, 0x01C00000}; // early 1990s
        // A fixed time in the past makes a rewrite visible. With the time of the file's creation,
        // a quick rewrite could fall on the same clock tick and go unnoticed.
        EXPECT_TRUE(SetFileTime(file, nullptr, nullptr, &old));
        CloseHandle(file);
    }
    const unsigned long long old = writeTime();
    const auto ini = MakeProfileFileWin32(path);
    // The unchanged value is tried outside a batch first and then inside one; both ways must leave
    // the write time alone.
    EXPECT_TRUE(ini->Write("Velmor", "utf8", "1"));
    ini->BeginBatch();
    EXPECT_TRUE(ini->Write("Velmor", "volume", "200"));
    EXPECT_TRUE(ini->Write("Velmor", "missing", nullptr));
    // Deleting from a section that does not exist must not add an empty [Other] to the file, which
    // the byte comparison below would show.
    EXPECT_TRUE(ini->Write("Other", "missing", nullptr));
    EXPECT_TRUE(ini->CommitBatch());
    EXPECT_EQ(writeTime(), old);
    EXPECT_TRUE(TemporariesBeside(path).empty());
    EXPECT_EQ(ReadBytes(path), "[Velmor]\r\nutf8=1\r\nvolume=200\r\n");

    EXPECT_TRUE(ini->Write("Velmor", "volume", "201"));
    EXPECT_NE(writeTime(), old);
    EXPECT_EQ(ini->ReadInt("Velmor", "volume", 0), 201);
}

TEST_F(ProfileFileWin32Test, FilesNamedLikeTemporariesAreNeitherReadNorTouched) {
    // Names an older save used, a stale copy of a killed one, and a hard link to a file of the
    // user's: a save must not read, truncate, write through or delete any of them.
    WriteBytes(path, "[Velmor]\r\na=1\r\n");
    const std::string precious = path + ".precious";
    WriteBytes(precious, "the user's own file");
    // The second name has the form that TemporariesBeside looks for, so the list at the end must
    // hold this one entry and no more.
    const std::string names[] = {path + ".new", path + ".00000000.tmp"};
    WriteBytes(names[0], "[Velmor]\r\ngarbage=1\r\n[Torn");
    ASSERT_TRUE(CreateHardLinkA(names[1].c_str(), precious.c_str(), nullptr));
    const auto ini = MakeProfileFileWin32(path);
    // Outside a batch these are twenty separate saves, and all of them have to get along with the
    // names already taken.
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(ini->Write("Velmor", "b" + std::to_string(i), "2"));
    EXPECT_EQ(ini->Read("Velmor", "a", 10), "1");
    EXPECT_EQ(ini->Read("Velmor", "b19", 10), "2");
    EXPECT_EQ(ini->Read("Velmor", "garbage", 10), std::nullopt);
    EXPECT_EQ(ReadBytes(names[0]), "[Velmor]\r\ngarbage=1\r\n[Torn");
    EXPECT_EQ(ReadBytes(names[1]), "the user's own file");
    EXPECT_EQ(ReadBytes(precious), "the user's own file");
    EXPECT_EQ(TemporariesBeside(path), std::vector<std::string>{names[1]})
        << "a save left its new file behind";
    for (const std::string &name : names)
        DeleteFileA(name.c_str());
    DeleteFileA(precious.c_str());
}

TEST_F(ProfileFileWin32Test, WritesOfOthersDuringABatchAreKept) {
    WriteBytes(path, "[Velmor]\r\nold=1\r\n");
    const auto ini = MakeProfileFileWin32(path);
    // The batch may not keep a copy of the file from this moment and write that back at commit:
    // the section stored in between by the system function would be lost. Its changes have to be
    // applied to the file as it stands at commit.
    ini->BeginBatch();
    EXPECT_TRUE(ini->Write("Velmor", "ours", "1"));
    // A plug-in stores its setting with the system functions while the player saves.
    ASSERT_TRUE(WritePrivateProfileStringA("out_wavfile", "folder", "C:\\rec", path.c_str()));
    EXPECT_TRUE(ini->Write("Velmor", "old", nullptr));
    ASSERT_TRUE(ini->CommitBatch());
    EXPECT_EQ(ini->Read("out_wavfile", "folder", 100), "C:\\rec");
    EXPECT_EQ(ini->Read("Velmor", "ours", 10), "1");
    EXPECT_EQ(ini->Read("Velmor", "old", 10), std::nullopt);
}

TEST_F(ProfileFileWin32Test, SaveKeepsTheFilesAttributes) {
    WriteBytes(path, "[Velmor]\r\na=1\r\n");
    ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_HIDDEN));
    const auto ini = MakeProfileFileWin32(path);
    EXPECT_TRUE(ini->Write("Velmor", "b", "2"));
    EXPECT_EQ(ini->Read("Velmor", "b", 10), "2");
    // A save that swaps in a new file has to carry the old attributes over, since a fresh file
    // would not be hidden.
    EXPECT_NE(GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(ProfileFileWin32Test, MissingFileIsCreatedByTheFirstWrite) {
    const auto ini = MakeProfileFileWin32(path);
    EXPECT_EQ(ini->Read("Velmor", "a", 10), std::nullopt);
    ini->BeginBatch();
    // With no file to start from, the commit has to create both the file and the section.
    EXPECT_TRUE(ini->Write("Velmor", "a", "1"));
    ASSERT_TRUE(ini->CommitBatch());
    EXPECT_EQ(ini->Read("Velmor", "a", 10), "1");
}

TEST_F(ProfileFileWin32Test, ConfigStoreUpgradesAndSavesThroughTheSystemFunctions) {
    // An older file: no `utf8`, the skin name in Windows-1251.
    WriteBytes(path, "[Plugin]\r\nx=1\r\n[velmor]\r\nskin=\xD1\xEA\xE8\xED\r\nvolume=300\r\n");
    const auto ini = MakeProfileFileWin32(path);
    ConfigHooks hooks;
    ConfigStore store(*ini, hooks);
    store.ReadAll(false);
    EXPECT_EQ(store.Wide(Key::skin), u"\u0421\u043A\u0438\u043D");
    // 300 does not fit in a byte: 300 - 256 = 44. The save below writes 44 back, so the file no
    // longer holds 300.
    EXPECT_EQ(store.Int(Key::volume), 44);
    ASSERT_TRUE(store.WriteAll(0));

    const IniDocument doc = IniDocument::Parse(ReadBytes(path));
    EXPECT_EQ(doc.Get("Plugin", "x"), "1");
    EXPECT_EQ(doc.Get("Velmor", "utf8"), "1");
    // The four letters were one byte each in the old file and are now two bytes each in UTF-8,
    // with utf8=1 written alongside.
    EXPECT_EQ(doc.Get("Velmor", "skin"), "\xD0\xA1\xD0\xBA\xD0\xB8\xD0\xBD");
    EXPECT_EQ(doc.Get("Velmor", "volume"), "44");
    // Keys the file did not have follow in the writer's order.
    const std::vector<std::string> keys = doc.Keys("Velmor");
    // The fixed index and back() below need enough keys, so a short list ends the test here.
    ASSERT_GE(keys.size(), 3 + PrefWriteOrder().size());
    EXPECT_EQ(keys[3], Row(PrefWriteOrder()[0]).name);
    EXPECT_EQ(keys.back(), Row(StateWriteOrder().back()).name);

    // A second store reads the saved file from scratch. If it still took the name for
    // Windows-1251, the eight bytes would come out as eight letters instead of four.
    ConfigStore next(*ini, hooks);
    next.ReadAll(false);
    EXPECT_EQ(next.Wide(Key::skin), u"\u0421\u043A\u0438\u043D");
}

// Run only as the child of KilledSaveLeavesTheOldFile: one slow batch on the given file.
TEST(ProfileFileWin32Child, DISABLED_SaveSlowly) {
    char target[MAX_PATH] = {};
    // Without the variable the call returns 0, so the test stops before it opens any profile file.
    ASSERT_NE(GetEnvironmentVariableA("VELMOR_TEST_CHILD_INI", target, MAX_PATH), 0u);
    const auto ini = MakeProfileFileWin32(target);
    ini->BeginBatch();
    // At 20 ms a key, 200 keys stretch the save to about 4 seconds, long enough for the parent to
    // notice it and step in.
    for (int i = 0; i < 200; ++i)
        ASSERT_TRUE(ini->Write("Velmor", "k" + std::to_string(i), "new"));
    ASSERT_TRUE(ini->CommitBatch());
}

// Starts this test program as a child that saves slowly; returns its process handle.
HANDLE StartSlowSave(const std::string &ini, int delayMs) {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    // The program's path is quoted because it may contain spaces. The string is a local, writable
    // one because CreateProcessW may change the command line it is given.
    std::wstring cmd = L"\"" + std::wstring(self) +
                       L"\" --gtest_also_run_disabled_tests "
                       L"--gtest_filter=ProfileFileWin32Child.DISABLED_SaveSlowly";
    // The child gets a copy of the environment when it is created. The variables are therefore set
    // before that and cleared right after, whether or not it started, so that they do not linger
    // in this process.
    SetEnvironmentVariableA("VELMOR_TEST_CHILD_INI", ini.c_str());
    SetEnvironmentVariableA("VELMOR_TEST_INI_WRITE_DELAY_MS", std::to_string(delayMs).c_str());
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    const BOOL ok =
        CreateProcessW(self, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
    SetEnvironmentVariableA("VELMOR_TEST_CHILD_INI", nullptr);
    SetEnvironmentVariableA("VELMOR_TEST_INI_WRITE_DELAY_MS", nullptr);
    if (!ok)
        return nullptr;
    // The thread handle is not needed, but the process handle passes to the caller, who has to
    // close it. Null means that the child did not start.
    CloseHandle(pi.hThread);
    return pi.hProcess;
}

TEST_F(ProfileFileWin32Test, KilledSaveLeavesTheOldFile) {
    const std::string before = "[Velmor]\r\nk0=old\r\n[Plugin]\r\nx=1\r\n";
    WriteBytes(path, before);

    HANDLE child = StartSlowSave(path, 20);
    ASSERT_NE(child, nullptr);
    // The new file appears when the batch is being written to it, 20 ms a key: kill the child
    // then, in the middle of its save.
    for (int waited = 0; waited < 30000 && TemporariesBeside(path).empty(); waited += 10)
        Sleep(10);
    // The name is kept because the killed child cannot tidy up after itself: the file lies there
    // during the second save and is deleted at the end of the test.
    const std::vector<std::string> temporaries = TemporariesBeside(path);
    ASSERT_EQ(temporaries.size(), 1u) << "the child never began to write its save";
    TerminateProcess(child, 9);
    // TerminateProcess returns before the process is gone. The wait lets the system close the
    // child's files before the old file is read and the next child starts.
    WaitForSingleObject(child, 10000);
    CloseHandle(child);
    EXPECT_EQ(ReadBytes(path), before);

    // Left alone, the same save completes and replaces the file, despite the stale copy.
    child = StartSlowSave(path, 0);
    ASSERT_NE(child, nullptr);
    ASSERT_EQ(WaitForSingleObject(child, 60000), WAIT_OBJECT_0);
    // Starting from 1 means that a failed query counts as a failed child. The test program exits
    // with 0 when its tests pass.
    DWORD code = 1;
    GetExitCodeProcess(child, &code);
    CloseHandle(child);
    EXPECT_EQ(code, 0u);
    const auto ini = MakeProfileFileWin32(path);
    EXPECT_EQ(ini->Read("Velmor", "k0", 10), "new");
    // k0 and k199 are the first and last keys of the batch, so both ends of it have landed.
    EXPECT_EQ(ini->Read("Velmor", "k199", 10), "new");
    EXPECT_EQ(ini->Read("Plugin", "x", 10), "1");
    DeleteFileA(temporaries[0].c_str());
}

TEST_F(ProfileFileWin32Test, AReadPassAnswersAsTheSystemFunctionsDo) {
    const auto ini = MakeProfileFileWin32(path);
    for (const testing::ProfileIntCase &c : testing::kProfileIntCases) {
        WriteBytes(path, "[Velmor]\r\nk=" + std::string(c.value) + "\r\ne=\r\n");
        // The pass starts after the file is written and ends with this round of the loop, so the
        // next round's file is read anew.
        const ReadPass pass(*ini);
        EXPECT_EQ(ini->ReadInt("velmor", "K", 99), c.expected) << c.value;
        EXPECT_EQ(ini->ReadInt("Velmor", "e", 7), 7);
        EXPECT_EQ(ini->ReadInt("Velmor", "none", -4), -4);
    }
    for (const testing::ProfileLookupCase &c : testing::kProfileLookupCases) {
        WriteBytes(path, c.file);
        // Read before the pass begins, this is the plain answer that the same read inside the pass
        // must repeat.
        const std::optional<std::string> system = ini->Read(c.section, c.key, 2048);
        const ReadPass pass(*ini);
        EXPECT_EQ(ini->Read(c.section, c.key, 2048), system) << c.what;
        EXPECT_EQ(ini->Read(c.section, c.key, 3), ini->Read(c.section, c.key, 3)) << c.what;
    }
    // The pass reads the file once; what this object writes meanwhile is read back after it lands.
    WriteBytes(path, "[Velmor]\r\na=1\r\n");
    const ReadPass pass(*ini);
    EXPECT_EQ(ini->Read("Velmor", "a", 10), "1");
    ini->BeginBatch();
    EXPECT_TRUE(ini->Write("Velmor", "a", "2"));
    EXPECT_EQ(ini->Read("Velmor", "a", 10), "1") << "a batch lands at commit";
    ASSERT_TRUE(ini->CommitBatch());
    // The pass is still open here. The commit has to make it drop what it had read, or this would
    // still give "1".
    EXPECT_EQ(ini->Read("Velmor", "a", 10), "2");
    EXPECT_TRUE(ini->Write("Velmor", "b", "3"));
    EXPECT_EQ(ini->ReadInt("Velmor", "b", 0), 3);
}

TEST_F(ProfileFileWin32Test, ABatchWritesTheBytesKeyByKeyWritesWould) {
    // The same entries go to the system function and to the batch. Later ones may hit earlier
    // ones: a is set to 9 and then, as A, to 10, and the batch must end with the last value just
    // as separate writes do.
    struct Write {
        const char *section;
        const char *key;
        const char *value; // null deletes
    };
    // Replacing, adding, deleting (present and missing), a new section, sections interleaved,
    // names in other letter case, values with blanks and quotes, a key without a value.
    static constexpr Write kWrites[] = {
        {"Velmor", "a", "9"},         {"Velmor", "new", "v"},     {"velmor", "FLAG", nullptr},
        {"Added", "k", " sp "},       {"Velmor", "missing", nullptr}, {"Added", "q", "\"x\""},
        {"out_mixer", "x", "3"},      {"Velmor", "A", "10"},      {"Velmor", "empty", ""},
        {"Gone", "nothing", nullptr}, {"Added", "k", "again"},    {"Velmor", "dup", "first"},
    };
    // Blanks at the ends of a value: the system keeps the trailing ones of a key-by-key write.
    static constexpr Write kBlankWrites[] = {
        {"Velmor", "a", "1"}, {"Velmor", "tail", "end  "}, {"Velmor", "lead", "  x"},
        {"Velmor", "b", "2"},
    };
    // The starting files are an empty one, one without [Velmor], one with comments, blanks and a
    // doubled key, one with bare line feeds and no final line break, and one where the section
    // occurs twice in different letter case.
    static constexpr const char *kFiles[] = {
        "",
        "[VelmorReg]\r\nNeedReg=0\r\n",
        "; comment\r\n\r\n[Velmor]\r\n  a = 1 \r\nflag\r\ndup=1\r\nDUP=2\r\n\r\n[out_mixer]\r\nx=2\r\n\r\n",
        "[Velmor]\na=1\n[Other]\nb=2",
        "[velmor]\r\nutf8=1\r\nvolume=200\r\nskin=\xD0\x98\r\n[VelmorReg]\r\nNeedReg=0\r\n[out_mixer]\r\n"
        "gapless=1\r\n[Velmor]\r\nlater=1\r\n",
    };
    const std::string reference = path + ".reference";
    for (const std::span<const Write> writes : {std::span<const Write>(kWrites), std::span<const Write>(kBlankWrites)}) {
        for (const char *file : kFiles) {
            SCOPED_TRACE(file);
            WriteBytes(reference, file);
            for (const Write &w : writes)
                WritePrivateProfileStringA(w.section, w.key, w.value, reference.c_str());
            // Three nulls ask the system to flush its cached copy, so that the reference bytes are
            // complete when they are read.
            WritePrivateProfileStringA(nullptr, nullptr, nullptr, reference.c_str());

            WriteBytes(path, file);
            const auto ini = MakeProfileFileWin32(path);
            ini->BeginBatch();
            for (const Write &w : writes)
                EXPECT_TRUE(ini->Write(w.section, w.key, w.value));
            ASSERT_TRUE(ini->CommitBatch());
            // Whole files are compared, so line breaks, blank lines and the order of the keys
            // count as well as the values.
            EXPECT_EQ(ReadBytes(path), ReadBytes(reference));
        }
    }
    DeleteFileA(reference.c_str());
}

} // namespace
} // namespace velmor

// paths.ini value expansion and reading.
#include "core/PathsIni.h"

#include "../platform/MemoryFileSystem.h"
#include "platform/Environment.h"
#include "platform/IniProfileFile.h"

#include <gtest/gtest.h>

#include <map>

namespace velmor {
namespace {

// Checks how values from paths.ini are expanded, trimmed and read into optional settings.
// FakeEnvironment supplies variables and shell folders from two maps, so results do not depend on
// the machine. The first tests call ExpandValue and TrimDirectory alone; the later ones put ini
// text into a memory file system and run ReadPathsIni over it, which combines both steps with the
// length limits.
class FakeEnvironment final : public Environment {
public:
    std::map<std::string, std::string> variables;
    std::map<int, std::string> folders;

    std::optional<std::string> Variable(std::string_view name) override {
        // Looks up with find because operator[] would insert an empty entry, and an undefined
        // variable would from then on look like one that is set.
        const auto it = variables.find(std::string(name));
        if (it == variables.end())
            return std::nullopt;
        return it->second;
    }
    std::optional<std::string> ShellFolder(int csidl) override {
        const auto it = folders.find(csidl);
        if (it == folders.end())
            return std::nullopt;
        return it->second;
    }
};

FakeEnvironment MakeEnvironment() {
    FakeEnvironment env;
    env.variables["APPDATA"] = "C:\\Users\\u\\AppData";
    // Set but empty, in contrast to a name that is not in the map; both must expand to nothing.
    env.variables["E"] = "";
    env.folders[26] = "C:\\Users\\u\\Roaming";
    env.folders[5] = "C:\\Docs";
    return env;
}

TEST(PathsIni, ExpandValue) {
    struct Case {
        std::string_view value;
        std::string_view expanded;
    };
    // %NAME% is replaced by a variable and {number} by a shell folder. An unknown name, an unknown
    // number or empty signs vanish together with their signs, so x{99}y gives xy. In the
    // left-to-right case the second '%' closes the first, and the rest, APPDATA%, has no partner
    // and is copied.
    static constexpr Case kCases[] = {
        {"C:\\plain", "C:\\plain"},
        {"%APPDATA%\\Velmor", "C:\\Users\\u\\AppData\\Velmor"},
        {"{26}\\Velmor", "C:\\Users\\u\\Roaming\\Velmor"},
        {"%APPDATA%{5}", "C:\\Users\\u\\AppData"
                         "C:\\Docs"},
        {"x%UNDEFINED%y", "xy"},
        {"x{99}y", "xy"},
        {"x{abc}y", "xy"},
        {"x{}y", "xy"},
        {"x%%y", "xy"},
        {"x%E%y", "xy"},
        // Unterminated signs are copied with the rest.
        {"C:\\50%off", "C:\\50%off"},
        {"a{26", "a{26"},
        // Left to right: the first '%' pairs with the next one.
        {"%APPDATA%APPDATA%", "C:\\Users\\u\\AppDataAPPDATA%"},
        // A '%' inside braces belongs to the folder number, which is then not a number.
        {"{%APPDATA%}", ""},
    };
    FakeEnvironment env = MakeEnvironment();
    for (const Case &c : kCases)
        EXPECT_EQ(ExpandValue(c.value, env), c.expanded) << c.value;
}

TEST(PathsIni, ExpandValueStaysInItsBuffer) {
    FakeEnvironment env = MakeEnvironment();
    env.variables["LONG"] = std::string(5000, 'v');
    // A value longer than 260 is cut to 260; the result never passes 1023 bytes.
    EXPECT_EQ(ExpandValue("%LONG%", env).size(), kExpandNameMax);
    std::string many;
    // Each round adds at most 260 characters, so ten would give 2600 and must be stopped by the
    // limit on the whole result.
    for (int i = 0; i < 10; ++i)
        many += "%LONG%";
    EXPECT_EQ(ExpandValue(many, env).size(), kPathsIniValueBytes - 1);
    // The same limit holds for plain text with nothing to expand.
    EXPECT_EQ(ExpandValue(std::string(3000, 'p'), env).size(), kPathsIniValueBytes - 1);
    // Names are cut at 260 before the lookup.
    env.variables[std::string(kExpandNameMax, 'N')] = "found";
    // Only the lookup uses the shortened name. The closing '%' is still found after all 400
    // letters, so none of the extra 140 leak into the result.
    EXPECT_EQ(ExpandValue("%" + std::string(400, 'N') + "%", env), "found");
}

TEST(PathsIni, TrimDirectory) {
    struct Case {
        std::string_view in;
        std::string_view out;
    };
    static constexpr Case kCases[] = {
        {"C:\\Dir\\", "C:\\Dir"},
        {"  C:\\Dir \t", "C:\\Dir"},
        {"C:\\Dir\\  ", "C:\\Dir"},
        {"C:\\", "C:"},
        {"", ""},
        {"C:\\Dir\\\\", "C:\\Dir\\"},
    };
    for (const Case &c : kCases)
        EXPECT_EQ(TrimDirectory(c.in), c.out) << c.in;
    EXPECT_EQ(TrimDirectory(std::u16string_view(u" D:\\L\\ ")), u"D:\\L");
}

TEST(PathsIni, ReadsAndExpandsEveryKey) {
    testing::MemoryFileSystem fs;
    // The two directories end in a backslash, which must be gone after reading, so trimming has to
    // follow expansion. The inidir under [Other] comes later in the file and must not replace the
    // one under [Velmor].
    fs.Put(u"paths.ini", "[Velmor]\r\n"
                         "inidir=%APPDATA%\\Velmor\\\r\n"
                         "m3udir={5}\\Lists\\\r\n"
                         "m3ubase=\\\\server\\music\r\n"
                         "inifile=custom.ini\r\n"
                         "class=Player \xC2\r\n"
                         "cwd=%UNDEFINED%\r\n"
                         "[Other]\r\ninidir=wrong\r\n");
    IniProfileFile ini(fs, u"paths.ini");
    FakeEnvironment env = MakeEnvironment();
    const PathsIniValues v = ReadPathsIni(ini, env);
    EXPECT_EQ(v.iniDir, "C:\\Users\\u\\AppData\\Velmor");
    EXPECT_EQ(v.m3uDir, u"C:\\Docs\\Lists");
    EXPECT_EQ(v.m3uBase, u"\\\\server\\music");
    EXPECT_EQ(v.iniFile, "custom.ini");
    EXPECT_EQ(v.className, u"Player \u0412"); // ANSI (1251) byte C2
    EXPECT_FALSE(v.cwd);                      // expands to nothing: the default applies
}

TEST(PathsIni, MissingFileGivesNothing) {
    testing::MemoryFileSystem fs;
    IniProfileFile ini(fs, u"paths.ini");
    FakeEnvironment env = MakeEnvironment();
    const PathsIniValues v = ReadPathsIni(ini, env);
    // Each setting stays unset rather than becoming an empty string, so the caller can tell that
    // nothing was configured.
    EXPECT_FALSE(v.iniDir || v.m3uDir || v.m3uBase || v.iniFile || v.className || v.cwd);
}

TEST(PathsIni, ClassAndCwdAreCut) {
    testing::MemoryFileSystem fs;
    // Both values are longer than allowed: 100 characters are cut to 63 for the class and 600 to
    // 259 for the directory.
    fs.Put(u"paths.ini", "[Velmor]\r\nclass=" + std::string(100, 'c') +
                             "\r\ncwd=" + std::string(600, 'd') + "\r\n");
    IniProfileFile ini(fs, u"paths.ini");
    FakeEnvironment env;
    const PathsIniValues v = ReadPathsIni(ini, env);
    EXPECT_EQ(v.className->size(), 63u);
    EXPECT_EQ(v.cwd->size(), 259u);
}

} // namespace
} // namespace velmor

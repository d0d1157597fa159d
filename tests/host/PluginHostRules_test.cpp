// The output replacement rule, library name matching, guard bits and the Ctrl key seam.
#include "host/PluginHostRules.h"

#include <gtest/gtest.h>

namespace velmor {
namespace {

// The removed entry can't be chosen, even when its name would win: with the legacy library itself
// at index 0 removed, the answer is the mixer.
TEST(PluginHostRules, ReplacementOutputPrefersLegacyThenMixerThenLast) {
    struct Case {
        std::vector<std::string> names;
        // Index into names, which still holds the library being removed. The empty list passes 0
        // too, an index it doesn't have, and expects an empty string.
        std::size_t removed;
        std::string expected;
    };
    // Position matters only when neither preferred name is left: removing index 2 of a, b, c gives
    // b, removing index 1 gives c. The result keeps the list's own spelling, as OUT_MIXER.DLL
    // shows.
    const Case kCases[] = {
        {{"out_mixer.dll", "out_a.dll", "out_legacy.dll"}, 1, "out_legacy.dll"},
        {{"out_a.dll", "OUT_MIXER.DLL", "out_b.dll"}, 0, "OUT_MIXER.DLL"},
        {{"out_legacy.dll", "out_mixer.dll"}, 0, "out_mixer.dll"},
        {{"out_a.dll", "out_b.dll", "out_c.dll"}, 2, "out_b.dll"},
        {{"out_a.dll", "out_b.dll", "out_c.dll"}, 1, "out_c.dll"},
        {{"out_only.dll"}, 0, ""},
        {{}, 0, ""},
    };
    for (const Case &c : kCases)
        EXPECT_EQ(ReplacementOutput(c.names, c.removed), c.expected)
            << "removed " << c.removed << " of " << c.names.size();
}

TEST(PluginHostRules, FindLibraryIgnoresLetterCaseAndTakesTheFirst) {
    // Entries 1 and 2 differ only in letter case, so the search below could match either and must
    // return 1.
    const std::vector<std::string> names = {"out_a.dll", "Out_Mixer.dll", "out_mixer.dll"};
    EXPECT_EQ(FindLibrary(names, "OUT_MIXER.DLL"), std::optional<std::size_t>(1));
    // The extension is part of the name; a bare stem finds nothing.
    EXPECT_EQ(FindLibrary(names, "out_mixer"), std::nullopt);
    EXPECT_EQ(FindLibrary(names, ""), std::nullopt);
    EXPECT_FALSE(SameLibraryName("out_a.dll", "out_b.dll"));
}

TEST(PluginHostRules, GuardBitsTurnOffOnlyTheirCalls) {
    EXPECT_TRUE(GuardEnabled(0, GuardedCalls::General));
    EXPECT_FALSE(GuardEnabled(4, GuardedCalls::General));
    // 3 sets the two bits below 4, so General calls, which 4 turns off, stay guarded.
    EXPECT_TRUE(GuardEnabled(3, GuardedCalls::General));
    EXPECT_FALSE(GuardEnabled(1, GuardedCalls::Visualization));
    EXPECT_TRUE(GuardEnabled(1, GuardedCalls::Dsp));
    EXPECT_EQ(kMaxOutputModules, 31u);
}

TEST(PluginHostRules, BothCtrlNamedNeedsLeftAndRight) {
    struct Case {
        const char *keys;
        bool both;
    };
    // Plain ctrl counts as both sides. Names match whole, so ctrlx fails, and the empty item
    // between two commas is skipped.
    constexpr Case kCases[] = {
        {"ctrl", true},   {"CTRL", true},         {"lctrl,rctrl", true}, {"rctrl lctrl", true},
        {"lctrl", false}, {"rctrl", false},       {"", false},           {"shift", false},
        {"ctrlx", false}, {"lctrl,,rctrl", true},
    };
    for (const Case &c : kCases)
        EXPECT_EQ(BothCtrlNamed(c.keys), c.both) << c.keys;
}

TEST(PluginHostRules, VisSpecNamesTheLibraryAndTheModule) {
    struct Case {
        const char *spec;
        std::u16string_view path;
        int index;
    };
    // Relative specs are joined to the folder given below; drive and UNC paths stay as they are. A
    // suffix that isn't a number is still cut from the path and leaves index 0.
    const Case kCases[] = {
        {"vis_a.dll", u"C:\\Vis\\vis_a.dll", 0},
        {"vis_a.dll,3", u"C:\\Vis\\vis_a.dll", 3},
        {"sub\\vis_a.dll, 12", u"C:\\Vis\\sub\\vis_a.dll", 12},
        // The index follows the last comma; a file name may hold commas of its own.
        {"vis,b.dll,2", u"C:\\Vis\\vis,b.dll", 2},
        {"vis_a.dll,x", u"C:\\Vis\\vis_a.dll", 0},
        {"D:\\Other\\vis_c.dll,1", u"D:\\Other\\vis_c.dll", 1},
        {"\\\\server\\share\\vis_d.dll", u"\\\\server\\share\\vis_d.dll", 0},
    };
    for (const Case &c : kCases) {
        // Widening char by char is right only because each spec is plain ASCII.
        const std::string spec = c.spec;
        const VisPluginChoice choice =
            ParseVisSpec(std::u16string(spec.begin(), spec.end()), u"C:\\Vis");
        EXPECT_EQ(choice.path, c.path) << c.spec;
        EXPECT_EQ(choice.index, c.index) << c.spec;
    }
}

TEST(PluginHostRules, VisPriorityLevels) {
    // Pairs of input and expected level. Values outside 0 to 4 become 2 rather than the nearest
    // end, so 9 doesn't give 4.
    constexpr int kLevels[][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {9, 2}, {-1, 2}};
    for (const auto &level : kLevels)
        EXPECT_EQ(VisPriorityLevel(level[0]), level[1]) << level[0];
}

} // namespace
} // namespace velmor

// The main window's tables: their shape, the look-ups over them, the command numbers, the
// geometry of the four layouts, and the settings rows against the configuration's own table.
#include "ui/MainGeometry.h"
#include "ui/MainHitTable.h"
#include "ui/MainSettings.h"

#include "config/ConfigKeys.h"
#include "commands/CommandTable.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace velmor::ui {
namespace {

// Rectangles are inclusive on all four sides, so right must stay below 275 and bottom below 116.
// insert().second is false for a repeated control; together with the size of 18 this proves that
// no row is doubled or lost.
TEST(MainHitTable, TablesHaveOneRowPerControlInsideTheWindow) {
    std::set<MainControl> normal;
    for (const HitRow &row : kNormalHitRows) {
        EXPECT_TRUE(normal.insert(row.control).second) << static_cast<int>(row.control);
        EXPECT_LE(row.area.left, row.area.right);
        EXPECT_LE(row.area.top, row.area.bottom);
        EXPECT_GE(row.area.left, 0);
        EXPECT_LT(row.area.right, 275);
        EXPECT_LT(row.area.bottom, 116);
    }
    EXPECT_EQ(normal.size(), 18u) << "every control has a normal-mode area";
    std::set<MainControl> shade;
    for (const HitRow &row : kShadeHitRows) {
        EXPECT_TRUE(shade.insert(row.control).second);
        EXPECT_LT(row.area.bottom, 14);
    }
    // The transport spans tile their area without gaps or overlaps.
    for (const bool isShade : {false, true}) {
        SCOPED_TRACE(isShade ? "shade" : "normal");
        // The optional is dereferenced unchecked, so the transport must keep an area in both
        // modes.
        const SkinRect area = *AreaOf(MainControl::Transport, isShade);
        // x is the first column not yet covered. A span ending at column n must be followed by one
        // starting at n + 1, and the last must end on the area's right edge.
        int x = area.left;
        for (const TransportSpan &span : isShade ? std::span<const TransportSpan>(kShadeTransportSpans)
                                                 : std::span<const TransportSpan>(kNormalTransportSpans)) {
            EXPECT_EQ(span.left, x);
            x = span.right + 1;
        }
        EXPECT_EQ(x, area.right + 1);
    }
    // Two opposite corners are enough: a rectangle with both inside another lies completely inside
    // it.
    for (const ClutterRow &row : kClutterRows) {
        EXPECT_TRUE(kClutterZone.Contains(row.area.left, row.area.top));
        EXPECT_TRUE(kClutterZone.Contains(row.area.right, row.area.bottom));
    }
    EXPECT_EQ(std::size(kToolTipRects), static_cast<std::size_t>(kToolTipCount));
}

// A command missing from the command table gives null, and two commands sharing a number fail the
// insertion. The collected numbers then serve to check the transport table.
TEST(MainHitTable, EveryCommandIsARowOfTheCommandTableAndTheModifiersFollowTheirPattern) {
    std::set<int> numbers;
    for (MainCommand command : kMainCommands) {
        EXPECT_NE(FindCommandInfo(Number(command)), nullptr) << Number(command);
        EXPECT_TRUE(numbers.insert(Number(command)).second) << Number(command);
    }
    // Every number the transport table names is one of the window's commands.
    for (const TransportCommands &row : kTransportCommands) {
        for (MainCommand c : {row.plain, row.shift, row.ctrl})
            EXPECT_EQ(numbers.count(Number(c)), 1u) << Number(c);
    }
    struct Case {
        TransportButton button;
        bool shift, ctrl;
        int command;
    };
    // Shift adds 100 and Ctrl adds 110 to the plain number: Previous goes 40044, 40144, 40154.
    // Ctrl wins when both are held, so Play gives 40155. Eject keeps numbers outside this pattern.
    constexpr Case kCases[] = {
        {TransportButton::Previous, false, false, 40044}, {TransportButton::Play, false, false, 40045},
        {TransportButton::Pause, false, false, 40046},    {TransportButton::Stop, false, false, 40047},
        {TransportButton::Next, false, false, 40048},     {TransportButton::Previous, true, false, 40144},
        {TransportButton::Next, true, false, 40148},      {TransportButton::Previous, false, true, 40154},
        {TransportButton::Stop, false, true, 40157},      {TransportButton::Play, true, true, 40155},
        {TransportButton::Eject, false, false, 40029},    {TransportButton::Eject, true, false, 40187},
        {TransportButton::Eject, false, true, 40185},     {TransportButton::Eject, true, true, 40185},
    };
    for (const Case &c : kCases)
        EXPECT_EQ(Number(TransportCommand(c.button, c.shift, c.ctrl)), c.command);
}

TEST(MainHitTable, CursorSlots) {
    struct Case {
        bool shade;
        int x, y, slot;
    };
    // Many points sit beside a border: at y 66, x 215 is still slot 0 and x 216 is already slot 8.
    // Slots 8 and 14 answer where no more specific area applies, in normal and windowshade mode.
    // One column past the window, at x 275, there is still an answer.
    constexpr Case kCases[] = {
        {false, 107, 58, 0},  {false, 215, 66, 0}, {false, 216, 66, 8}, {false, 18, 73, 1},
        {false, 263, 81, 1},  {false, 258, 8, 2},  {false, 253, 3, 3},  {false, 264, 12, 4},
        {false, 5, 13, 5},    {false, 100, 0, 6},  {false, 275, 13, 6}, {false, 105, 24, 7},
        {false, 266, 35, 7},  {false, 100, 36, 8}, {false, 0, 115, 8},  {true, 254, 3, 9},
        {true, 244, 12, 10},  {true, 230, 5, 11},  {true, 272, 3, 12},  {true, 17, 13, 13},
        {true, 100, 5, 14},   {true, 243, 5, 14},
    };
    for (const Case &c : kCases)
        EXPECT_EQ(CursorSlotAt(c.shade, c.x, c.y), c.slot) << c.x << "," << c.y;
}

TEST(MainHitTable, ToolTipTextsSplitAtBars) {
    // The result has 25 entries whatever the input holds. Two bars in a row give an empty entry,
    // so later texts keep their index, and missing entries at the end are filled with empty
    // strings.
    const auto parts = SplitToolTipTexts(u"Режим|Свернуть||Закрыть");
    ASSERT_EQ(parts.size(), 25u);
    EXPECT_EQ(parts[0], u"Режим");
    EXPECT_EQ(parts[1], u"Свернуть");
    EXPECT_EQ(parts[2], u"");
    EXPECT_EQ(parts[3], u"Закрыть");
    EXPECT_EQ(parts[24], u"");
    std::u16string many;
    // Thirty parts are built, one per character from 'A' on. Index 24 is 'A' + 24, which is 'Y',
    // the last part that may survive.
    for (int i = 0; i < 30; ++i)
        many += u"t" + std::u16string(1, static_cast<char16_t>(u'A' + i)) + u"|";
    const auto capped = SplitToolTipTexts(many);
    ASSERT_EQ(capped.size(), 25u) << "parts beyond the 25 tools are ignored";
    EXPECT_EQ(capped[24], u"tY");
    EXPECT_EQ(SplitToolTipTexts(u"").size(), 25u);
}

TEST(MainGeometry, LayoutsAndScaling) {
    struct Case {
        MainLayout layout;
        PixelSize window;
        PixelRect vis;
        VisArea area;
    };
    // The child rectangles are given as left, top, width and height. Double size doubles all four:
    // 79, 5, 38, 5 becomes 158, 10, 76, 10.
    constexpr Case kCases[] = {
        {{false, false}, {275, 116}, {24, 43, 76, 16}, VisArea::Normal},
        {{false, true}, {550, 232}, {48, 86, 152, 32}, VisArea::Double},
        {{true, false}, {275, 14}, {79, 5, 38, 5}, VisArea::Shade},
        {{true, true}, {550, 28}, {158, 10, 76, 10}, VisArea::ShadeDouble},
    };
    for (const Case &c : kCases) {
        EXPECT_EQ(WindowSize(c.layout), c.window);
        EXPECT_EQ(VisChildRect(c.layout), c.vis);
        EXPECT_EQ(VisAreaFor(c.layout), c.area);
    }
    // Halving at double size rounds down, also left of the window during a captured drag.
    EXPECT_EQ(ToSkin({549, 231}, true), (PixelPoint{274, 115}));
    // Plain integer division would round -1 / 2 to 0 and so move a point left of the window onto
    // its first column.
    EXPECT_EQ(ToSkin({-1, -3}, true), (PixelPoint{-1, -2}));
    EXPECT_EQ(ToSkin({13, 7}, false), (PixelPoint{13, 7}));
    EXPECT_EQ(ToWindow(kMainMenuAnchor, true), (PixelPoint{12, 26}));
    EXPECT_EQ(ToWindow(kOptionsMenuAnchor, true), (PixelPoint{28, 50}));
    // An inclusive skin rectangle becomes an origin and a size, so one is added before doubling:
    // (262 - 254 + 1) * 2 = 18 and (12 - 3 + 1) * 2 = 20.
    EXPECT_EQ(ToWindow(SkinRect{254, 3, 262, 12}, true), (PixelRect{508, 6, 18, 20}));
}

TEST(MainSettings, RowsFollowTheEnumAndTheConfigurationDefaults) {
    const MainSettings defaults;
    // The row index must equal the enumerator's value. The default is read through the row's
    // member pointer, so a row naming the wrong field shows up when the two fields' defaults
    // differ.
    for (std::size_t i = 0; i < std::size(kMainSettingRows); ++i) {
        const MainSettingRow &row = kMainSettingRows[i];
        SCOPED_TRACE(std::string(row.name));
        EXPECT_EQ(static_cast<std::size_t>(row.setting), i);
        EXPECT_EQ(FindMainSetting(row.name), row.setting);
        const std::optional<Key> key = FindKey(row.name);
        ASSERT_TRUE(key.has_value()) << "every setting is a key of the configuration";
        EXPECT_EQ(defaults.*row.field, Row(*key).intDefault);
    }
    // A name without a row must give an empty result, not some default setting.
    EXPECT_EQ(FindMainSetting("volume"), std::nullopt);
    MainSettings s;
    // Setting one value must leave the others alone, so safire still has its default of 4.
    Set(s, MainSetting::sa, 2);
    EXPECT_EQ(s.sa, 2);
    EXPECT_EQ(Get(s, MainSetting::safire), 4);
}

} // namespace
} // namespace velmor::ui

// Look-ups over the main window's hit tables.
#include "ui/MainHitTable.h"

namespace velmor::ui {

std::optional<SkinRect> AreaOf(MainControl control, bool shade) {
    const std::span<const HitRow> rows = shade ? std::span<const HitRow>(kShadeHitRows)
                                               : std::span<const HitRow>(kNormalHitRows);
    for (const HitRow &row : rows) {
        if (row.control == control)
            return row.area;
    }
    return std::nullopt;
}

// A control the mode lacks, such as Volume in windowshade mode, counts as not hit, so callers need
// no mode check of their own.
bool InArea(MainControl control, bool shade, int x, int y) {
    const std::optional<SkinRect> area = AreaOf(control, shade);
    return area && area->Contains(x, y);
}

// Callers must filter out TransportButton::None first, because it matches no row and would come
// back as Play.
MainCommand TransportCommand(TransportButton button, bool shift, bool ctrl) {
    for (const TransportCommands &row : kTransportCommands) {
        if (row.button == button)
            return ctrl ? row.ctrl : shift ? row.shift : row.plain;
    }
    return MainCommand::Play; // not reached: every button but None has a row
}

// The spans carry only x bounds, so this area test is what limits y. Within the area the spans
// adjoin without gaps in both modes.
TransportButton TransportAt(bool shade, int x, int y) {
    if (!InArea(MainControl::Transport, shade, x, y))
        return TransportButton::None;
    const std::span<const TransportSpan> spans =
        shade ? std::span<const TransportSpan>(kShadeTransportSpans)
              : std::span<const TransportSpan>(kNormalTransportSpans);
    for (const TransportSpan &span : spans) {
        if (x >= span.left && x <= span.right)
            return span.button;
    }
    return TransportButton::None;
}

// The buttons cover less than kClutterZone: (10, 30) lies in the zone but gives None. The rows
// hold normal-mode positions, and no mode is checked here.
ClutterButton ClutterAt(int x, int y) {
    for (const ClutterRow &row : kClutterRows) {
        if (row.area.Contains(x, y))
            return row.button;
    }
    return ClutterButton::None;
}

// Row order settles overlaps: in windowshade mode x 215 belongs to both the next and eject rows,
// and next wins.
MainMenuKind RightClickMenu(bool shade, int x, int y, bool positionBarActive) {
    for (const RightClickRow &row : kRightClickRows) {
        const std::optional<SkinRect> &area = shade ? row.shade : row.normal;
        if (!area || !area->Contains(x, y))
            continue;
        // Skipping the row instead of returning lets the search run on. No later row covers the
        // seek bar, so a click there while it is inactive opens the main menu.
        if (row.needsActivePositionBar && !positionBarActive)
            continue;
        return row.menu;
    }
    return MainMenuKind::Main;
}

// The title bar row spans the title buttons and must stay after them: (250, 5) gives slot 3, and
// would give 6 if the order were reversed.
int CursorSlotAt(bool shade, int x, int y) {
    const std::span<const CursorRow> rows = shade ? std::span<const CursorRow>(kShadeCursorRows)
                                                  : std::span<const CursorRow>(kNormalCursorRows);
    for (const CursorRow &row : rows) {
        if (row.area.Contains(x, y))
            return row.slot;
    }
    return shade ? kShadeCursorElsewhere : kNormalCursorElsewhere;
}

// The parts are views into text81, so its characters must outlive the result. The result has
// kToolTipCount entries, and text beyond the last of them is ignored.
std::vector<std::u16string_view> SplitToolTipTexts(std::u16string_view text81) {
    std::vector<std::u16string_view> parts;
    parts.reserve(kToolTipCount);
    std::size_t start = 0;
    while (parts.size() < static_cast<std::size_t>(kToolTipCount)) {
        // After the final part, start is size + 1, where substr would throw. A start equal to the
        // size is still valid: it is the empty part after a trailing bar.
        if (start > text81.size()) {
            parts.emplace_back();
            continue;
        }
        const std::size_t bar = text81.find(u'|', start);
        const std::size_t end = bar == std::u16string_view::npos ? text81.size() : bar;
        parts.push_back(text81.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

} // namespace velmor::ui

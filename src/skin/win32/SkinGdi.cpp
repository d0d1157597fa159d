// Loading the skin's bitmaps into surfaces, the fonts, brushes, palette and cursors, window
// regions, and the presentation of the composition surfaces.
#include "skin/win32/SkinGdi.h"

#include "base/PathText.h"
#include "base/Text.h"

#include <algorithm>
#include <set>
#include <vector>

namespace velmor {
namespace {

// Turns a skin package into GDI objects and copies the composed surfaces to windows. Load begins
// with Unload, then fills the bitmap set and the colours, from which the surfaces, palette, fonts
// and brushes are made, so that order matters. Cursors go their own way: LoadCursors clears the
// slots and notes where to read, and Cursor loads a slot on demand. The bitmap lock covers
// loading, unloading, font creation and presenting, and loaded_ keeps presenting off while there
// is no skin.
const wchar_t *W(const std::u16string &s) {
    return reinterpret_cast<const wchar_t *>(s.c_str());
}

COLORREF Nearest(HDC screen, ColourRef colour) {
    const COLORREF c = GetNearestColor(screen, colour);
    return c == CLR_INVALID ? colour : c;
}

int TextHeight(HFONT font) {
    WindowDc screen(nullptr);
    // Declared after screen, so it is destroyed first: the old font is back in the DC before the
    // DC is released.
    SelectedObject selected(screen.Get(), font);
    TEXTMETRICW metrics{};
    if (!GetTextMetricsW(screen.Get(), &metrics))
        return 1;
    return std::max<int>(metrics.tmHeight, 1);
}

HFONT MakeFont(int height, int weight, DWORD precision, DWORD quality, int charset,
               const std::u16string &face) {
    return CreateFontW(height, 0, 0, 0, weight, FALSE, FALSE, FALSE, static_cast<DWORD>(charset),
                       precision, CLIP_DEFAULT_PRECIS, quality, DEFAULT_PITCH | FF_DONTCARE, W(face));
}

} // namespace

std::optional<std::vector<std::uint8_t>> ResourceBytes(HMODULE module, int id, LPCWSTR type) {
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), type);
    if (!found)
        return std::nullopt;
    HGLOBAL loaded = LoadResource(module, found);
    const DWORD size = SizeofResource(module, found);
    const auto *bytes = static_cast<const std::uint8_t *>(loaded ? LockResource(loaded) : nullptr);
    if (!bytes)
        return std::nullopt;
    // The locked bytes belong to the module, so the caller gets a copy that does not depend on the
    // module staying loaded.
    return std::vector<std::uint8_t>(bytes, bytes + size);
}

std::optional<std::vector<std::uint8_t>> ResourceSkinSource::SkinFile(std::string_view name) {
    return package_.ReadSkinFile(name);
}

std::optional<std::vector<std::uint8_t>> ResourceSkinSource::BuiltInBitmap(int resource) {
    // A bitmap resource has no BITMAPFILEHEADER, so these bytes start at the info header, unlike
    // those of a .bmp file. The cast gives the wide type whether or not UNICODE is defined.
    return ResourceBytes(program_, resource, reinterpret_cast<LPCWSTR>(RT_BITMAP));
}

std::u16string ChooseFontFace(const SkinFontChoice &choice, const PlaylistColours &colours) {
    if (choice.customPlaylistFont && !choice.customFace.empty())
        return choice.customFace;
    if (!colours.font.empty())
        return colours.font;
    return choice.fallbackFace;
}

void SkinGdi::Load(const SkinPackage &package, HMODULE program, const SkinFontChoice &fonts) {
    // Called before the lock is taken, because Unload may sleep until a drawing ends, and that
    // drawing may itself need the bitmap lock.
    Unload();
    RecursiveLock lock(bitmapLock_);
    ResourceSkinSource source(package, program);
    bitmaps_ = SkinBitmapSet::Load(source, package.EffectiveDir().empty());
    colours_ = package.Colours();
    pluginColours_ = ReadPluginColours(bitmaps_.Get(SkinBitmap::GenEx));
    main_ = DibSurface::Create(kMainWidth, kMainHeight);
    if (main_)
        compose::MainBackground(main_->View(), bitmaps_);
    eq_ = DibSurface::Create(kEqWidth, kEqHeight);
    if (eq_)
        compose::EqBackground(eq_->View(), bitmaps_);
    vis_ = VisSurface::Create(bitmaps_.Vis());

    // A display that works with a palette gets one made of main.bmp's colours.
    WindowDc screen(nullptr);
    if ((GetDeviceCaps(screen.Get(), RASTERCAPS) & RC_PALETTE) && bitmaps_.Get(SkinBitmap::Main)) {
        // Collects distinct pixel values in the order they appear and stops at 256, the most this
        // palette holds; colours found later in the image get no entry.
        std::set<std::uint32_t> seen;
        std::vector<PALETTEENTRY> entries;
        for (const std::uint32_t p : bitmaps_.Get(SkinBitmap::Main)->Pixels()) {
            if (entries.size() == 256)
                break;
            if (seen.insert(p).second) {
                const Rgb c = UnpackRgb(p);
                entries.push_back({c.r, c.g, c.b, 0});
            }
        }
        // LOGPALETTE already contains one entry, so the buffer has room for one more than needed:
        // 256 entries take 8 + 256 * 4 = 1032 bytes.
        std::vector<std::uint8_t> storage(sizeof(LOGPALETTE) + entries.size() * sizeof(PALETTEENTRY));
        auto *logical = reinterpret_cast<LOGPALETTE *>(storage.data());
        logical->palVersion = 0x300;
        logical->palNumEntries = static_cast<WORD>(entries.size());
        std::copy(entries.begin(), entries.end(), logical->palPalEntry);
        palette_.Reset(CreatePalette(logical));
    }
    loaded_ = true;
    // Needs colours_ and the title colours of bitmaps_, both set above. It takes the bitmap lock
    // again, which works because the lock is recursive.
    CreateFonts(fonts);
}

// Waits before locking, since a drawing that needs the bitmap lock could never finish if it were
// held here. Pointers and handles obtained earlier from the accessors are invalid afterwards. The
// cursor slots are left alone; LoadCursors resets those.
void SkinGdi::Unload() {
    // The visualization thread may be drawing into the vis surface right now.
    while (visDrawing_.Busy())
        Sleep(50);
    RecursiveLock lock(bitmapLock_);
    loaded_ = false;
    mainDouble_.reset();
    main_.reset();
    eqDouble_.reset();
    eq_.reset();
    vis_.reset();
    palette_.Reset();
    playlistFont_.Reset();
    smallFont_.Reset();
    osdFont_.Reset();
    selectedBrush_.Reset();
    normalBrush_.Reset();
    titleBrush_.Reset();
    bitmaps_ = SkinBitmapSet();
}

// Uses the colours and bitmaps already loaded, so it can run again when only the font settings
// change. notify is called after this scope gives up the lock; Load, which still holds it, passes
// none.
void SkinGdi::CreateFonts(const SkinFontChoice &fonts, const std::function<void()> &notify) {
    {
        RecursiveLock lock(bitmapLock_);
        const std::u16string face = ChooseFontFace(fonts, colours_);
        // A negative height asks for a character height, a positive one for a cell height
        // including internal leading. A size of 11 is passed as -11, while the OSD font's 28 is a
        // cell height.
        playlistFont_.Reset(MakeFont(-fonts.playlistFontSize, FW_NORMAL, OUT_DEFAULT_PRECIS,
                                     DRAFT_QUALITY, fonts.charset, face));
        smallFont_.Reset(MakeFont(-10, FW_NORMAL, OUT_DEFAULT_PRECIS, DRAFT_QUALITY, fonts.charset, face));
        osdFont_.Reset(MakeFont(28, FW_SEMIBOLD, OUT_OUTLINE_PRECIS, ANTIALIASED_QUALITY,
                                fonts.charset, face));
        // Measured again after each font change; a font that could not be made counts as height 1,
        // so the heights are never zero.
        rowHeight_ = playlistFont_ ? TextHeight(playlistFont_.Get()) : 1;
        smallHeight_ = smallFont_ ? TextHeight(smallFont_.Get()) : 1;
        WindowDc screen(nullptr);
        selectedBrush_.Reset(CreateSolidBrush(Nearest(screen.Get(), colours_.selectedBg)));
        normalBrush_.Reset(CreateSolidBrush(Nearest(screen.Get(), colours_.normalBg)));
        const Rgb title = bitmaps_.Title().background;
        titleBrush_.Reset(CreateSolidBrush(Nearest(screen.Get(), MakeColourRef(title.r, title.g, title.b))));
    }
    if (notify)
        notify();
}

void SkinGdi::LoadCursors(const SkinPackage &package, HMODULE program) {
    for (CursorHandle &cursor : cursors_)
        cursor.Reset();
    cursorLoaded_.fill(false);
    // Only the address is kept, so the package must outlive every later call of Cursor that still
    // has a slot to load.
    cursorPackage_ = &package;
    cursorProgram_ = program;
}

HCURSOR SkinGdi::Cursor(std::size_t slot) {
    if (slot >= cursors_.size())
        return nullptr;
    CursorHandle &cursor = cursors_[slot];
    if (cursorLoaded_[slot] || cursorPackage_ == nullptr)
        return cursor.Get();
    // Set before trying, so a slot for which both loads fail stays null and is not tried again on
    // each request.
    cursorLoaded_[slot] = true;
    const CursorSlotRow &row = kCursorSlots[slot];
    if (!cursorPackage_->SkinName().empty()) {
        const std::u16string path = cursorPackage_->SkinFilePath(row.file);
        if (!path.empty())
            cursor.Reset(static_cast<HCURSOR>(LoadImageW(nullptr, W(path), IMAGE_CURSOR, 0, 0,
                                                         LR_LOADFROMFILE | LR_DEFAULTSIZE)));
    }
    // Reached when the skin has no name, no path for this slot or an unreadable file. LR_SHARED is
    // not passed, so the cursor is the slot's own to destroy.
    if (!cursor)
        cursor.Reset(static_cast<HCURSOR>(LoadImageW(cursorProgram_, MAKEINTRESOURCEW(row.builtIn),
                                                     IMAGE_CURSOR, 0, 0, LR_DEFAULTSIZE)));
    return cursor.Get();
}

void SkinGdi::LoadAllCursors() {
    for (std::size_t slot = 0; slot < kCursorSlotCount; ++slot)
        (void)Cursor(slot);
}

BitmapHandle SkinGdi::CreateGenexBitmap() const {
    const Image *genex = bitmaps_.Get(SkinBitmap::GenEx);
    return genex ? CreateBitmapOf(*genex) : BitmapHandle();
}

void SkinGdi::RealizePalette(HDC dc) const {
    if (!palette_)
        return;
    // FALSE lets the palette act as a foreground palette when the window has the focus. The :: on
    // the next call picks the Win32 function; without it the member would call itself.
    SelectPalette(dc, palette_.Get(), FALSE);
    ::RealizePalette(dc);
}

// The caller holds the bitmap lock. r is in normal-size coordinates: at double size {10, 20, 30,
// 5} is copied to 20, 40 with size 60 x 10. If the doubled surface cannot be made, nothing is
// drawn and the next call tries again.
void SkinGdi::Present(HDC window, DibSurface &surface, std::unique_ptr<DibSurface> &doubled, Rect r,
                      bool doubleSize) {
    if (!doubleSize) {
        doubled.reset();
        BitBlt(window, r.x, r.y, r.w, r.h, surface.Dc(), r.x, r.y, SRCCOPY);
        return;
    }
    if (!doubled) {
        doubled = DibSurface::Create(surface.Width() * 2, surface.Height() * 2);
        if (!doubled)
            return;
        // A new surface is filled whole because later calls refresh only r. While it is cached, a
        // change to the normal surface reaches it only when a rectangle covering that change is
        // presented.
        DoubleInto(doubled->View(), surface.View(), {0, 0, surface.Width(), surface.Height()});
    } else {
        DoubleInto(doubled->View(), surface.View(), r);
    }
    BitBlt(window, 2 * r.x, 2 * r.y, 2 * r.w, 2 * r.h, doubled->Dc(), 2 * r.x, 2 * r.y, SRCCOPY);
}

void SkinGdi::PresentMain(HDC window, Rect r, bool doubleSize) {
    RecursiveLock lock(bitmapLock_);
    // Tested under the lock, so Unload cannot free the surface between the test and the copy.
    if (loaded_ && main_)
        Present(window, *main_, mainDouble_, r, doubleSize);
}

void SkinGdi::PresentEq(HDC window, Rect r, bool doubleSize) {
    RecursiveLock lock(bitmapLock_);
    if (loaded_ && eq_)
        Present(window, *eq_, eqDouble_, r, doubleSize);
}

RegionHandle MakeWindowRegion(const SkinRegion &region, int scale) {
    if (region.pointCounts.empty())
        return RegionHandle();
    std::vector<POINT> points;
    points.reserve(region.coordinates.size() / 2);
    // Coordinates come from a skin file: kept far inside what GDI takes, never overflowing.
    const auto scaled = [scale](std::int32_t v) {
        // Multiplied in 64 bits: 2000000000 at scale 2 is 4000000000, too large for 32 bits, and
        // is then clamped to 1000000.
        return static_cast<LONG>(std::clamp<std::int64_t>(std::int64_t{v} * scale, -1000000, 1000000));
    };
    // Coordinates are x, y pairs; a last value without a partner is ignored.
    for (std::size_t i = 0; i + 1 < region.coordinates.size(); i += 2)
        points.push_back({scaled(region.coordinates[i]), scaled(region.coordinates[i + 1])});
    std::vector<INT> counts(region.pointCounts.begin(), region.pointCounts.end());
    std::size_t total = 0;
    for (const INT c : counts)
        total += static_cast<std::size_t>(c);
    // GDI reads as many points as the counts add up to and is never told the array's length.
    // Counts of 4 and 3 need exactly 7 points, or 14 coordinates; on a mismatch the result is an
    // empty handle.
    if (total != points.size())
        return RegionHandle();
    return RegionHandle(
        CreatePolyPolygonRgn(points.data(), counts.data(), static_cast<int>(counts.size()), WINDING));
}

} // namespace velmor

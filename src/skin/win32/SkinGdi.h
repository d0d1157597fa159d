// The skin's GDI side: the loaded bitmap set with its surfaces (composition, double size,
// equalizer, visualization), the palette, the fonts and brushes, the cursor slots, window
// regions and the presentation at normal and double size. One object per process, owned by the
// App; the UI thread loads and unloads it, the visualization thread draws into the vis surface
// under the locks.
#pragma once

#include "skin/Compositor.h"
#include "skin/SkinBitmapSet.h"
#include "skin/SkinCursors.h"
#include "skin/SkinPackage.h"
#include "skin/win32/DibSurface.h"
#include "base/win32/Handles.h"
#include "skin/win32/SkinLocks.h"

#include <windows.h>

#include <array>
#include <functional>
#include <memory>
#include <string>

namespace velmor {

// The program's own bitmaps (a packed DIB per resource number) and the skin's files.
class ResourceSkinSource final : public SkinFileSource {
public:
    ResourceSkinSource(const SkinPackage &package, HMODULE program)
        : package_(package), program_(program) {}
    std::optional<std::vector<std::uint8_t>> SkinFile(std::string_view name) override;
    std::optional<std::vector<std::uint8_t>> BuiltInBitmap(int resource) override;

private:
    const SkinPackage &package_;
    HMODULE program_;
};

// The bytes of a resource of the module (nullopt when missing).
std::optional<std::vector<std::uint8_t>> ResourceBytes(HMODULE module, int id, LPCWSTR type);

// What the fonts are made from (settings and built-in texts, read by the caller).
struct SkinFontChoice {
    int playlistFontSize = 11;               // `pe_fontsize`
    bool customPlaylistFont = true;          // `custom_plfont`
    std::u16string customFace = u"Arial";    // `playlist_custom_font`
    std::u16string fallbackFace = u"Arial Unicode MS"; // built-in text 111
    int charset = DEFAULT_CHARSET;           // built-in text 112
};

// The face the fonts use: the custom one when on and not empty, else pledit.txt's, else the
// fallback.
std::u16string ChooseFontFace(const SkinFontChoice &choice, const PlaylistColours &colours);

class SkinGdi {
public:
    SkinGdi() = default;
    SkinGdi(const SkinGdi &) = delete;
    SkinGdi &operator=(const SkinGdi &) = delete;
    ~SkinGdi() { Unload(); }

    // LoadSkinBitmaps: unloads first, loads every bitmap of the set (skin files through the
    // package, else the program's), creates the surfaces, the visualization surface with the
    // skin's colours, the palette, the fonts and brushes. Under the bitmap lock.
    void Load(const SkinPackage &package, HMODULE program, const SkinFontChoice &fonts);
    // UnloadSkinBitmaps: waits (50 ms steps) until no visualization drawing is in progress,
    // then under the bitmap lock deletes everything. Drawing while unloaded does nothing.
    void Unload();
    bool Loaded() const { return loaded_; }

    // Deletes and re-creates the fonts and brushes (and the title colours); notify is called
    // afterwards (message-interface code 629 in the player).
    void CreateFonts(const SkinFontChoice &fonts, const std::function<void()> &notify = {});

    // LoadSkinCursors: every slot from the skin's file when the skin name is not empty, else
    // (or when that fails) the built-in cursor; a slot stays empty only when both fail. The
    // slots load when first asked for (29 cursors cost a good part of a start, and none shows
    // before the pointer is over a window): package is read then, so it stays loaded with the
    // same skin until the next LoadCursors.
    void LoadCursors(const SkinPackage &package, HMODULE program);
    // The slot's cursor, loaded now if it was not yet; null for a slot past the set.
    HCURSOR Cursor(std::size_t slot);
    // Every slot not loaded yet, loaded now (the start does it after the first paint).
    void LoadAllCursors();

    const SkinBitmapSet &Bitmaps() const { return bitmaps_; }
    const PlaylistColours &Colours() const { return colours_; }
    const PluginColours &PluginColoursOf() const { return pluginColours_; }
    DibSurface *MainSurface() { return main_.get(); }
    DibSurface *EqSurface() { return eq_.get(); }
    VisSurface *Vis() { return vis_.get(); }
    HFONT PlaylistFont() const { return playlistFont_.Get(); }
    HFONT SmallFont() const { return smallFont_.Get(); }
    HFONT OsdFont() const { return osdFont_.Get(); }
    int PlaylistRowHeight() const { return rowHeight_; }
    int SmallFontHeight() const { return smallHeight_; }
    HBRUSH SelectedBrush() const { return selectedBrush_.Get(); }
    HBRUSH NormalBrush() const { return normalBrush_.Get(); }
    HBRUSH TitleBrush() const { return titleBrush_.Get(); }
    HPALETTE Palette() const { return palette_.Get(); }
    // A fresh genex.bmp for a plug-in (the skin's, else the built-in one); the caller owns it.
    BitmapHandle CreateGenexBitmap() const;

    // RealizeSkinPalette: selects and realizes the palette into a window DC when there is one.
    void RealizePalette(HDC dc) const;
    // PresentMainRect / PresentEqRect: copies a rectangle of the surface to the window DC; at
    // double size through the cached 550 x 232 surface (made, and filled whole, on first use;
    // dropped at the next normal-size presentation). Nothing happens while unloaded.
    void PresentMain(HDC window, Rect r, bool doubleSize);
    void PresentEq(HDC window, Rect r, bool doubleSize);

    RecursiveMutex &BitmapLock() { return bitmapLock_; }
    RecursiveMutex &WindowContextLock() { return windowLock_; }
    VisDrawingCount &VisDrawing() { return visDrawing_; }

private:
    void Present(HDC window, DibSurface &surface, std::unique_ptr<DibSurface> &doubled, Rect r,
                 bool doubleSize);

    RecursiveMutex bitmapLock_;
    RecursiveMutex windowLock_;
    VisDrawingCount visDrawing_;
    bool loaded_ = false;
    SkinBitmapSet bitmaps_;
    PlaylistColours colours_;
    PluginColours pluginColours_ = kDefaultPluginColours;
    std::unique_ptr<DibSurface> main_;
    std::unique_ptr<DibSurface> mainDouble_;
    std::unique_ptr<DibSurface> eq_;
    std::unique_ptr<DibSurface> eqDouble_;
    std::unique_ptr<VisSurface> vis_;
    PaletteHandle palette_;
    FontHandle playlistFont_;
    FontHandle smallFont_;
    FontHandle osdFont_;
    int rowHeight_ = 1;
    int smallHeight_ = 1;
    BrushHandle selectedBrush_;
    BrushHandle normalBrush_;
    BrushHandle titleBrush_;
    std::array<CursorHandle, kCursorSlotCount> cursors_;
    std::array<bool, kCursorSlotCount> cursorLoaded_{};
    const SkinPackage *cursorPackage_ = nullptr;
    HMODULE cursorProgram_ = nullptr;
};

// The window shape of a skin region at the given scale (1 or 2); empty when the region has no
// polygons (the window keeps its rectangle).
RegionHandle MakeWindowRegion(const SkinRegion &region, int scale);

} // namespace velmor

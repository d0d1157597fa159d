// The GDI side of the skin: the surfaces and their presentation (exact at 1x, pixel-doubled at
// 2x, also on a real window of the rig's display), the visualization surface, fonts, brushes,
// cursor slots with their fall-back, window regions and the locks.
#include "skin/win32/SkinGdi.h"

#include "../SkinTestSupport.h"
#include "platform/IniProfileFile.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstring>
#include <thread>

namespace velmor {
namespace {

HMODULE Program() {
    static HMODULE module = [] {
        const std::u16string exe = testing::HostPathForCode(VELMOR_EXE);
        return LoadLibraryExW(reinterpret_cast<const wchar_t *>(exe.c_str()), nullptr,
                              LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    }();
    return module;
}

// A player's skin files: a temporary folder with Skins/ and an ini file.
class SkinSetup {
public:
    SkinSetup()
        : fs_(testing::MakeHostFileSystem()), ini_(*fs_, tmp_.Wide(u"Velmor.ini")),
          package_({*fs_, ini_, "skin_clean_up", tmp_.Wide(u"Skins"), tmp_.Wide(u"VLS5.TMP"), {}}) {
        std::filesystem::create_directories(tmp_.Path() / "Skins");
    }
    std::filesystem::path Skins() const { return tmp_.Path() / "Skins"; }
    SkinPackage &Package() { return package_; }

private:
    testing::TempDir tmp_;
    std::unique_ptr<FileSystem> fs_;
    IniProfileFile ini_;
    SkinPackage package_;
};

Image Read(HDC dc, HBITMAP bitmap, int w, int h) {
    Image image(w, h);
    BITMAPINFO request{};
    request.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    GetDIBits(dc, bitmap, 0, static_cast<UINT>(h), image.Pixels().data(), &request, DIB_RGB_COLORS);
    for (std::uint32_t &p : image.Pixels())
        p &= 0xFFFFFF;
    return image;
}

TEST(SkinGdi, PresentsExactlyAtBothSizes) {
    ASSERT_TRUE(Program());
    SkinSetup setup;
    setup.Package().Load(u"");
    SkinGdi gdi;
    gdi.Load(setup.Package(), Program(), {});
    ASSERT_TRUE(gdi.Loaded());
    MainLook look;
    look.play = PlayState::Playing;
    look.time = TimeLook{4, 20, false, false};
    look.position = 99;
    look.title = u"EXACT";
    {
        RecursiveLock lock(gdi.BitmapLock());
        const PixelView surface = gdi.MainSurface()->View();
        compose::MainBackground(surface, gdi.Bitmaps());
        compose::TimeDigits(surface, gdi.Bitmaps(), *look.time);
    }
    // What the compositor says the picture is, drawn the same way.
    Image expected(kMainWidth, kMainHeight);
    compose::MainBackground(expected.View(), gdi.Bitmaps());
    compose::TimeDigits(expected.View(), gdi.Bitmaps(), *look.time);
    EXPECT_EQ(gdi.MainSurface()->Snapshot(), expected);

    // Present into a screen-compatible bitmap, as into a window.
    WindowDc screen(nullptr);
    MemoryDcHandle target(CreateCompatibleDC(screen.Get()));
    BitmapHandle targetBitmap(CreateCompatibleBitmap(screen.Get(), 550, 232));
    {
        SelectedObject selected(target.Get(), targetBitmap.Get());
        gdi.PresentMain(target.Get(), {0, 0, kMainWidth, kMainHeight}, false);
    }
    EXPECT_EQ(Crop(Read(screen.Get(), targetBitmap.Get(), 550, 232), {0, 0, 275, 116}), expected);
    {
        SelectedObject selected(target.Get(), targetBitmap.Get());
        gdi.PresentMain(target.Get(), {0, 0, kMainWidth, kMainHeight}, true);
    }
    EXPECT_EQ(Read(screen.Get(), targetBitmap.Get(), 550, 232), Doubled(expected));

    // A change of one element presents only its rectangle, doubled through the cached surface.
    {
        RecursiveLock lock(gdi.BitmapLock());
        compose::PositionBar(gdi.MainSurface()->View(), gdi.Bitmaps(), *look.position, false);
        compose::PositionBar(expected.View(), gdi.Bitmaps(), *look.position, false);
        SelectedObject selected(target.Get(), targetBitmap.Get());
        gdi.PresentMain(target.Get(), kPositionBar, true);
    }
    EXPECT_EQ(Read(screen.Get(), targetBitmap.Get(), 550, 232), Doubled(expected));
}

LRESULT CALLBACK TestWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        auto *gdi = reinterpret_cast<SkinGdi *>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        const bool doubled = GetPropW(hwnd, L"doubled") != nullptr;
        {
            RecursiveLock lock(gdi->WindowContextLock());
            gdi->PresentMain(ps.hdc, {0, 0, kMainWidth, kMainHeight}, doubled);
        }
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

// The window's pixels as the display shows them.
Image Screenshot(HWND window, int w, int h) {
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    WindowDc screen(nullptr);
    MemoryDcHandle dc(CreateCompatibleDC(screen.Get()));
    BitmapHandle bitmap(CreateCompatibleBitmap(screen.Get(), w, h));
    {
        SelectedObject selected(dc.Get(), bitmap.Get());
        BitBlt(dc.Get(), 0, 0, w, h, screen.Get(), origin.x, origin.y, SRCCOPY);
    }
    return Read(screen.Get(), bitmap.Get(), w, h);
}

TEST(SkinGdi, RealWindowShowsTheCompositorsPixels) {
    ASSERT_TRUE(Program());
    SkinSetup setup;
    setup.Package().Load(u"");
    SkinGdi gdi;
    gdi.Load(setup.Package(), Program(), {});
    MainLook look;
    look.shuffle = true;
    look.volume = 77;
    const RenderResult expected = RenderWindow(gdi.Bitmaps(), {}, {look, 1});
    Blit(gdi.MainSurface()->View(), 0, 0, expected.image, 0, 0, kMainWidth, kMainHeight);

    WNDCLASSW wc{};
    wc.lpfnWndProc = TestWindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"VelmorSkinGdiTest";
    RegisterClassW(&wc);
    for (const int scale : {1, 2}) {
        SCOPED_TRACE(scale);
        const int w = kMainWidth * scale, h = kMainHeight * scale;
        HWND window = CreateWindowExW(WS_EX_TOPMOST, wc.lpszClassName, L"skin test", WS_POPUP, 10, 10,
                                      w, h, nullptr, nullptr, wc.hInstance, nullptr);
        ASSERT_TRUE(window);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&gdi));
        if (scale == 2)
            SetPropW(window, L"doubled", reinterpret_cast<HANDLE>(1));
        ShowWindow(window, SW_SHOWNOACTIVATE);
        UpdateWindow(window);
        const Image want = scale == 2 ? Doubled(expected.image) : expected.image;
        // The display shows the window once the X server has drawn it: wait for that, not a
        // fixed time.
        Image shot;
        const DWORD start = GetTickCount();
        do {
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageW(&msg);
            shot = Screenshot(window, w, h);
            if (shot == want)
                break;
            Sleep(20);
        } while (GetTickCount() - start < 10000);
        RemovePropW(window, L"doubled");
        DestroyWindow(window);
        ASSERT_EQ(shot.Width(), want.Width());
        int differing = 0;
        for (std::size_t i = 0; i < want.Pixels().size(); ++i)
            differing += shot.Pixels()[i] != want.Pixels()[i];
        EXPECT_EQ(differing, 0);
    }
    UnregisterClassW(wc.lpszClassName, wc.hInstance);
}

TEST(SkinGdi, VisualizationSurfaceIsBottomUpWithTheSkinsColours) {
    SkinSetup setup;
    setup.Package().Load(u"");
    SkinGdi gdi;
    gdi.Load(setup.Package(), Program(), {});
    VisSurface *vis = gdi.Vis();
    ASSERT_TRUE(vis);
    RGBQUAD table[24];
    ASSERT_EQ(GetDIBColorTable(vis->Dc(), 0, 24, table), 24u);
    for (std::size_t i = 0; i < 24; ++i) {
        const Rgb c = gdi.Bitmaps().Vis()[i];
        EXPECT_EQ((Rgb{table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue}), c) << i;
    }
    // Row 0 of the memory is the bottom line.
    vis->Pixels()[0] = 23;
    GdiFlush();
    EXPECT_EQ(GetPixel(vis->Dc(), 0, VisSurface::kHeight - 1),
              RGB(gdi.Bitmaps().Vis()[23].r, gdi.Bitmaps().Vis()[23].g, gdi.Bitmaps().Vis()[23].b));
    EXPECT_EQ(GetPixel(vis->Dc(), 0, 0), RGB(0, 0, 0));
}

TEST(SkinGdi, FontsFollowTheirFaceOrder) {
    PlaylistColours withFont;
    withFont.font = u"Tahoma";
    struct Case {
        bool custom;
        std::u16string customFace;
        const PlaylistColours *colours;
        std::u16string face;
    };
    const PlaylistColours none;
    const Case kCases[] = {
        {true, u"Courier New", &withFont, u"Courier New"},
        {true, u"", &withFont, u"Tahoma"},
        {false, u"Courier New", &withFont, u"Tahoma"},
        {false, u"Courier New", &none, u"Arial Unicode MS"},
    };
    for (const Case &c : kCases) {
        SkinFontChoice choice;
        choice.customPlaylistFont = c.custom;
        choice.customFace = c.customFace;
        EXPECT_EQ(ChooseFontFace(choice, *c.colours), c.face);
    }

    SkinSetup setup;
    setup.Package().Load(u"");
    SkinGdi gdi;
    SkinFontChoice choice;
    choice.playlistFontSize = 13;
    choice.customFace = u"Courier New";
    gdi.Load(setup.Package(), Program(), choice);
    LOGFONTW font{};
    ASSERT_TRUE(GetObjectW(gdi.PlaylistFont(), sizeof font, &font));
    EXPECT_EQ(font.lfHeight, -13);
    EXPECT_EQ(std::wstring(font.lfFaceName), L"Courier New");
    EXPECT_EQ(font.lfQuality, DRAFT_QUALITY);
    ASSERT_TRUE(GetObjectW(gdi.SmallFont(), sizeof font, &font));
    EXPECT_EQ(font.lfHeight, -10);
    ASSERT_TRUE(GetObjectW(gdi.OsdFont(), sizeof font, &font));
    EXPECT_EQ(font.lfHeight, 28);
    EXPECT_EQ(font.lfWeight, FW_SEMIBOLD);
    EXPECT_EQ(font.lfQuality, ANTIALIASED_QUALITY);
    EXPECT_GE(gdi.PlaylistRowHeight(), 1);

    LOGBRUSH brush{};
    ASSERT_TRUE(GetObjectW(gdi.SelectedBrush(), sizeof brush, &brush));
    EXPECT_EQ(brush.lbColor, RGB(0, 0, 198));
    ASSERT_TRUE(GetObjectW(gdi.TitleBrush(), sizeof brush, &brush));
    const Rgb title = gdi.Bitmaps().Title().background;
    EXPECT_EQ(brush.lbColor, RGB(title.r, title.g, title.b));

    int notified = 0;
    gdi.CreateFonts(choice, [&] { ++notified; });
    EXPECT_EQ(notified, 1);
}

// A .cur file of one 32x32 image with the given hotspot.
std::vector<std::uint8_t> CursorFile(int hotX, int hotY) {
    std::vector<std::uint8_t> body(40 + 32 * 32 * 4 + 32 * 4, 0);
    const BITMAPINFOHEADER header{sizeof(BITMAPINFOHEADER), 32, 64, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    std::memcpy(body.data(), &header, sizeof header);
    for (int i = 0; i < 32 * 32; ++i)
        body[40 + 4 * i + 3] = 0xFF; // opaque black
    std::vector<std::uint8_t> file = {0, 0, 2, 0, 1, 0, 32, 32, 0, 0,
                                      static_cast<std::uint8_t>(hotX), 0, static_cast<std::uint8_t>(hotY), 0};
    const std::uint32_t size = static_cast<std::uint32_t>(body.size()), offset = 22;
    for (const std::uint32_t v : {size, offset})
        for (int b = 0; b < 4; ++b)
            file.push_back(static_cast<std::uint8_t>(v >> (8 * b)));
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

POINT Hotspot(HCURSOR cursor) {
    ICONINFO info{};
    if (!GetIconInfo(cursor, &info))
        return {-1, -1};
    if (info.hbmMask)
        DeleteObject(info.hbmMask);
    if (info.hbmColor)
        DeleteObject(info.hbmColor);
    return {static_cast<LONG>(info.xHotspot), static_cast<LONG>(info.yHotspot)};
}

TEST(SkinGdi, CursorSlotsFallBackOneByOne) {
    SkinSetup setup;
    const std::filesystem::path dir = setup.Skins() / "Pointers";
    std::filesystem::create_directories(dir);
    testing::WriteBytes(dir / "Close.cur", CursorFile(5, 7));
    testing::WriteBytes(dir / "Min.cur", {1, 2, 3, 4}); // not a cursor
    setup.Package().Load(u"Pointers");
    SkinGdi gdi;
    gdi.LoadCursors(setup.Package(), Program());
    for (std::size_t slot = 0; slot < kCursorSlotCount; ++slot)
        EXPECT_TRUE(gdi.Cursor(slot)) << slot;
    // Slots 4 and 12 name Close.cur: the skin's; Min.cur (3, 10) is broken: the built-in 208.
    for (const std::size_t slot : {4u, 12u}) {
        const POINT hot = Hotspot(gdi.Cursor(slot));
        EXPECT_EQ(hot.x, 5) << slot;
        EXPECT_EQ(hot.y, 7) << slot;
    }
    SkinGdi builtIn;
    setup.Package().Load(u"");
    builtIn.LoadCursors(setup.Package(), Program());
    for (const std::size_t slot : {3u, 10u, 8u}) {
        EXPECT_EQ(Hotspot(gdi.Cursor(slot)).x, Hotspot(builtIn.Cursor(8)).x) << slot;
        EXPECT_EQ(Hotspot(gdi.Cursor(slot)).y, Hotspot(builtIn.Cursor(8)).y) << slot;
    }
    EXPECT_FALSE(gdi.Cursor(kCursorSlotCount));
    // Loaded again over the built-in skin, a slot read before from the skin's file is read anew.
    gdi.LoadCursors(setup.Package(), Program());
    EXPECT_EQ(Hotspot(gdi.Cursor(4)).x, Hotspot(builtIn.Cursor(4)).x);
    EXPECT_EQ(Hotspot(gdi.Cursor(4)).y, Hotspot(builtIn.Cursor(4)).y);
    EXPECT_NE(Hotspot(gdi.Cursor(4)).x, 5) << "the skin's Close.cur outlived the reload";
}

TEST(SkinGdi, WindowRegionsFromSkinShapes) {
    SkinRegion triangle;
    triangle.pointCounts = {3};
    triangle.coordinates = {0, 0, 100, 0, 0, 100};
    for (const int scale : {1, 2}) {
        const RegionHandle region = MakeWindowRegion(triangle, scale);
        ASSERT_TRUE(region);
        EXPECT_TRUE(PtInRegion(region.Get(), 10 * scale, 10 * scale));
        EXPECT_FALSE(PtInRegion(region.Get(), 90 * scale, 90 * scale));
        EXPECT_EQ(PtInRegion(region.Get(), 150, 10) != 0, scale == 2);
    }
    EXPECT_FALSE(MakeWindowRegion(SkinRegion{}, 1));
    SkinRegion huge;
    huge.pointCounts = {3};
    huge.coordinates = {2147483647, 0, -2147483647, 5, 0, 2147483647};
    EXPECT_TRUE(MakeWindowRegion(huge, 2)); // clamped, never overflowing
}

TEST(SkinGdi, LocksAreReentrantAndExclusive) {
    SkinGdi gdi;
    RecursiveLock outer(gdi.WindowContextLock());
    RecursiveLock inner(gdi.BitmapLock());
    RecursiveLock again(gdi.BitmapLock());
    std::atomic<int> tookIt{-1};
    std::thread other([&] {
        const bool took = gdi.BitmapLock().TryLock();
        if (took)
            gdi.BitmapLock().Unlock();
        tookIt = took ? 1 : 0;
    });
    other.join();
    EXPECT_EQ(tookIt, 0);
}

} // namespace
} // namespace velmor

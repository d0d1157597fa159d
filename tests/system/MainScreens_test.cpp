// The real main window on the X display equals the compositor's picture of its state: stopped,
// playing and paused, in normal mode, windowshade and double size, with the built-in skin and
// with the second bundled skin (that one with the song title in the bitmap font, so the title
// is compared too; the TrueType title and the moving analyser are the only areas left out).
#include "PngWriter.h"
#include "ScreenDriver.h"
#include "SystemTest.h"

#include "base/Text.h"
#include "platform/win32/FileSystemWin32.h"
#include "skin/SkinFolderSource.h"
#include "skin/SkinTextFiles.h"

#include <algorithm>
#include <set>

namespace velmor::systest {
namespace {

constexpr LPARAM kStatusCode = 104;
constexpr LPARAM kTimeCode = 105;
constexpr LPARAM kCountCode = 124;
constexpr WORD kPlay = 40045;
constexpr WORD kPause = 40046;
constexpr WORD kStop = 40047;
constexpr WORD kShade = 40064;
constexpr WORD kDoubleSize = 40165;

// A long mono 8-bit file at 8 kHz: 64 kbit/s, 8 kHz, one channel, and it never ends while the
// test looks (the capture device takes samples faster than real time).
constexpr int kToneSeconds = 1200;
constexpr int kRate = 8000;

std::string MonoTone() {
    const auto u32 = [](std::uint32_t v) {
        return std::string{static_cast<char>(v), static_cast<char>(v >> 8),
                           static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
    };
    const auto u16 = [](std::uint16_t v) {
        return std::string{static_cast<char>(v), static_cast<char>(v >> 8)};
    };
    const std::uint32_t bytes = kRate * kToneSeconds;
    std::string data(bytes, '\0');
    for (std::uint32_t i = 0; i < bytes; ++i)
        data[i] = static_cast<char>(128 + ((i / 10) % 2 ? 40 : -40)); // a 400 Hz square
    return "RIFF" + u32(36 + bytes) + "WAVE" + "fmt " + u32(16) + u16(1) + u16(1) + u32(kRate) +
           u32(kRate) + u16(1) + u16(8) + "data" + u32(bytes) + data;
}

enum class Look { Normal, Shade, Double };
constexpr Look kLooks[] = {Look::Normal, Look::Shade, Look::Double};
const wchar_t *LookName(Look look) {
    return look == Look::Normal ? L"normal" : look == Look::Shade ? L"shade" : L"double";
}

enum class Phase { Stopped, Playing, Paused, StoppedAfterPlay };
const wchar_t *PhaseName(Phase phase) {
    switch (phase) {
    case Phase::Stopped:
        return L"stopped";
    case Phase::Playing:
        return L"playing";
    case Phase::Paused:
        return L"paused";
    case Phase::StoppedAfterPlay:
        return L"stopped-again";
    }
    return L"";
}

struct SkinCase {
    const char *name;
    const char *iniKeys; // besides the common ones
    const char16_t *folder; // the skin's files in the generator's output; empty: built in
    bool bitmapTitle;
};
constexpr SkinCase kSkins[] = {
    {"Slate", "", u"", false},
    {"Dusk", "skin=Velmor Dusk.vsz\r\nbifont=1\r\n", u"dusk", true},
};

std::u16string ArtDir(std::u16string_view below) {
    std::u16string dir = u"Z:";
    for (const char c : std::string_view(VELMOR_SKIN_ART_DIR))
        dir.push_back(c == '/' ? u'\\' : static_cast<char16_t>(c));
    if (!below.empty())
        dir += u"\\" + std::u16string(below);
    return dir;
}

// The analyser area as the idle window shows it: cleared, with the grid dots in normal size
// (rows 0, 2, ... 14 from the bottom, colour 1 at even x), plain colour 0 in windowshade.
VisPixels ClearedVis(Look look) {
    VisPixels vis;
    if (look == Look::Shade) {
        vis.width = 38;
        vis.height = 5;
        vis.index.assign(38 * 5, 0);
        return vis;
    }
    const int s = look == Look::Double ? 2 : 1;
    vis.width = 76 * s;
    vis.height = 16 * s;
    vis.index.assign(static_cast<std::size_t>(vis.width * vis.height), 0);
    for (int y = 0; y < vis.height; ++y) {
        const int rowFromBottom = 15 - y / s;
        for (int x = 0; x < vis.width; ++x) {
            if (rowFromBottom % 2 == 0 && (x / s) % 2 == 0)
                vis.index[static_cast<std::size_t>(y * vis.width + x)] = 1;
        }
    }
    return vis;
}

class MainScreens : public SystemTest {
protected:
    MainScreens() { DrivesDesktop(); }

    // Every state in every look, for one skin.
    void Run(const SkinCase &skin);

    void LoadSkin(const SkinCase &skin) {
        skin_ = &skin;
        auto fs = MakeFileSystemWin32();
        SkinFolderSource source(*fs, skin.folder[0] ? ArtDir(skin.folder) : u"", ArtDir(u"builtin"));
        bitmaps_ = SkinBitmapSet::Load(source, skin.folder[0] == 0);
        ASSERT_NE(bitmaps_.Get(SkinBitmap::Main), nullptr) << "no skin art at " << VELMOR_SKIN_ART_DIR;
        regions_ = ReadRegions(source.SkinFile("region.txt"));
    }

    // The pixels outside the skin's window shape belong to whatever lies behind the window.
    void MaskOutsideShape(RenderResult &r, Look look) const {
        const SkinRegion &region =
            regions_[static_cast<std::size_t>(look == Look::Shade ? RegionSlot::MainShade : RegionSlot::Main)];
        if (region.pointCounts.empty())
            return;
        const int scale = look == Look::Double ? 2 : 1;
        std::vector<POINT> points;
        for (std::size_t i = 0; i + 1 < region.coordinates.size(); i += 2)
            points.push_back({region.coordinates[i] * scale, region.coordinates[i + 1] * scale});
        const std::vector<INT> counts(region.pointCounts.begin(), region.pointCounts.end());
        HRGN shape = CreatePolyPolygonRgn(points.data(), counts.data(), static_cast<int>(counts.size()),
                                          WINDING);
        for (int y = 0; y < r.image.Height(); ++y)
            for (int x = 0; x < r.image.Width(); ++x)
                if (!PtInRegion(shape, x, y))
                    r.masked.push_back({{x, y, 1, 1}, MaskKind::ChildWindow});
        DeleteObject(shape);
    }

    // The window's picture in one state, as the compositor draws it.
    RenderResult Expected(Look look, Phase phase, int seconds, bool blank) const {
        MainLook m;
        m.windowshade = look == Look::Shade;
        m.doubleSize = look == Look::Double;
        m.volume = 200;
        m.equalizerOpen = true;
        m.playlistOpen = true;
        const bool playing = phase == Phase::Playing || phase == Phase::Paused;
        m.play = phase == Phase::Playing  ? PlayState::Playing
                 : phase == Phase::Paused ? PlayState::Paused
                                          : PlayState::Stopped;
        if (playing) {
            m.time = TimeLook{seconds / 60, seconds % 60, false, blank};
            m.kbps = 64;
            m.khz = 8;
            m.position = seconds * 256 / kToneSeconds;
        } else {
            m.vis = ClearedVis(look);
        }
        m.channels = phase == Phase::Stopped ? 0 : 1;
        m.trueTypeTitle = !skin_->bitmapTitle;
        // The length is known once the file has played.
        m.title = phase == Phase::Stopped ? u"1. tone" : u"1. tone (20:00)";
        RenderResult r = RenderWindow(bitmaps_, {}, {m, look == Look::Double ? 2 : 1});
        MaskOutsideShape(r, look);
        return r;
    }

    void SetLook(HWND w, Look from, Look to) const {
        if (from == to)
            return;
        if (from == Look::Shade || to == Look::Shade)
            ASSERT_TRUE(SendCommand(w, kShade).answered);
        if (from == Look::Double || to == Look::Double)
            ASSERT_TRUE(SendCommand(w, kDoubleSize).answered);
    }

    // Takes pictures until one equals a candidate of the state (the time display may lag the
    // position by a tick, so every second between the readings before and after counts).
    ::testing::AssertionResult Shows(HWND w, Look look, Phase phase) const {
        std::optional<Image> shot;
        std::vector<RenderResult> candidates;
        const bool matched = WaitUntil(
            [&] {
                const int before = static_cast<int>(SendCode(w, kTimeCode, 0).value);
                shot = GrabFromX(w, Folder().Dir());
                const int after = static_cast<int>(SendCode(w, kTimeCode, 0).value);
                if (!shot)
                    return false;
                candidates.clear();
                if (phase == Phase::Playing || phase == Phase::Paused) {
                    for (int s = std::max(before / 1000 - 1, 0); s <= after / 1000; ++s) {
                        candidates.push_back(Expected(look, phase, s, false));
                        if (phase == Phase::Paused)
                            candidates.push_back(Expected(look, phase, s, true));
                    }
                } else {
                    candidates.push_back(Expected(look, phase, 0, false));
                }
                return std::any_of(candidates.begin(), candidates.end(), [&](const RenderResult &c) {
                    const PictureDifference d = Compare(*shot, c);
                    return !d.sizeDiffers && d.differing == 0;
                });
            },
            20000);
        if (matched)
            return ::testing::AssertionSuccess();
        const std::wstring name = std::wstring(LookName(look)) + L"-" + PhaseName(phase);
        if (!shot)
            return ::testing::AssertionFailure() << "no picture of the window from the X display";
        // The nearest candidate goes next to the log.
        const auto nearest = std::min_element(
            candidates.begin(), candidates.end(), [&](const RenderResult &a, const RenderResult &b) {
                return Compare(*shot, a).differing < Compare(*shot, b).differing;
            });
        const PictureDifference d = Compare(*shot, *nearest);
        WriteComparison(Folder().Dir(), name, *shot, *nearest);
        return ::testing::AssertionFailure()
               << ToUtf8(name) << ": " << d.differing << " pixels differ, the first at (" << d.firstX
               << "," << d.firstY << "); picture " << shot->Width() << "x" << shot->Height()
               << ", expected " << nearest->image.Width() << "x" << nearest->image.Height()
               << "; the pictures are in " << ToUtf8(Folder().Dir());
    }

    void EachLook(HWND w, Phase phase) const {
        Look current = Look::Normal;
        for (const Look look : kLooks) {
            SetLook(w, current, look);
            current = look;
            EXPECT_TRUE(Shows(w, look, phase));
        }
        SetLook(w, current, Look::Normal);
    }

    const SkinCase *skin_ = nullptr;
    SkinBitmapSet bitmaps_;
    std::array<SkinRegion, kRegionSlotCount> regions_;
};

void MainScreens::Run(const SkinCase &skin) {
    LoadSkin(skin);
    if (HasFatalFailure())
        return;
    // Out of the way of the other tests' windows; nothing that pops up over it.
    const std::string ini = std::string(kQuietIni) +
                            "[Velmor]\r\nwx=640\r\nwy=400\r\nhilite=0\r\nttips=0\r\n"
                            "autoscrollname=0\r\nvolume=200\r\n" +
                            skin.iniKeys;
    ASSERT_TRUE(Folder().WriteIni(ini));
    const std::wstring tone = Folder().Path(L"tone.wav");
    ASSERT_TRUE(WriteFileBytes(tone, MonoTone()));
    Process player;
    HWND w = StartPlayer(player, L"/ADD \"" + tone + L"\"");
    ASSERT_TRUE(w);
    ASSERT_TRUE(WaitUntil([&] { return SendCode(w, kCountCode).value == 1; }, kStartTimeoutMs));
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(w) != FALSE; }, kStartTimeoutMs));
    RECT r{};
    GetWindowRect(w, &r);
    EXPECT_EQ(r.left, 640);
    EXPECT_EQ(r.top, 400);

    EachLook(w, Phase::Stopped);

    ASSERT_TRUE(SendCommand(w, kPlay).answered);
    ASSERT_TRUE(WaitUntil([&] { return SendCode(w, kStatusCode).value == 1 &&
                                       SendCode(w, kTimeCode, 0).value >= 2000; },
                          kStartTimeoutMs));
    EachLook(w, Phase::Playing);

    ASSERT_TRUE(SendCommand(w, kPause).answered);
    ASSERT_TRUE(WaitUntil([&] { return SendCode(w, kStatusCode).value == 3; }, kStartTimeoutMs));
    EachLook(w, Phase::Paused);

    ASSERT_TRUE(SendCommand(w, kStop).answered);
    ASSERT_TRUE(WaitUntil([&] { return SendCode(w, kStatusCode).value == 0; }, kStartTimeoutMs));
    EachLook(w, Phase::StoppedAfterPlay);
}

// The README's picture of the main window: a screenshot of the real window at double size,
// paused in the demo's first piece, the title in the bitmap font, the analyser off. The test
// takes it again, checks it against the compositor, and compares its PNG bytes with the
// committed picture (VELMOR_UPDATE_DOCS=1 writes it after an intended change).
TEST_F(MainScreens, ReadmePicture) {
    LoadSkin(kSkins[0]);
    ASSERT_FALSE(HasFatalFailure());
    const std::string ini = std::string(kQuietIni) +
                            "[Velmor]\r\nwx=640\r\nwy=400\r\nhilite=0\r\nttips=0\r\n"
                            "autoscrollname=0\r\nbifont=1\r\nsa=0\r\ndsize=1\r\nvolume=200\r\n";
    ASSERT_TRUE(Folder().WriteIni(ini));
    const std::wstring piece = Folder().Path(L"Demo\\01 Slate Morning.mp3");
    ASSERT_TRUE(FileExists(piece)) << "no demo in the program folder";
    Process player;
    HWND w = StartPlayer(player, L"\"" + piece + L"\"");
    ASSERT_TRUE(w);
    ASSERT_TRUE(WaitUntil([&] { return SendCode(w, kStatusCode).value == 1; }, kStartTimeoutMs));
    ASSERT_TRUE(SendCommand(w, kPause).answered);
    ASSERT_TRUE(WaitUntil([&] { return SendCode(w, kStatusCode).value == 3; }, kStartTimeoutMs));
    constexpr int kAtMs = 7000;
    ASSERT_EQ(SendCode(w, 106, kAtMs).value, 0);
    ASSERT_TRUE(WaitUntil([&] { return SendCode(w, kTimeCode, 0).value / 1000 == kAtMs / 1000; },
                          kStartTimeoutMs));
    const int length = static_cast<int>(SendCode(w, kTimeCode, 1).value);
    ASSERT_GT(length, 7);
    const auto title = ReadRemoteWideString(
        WindowProcess(w), static_cast<std::uintptr_t>(SendCode(w, 213, 0).value), 400);
    ASSERT_TRUE(title);

    MainLook m;
    m.doubleSize = true;
    m.volume = 200;
    m.equalizerOpen = m.playlistOpen = true;
    m.play = PlayState::Paused;
    m.time = TimeLook{0, kAtMs / 1000, false, false};
    m.kbps = 128;
    m.khz = 44;
    m.channels = 2;
    m.position = kAtMs / 1000 * 256 / length;
    // The title and its scroll string: text, "  ***  ", text once it is wider than 147 pixels.
    const std::u16string text = u"1. " + Utf8ToUtf16(ToUtf8(*title)) + u" (" +
                                Utf8ToUtf16(std::to_string(length / 60)) + u":" +
                                (length % 60 < 10 ? u"0" : u"") +
                                Utf8ToUtf16(std::to_string(length % 60)) + u")";
    m.title = text.size() * 5 < 147 ? text : text + u"  ***  " + text;
    m.vis = ClearedVis(Look::Double);
    const RenderResult expected = RenderWindow(bitmaps_, {}, {m, 2});

    std::optional<Image> shot;
    const bool matched = WaitUntil(
        [&] {
            shot = GrabFromX(w, Folder().Dir());
            return shot && !Compare(*shot, expected).sizeDiffers && Compare(*shot, expected).differing == 0;
        },
        20000);
    if (!matched) {
        if (shot)
            WriteComparison(Folder().Dir(), L"readme", *shot, expected);
        FAIL() << "the window does not show the README's state; pictures in " << ToUtf8(Folder().Dir());
    }
    const std::vector<std::uint8_t> png = EncodePng(*shot);
    const std::string bytes(reinterpret_cast<const char *>(png.data()), png.size());
    const std::wstring committed = FromUnixPath(VELMOR_DOCS_DIR "/main-window.png");
    wchar_t update[8] = {};
    if (GetEnvironmentVariableW(L"VELMOR_UPDATE_DOCS", update, 8) > 0 && update[0] == L'1') {
        ASSERT_TRUE(WriteFileBytes(committed, bytes));
        return;
    }
    const std::wstring fresh = Folder().Path(L"main-window.png");
    if (ReadFileBytes(committed) != bytes) {
        ASSERT_TRUE(WriteFileBytes(fresh, bytes));
        ADD_FAILURE() << "docs/main-window.png is not the window's picture; the fresh one is "
                      << ToUtf8(fresh) << " (VELMOR_UPDATE_DOCS=1 writes it there)";
    }
}

// A skin switched while the player runs (copy-data code 199) redraws the whole window from
// the new skin's bitmaps, with its window shape.
TEST_F(MainScreens, SkinSwitchRedrawsTheWindow) {
    LoadSkin(kSkins[0]);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(Folder().WriteIni(std::string(kQuietIni) +
                                  "[Velmor]\r\nwx=640\r\nwy=400\r\nhilite=0\r\nttips=0\r\n"));
    Process player;
    HWND w = StartPlayer(player);
    ASSERT_TRUE(w);
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(w) != FALSE; }, kStartTimeoutMs));
    EXPECT_TRUE(Shows(w, Look::Normal, Phase::Stopped));
    ASSERT_TRUE(SendCopyData(w, 199, L"Velmor Dusk.vsz").answered);
    // The second skin's bitmaps; "bifont" is still off, so the song title stays in TrueType.
    static constexpr SkinCase kDuskTrueTypeTitle{"Dusk", "", u"dusk", false};
    LoadSkin(kDuskTrueTypeTitle);
    EXPECT_TRUE(Shows(w, Look::Normal, Phase::Stopped));
}

// The analyser shows the sound that plays: while the square wave plays, the area holds lit
// columns in the skin's analyser colours; a click on it switches to the oscilloscope (its one
// colour) and a second click switches it off, which leaves the area cleared.
TEST_F(MainScreens, TheAnalyserShowsThePlayingSound) {
    LoadSkin(kSkins[0]);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(Folder().WriteIni(std::string(kQuietIni) +
                                  "[Velmor]\r\nwx=640\r\nwy=400\r\nhilite=0\r\nttips=0\r\n"
                                  "autoscrollname=0\r\nvolume=200\r\nsa=1\r\nsafire=0\r\n"));
    const std::wstring tone = Folder().Path(L"tone.wav");
    ASSERT_TRUE(WriteFileBytes(tone, MonoTone()));
    Process player;
    HWND w = StartPlayer(player, L"\"" + tone + L"\"");
    ASSERT_TRUE(w);
    ASSERT_TRUE(WaitUntil([&] { return SendCode(w, kStatusCode).value == 1; }, kStartTimeoutMs));

    // The analyser area of the normal window, and what each of its colour indices looks like.
    constexpr RECT kArea = {24, 43, 24 + 76, 43 + 16};
    const auto colourOf = [&](std::uint8_t index) {
        MainLook m;
        VisPixels vis;
        vis.width = 76;
        vis.height = 16;
        vis.index.assign(76 * 16, index);
        m.vis = vis;
        return RenderWindow(bitmaps_, {}, {m, 1}).image.Raw(kArea.left, kArea.top);
    };
    const RenderResult cleared = Expected(Look::Normal, Phase::Stopped, 0, false);
    // Pixels of the area that differ from the cleared picture, each of them in one of colours.
    const auto lit = [&](const Image &shot, const std::vector<std::uint32_t> &colours, bool &foreign) {
        int n = 0;
        foreign = false;
        for (int y = kArea.top; y < kArea.bottom; ++y)
            for (int x = kArea.left; x < kArea.right; ++x) {
                if (shot.Raw(x, y) == cleared.image.Raw(x, y))
                    continue;
                ++n;
                foreign |= std::find(colours.begin(), colours.end(), shot.Raw(x, y)) == colours.end();
            }
        return n;
    };
    // Normal analyser style: bars in colours 2-17, peaks in 23.
    std::vector<std::uint32_t> bars;
    for (std::uint8_t i = 2; i <= 17; ++i)
        bars.push_back(colourOf(i));
    bars.push_back(colourOf(23));
    const std::vector<std::uint32_t> scope = {colourOf(18), colourOf(19), colourOf(20),
                                              colourOf(21), colourOf(22)};
    // atLeast lit pixels, all in colours; atLeast 0: none lit (the cleared picture).
    const auto shows = [&](const std::vector<std::uint32_t> &colours, int atLeast) {
        int count = 0;
        bool foreign = false;
        const bool ok = WaitUntil(
            [&] {
                const std::optional<Image> shot = GrabFromX(w, Folder().Dir());
                if (!shot || shot->Width() != 275)
                    return false;
                count = lit(*shot, colours, foreign);
                return atLeast == 0 ? count == 0 : count >= atLeast && !foreign;
            },
            20000);
        return ::testing::AssertionResult(ok) << count << " pixels lit, foreign colours " << foreign;
    };
    EXPECT_TRUE(shows(bars, 60));
    // Two clicks far apart, so they never make a double-click.
    ASSERT_TRUE(MouseClick({640 + 40, 400 + 50}));
    EXPECT_TRUE(shows(scope, 20));
    ASSERT_TRUE(MouseClick({640 + 85, 400 + 50}));
    EXPECT_TRUE(shows({}, 0));
    EXPECT_EQ(SendCode(w, kStatusCode).value, 1);
}

TEST_F(MainScreens, BuiltInSkin) {
    Run(kSkins[0]);
}

TEST_F(MainScreens, SecondSkinWithTheBitmapTitle) {
    Run(kSkins[1]);
}

} // namespace
} // namespace velmor::systest

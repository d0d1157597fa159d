// The golden render of the built-in skin: every element of every table in every state, every
// slider frame, the fonts, the frame pieces and whole windows, drawn by the compositor from the
// built resources' source files. Each picture is written as a .bmp artifact into the build tree
// and its SHA-256 compared with the checked-in list (tests/skin/golden/elements.sha256, in
// sha256sum's format), so any change to the generator or the compositor shows. After an
// intended change, run the test with VELMOR_UPDATE_GOLDEN=1 to write the list again.
#include "skin/Compositor.h"

#include "Sha256.h"
#include "SkinTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace velmor {
namespace {

using Pictures = std::map<std::string, Image>;

// Pixels that the callback leaves alone keep the new image's starting value and are hashed with
// the rest, so an element that stops covering its area shows up as a change.
Image Draw(int w, int h, const std::function<void(PixelView)> &draw) {
    Image image(w, h);
    draw(image.View());
    return image;
}

// The target's size is used but not its place: each state is drawn at (0,0) in an image of its
// own. The map assignment replaces an earlier picture of the same name silently, so row names must
// differ between the tables passed here.
void AddRows(Pictures &out, const SkinBitmapSet &skin, std::span<const ElementRow> rows) {
    for (const ElementRow &row : rows) {
        for (int state = 0; state < row.stateCount; ++state) {
            out[std::string(row.name) + "." + std::to_string(state)] =
                Draw(row.target.w, row.target.h,
                     [&](PixelView v) { compose::ElementAt(v, skin, row, state, 0, 0); });
        }
    }
}

// StripFrame takes no position of its own, so a copy of the strip is moved to the origin. With the
// window coordinates left in, the frame would land outside an image that is only as big as the
// target.
void AddStrip(Pictures &out, const SkinBitmapSet &skin, const FrameStrip &strip) {
    FrameStrip atOrigin = strip;
    atOrigin.target.x = atOrigin.target.y = 0;
    for (int k = 0; k < strip.frames; ++k)
        out[std::string(strip.name) + ".frame" + std::to_string(k)] =
            Draw(strip.target.w, strip.target.h,
                 [&](PixelView v) { compose::StripFrame(v, skin, atOrigin, k); });
}

// Pieces are cut straight from the source bitmap without the compositor. The row is a vertical
// offset in pixels to the inactive variant; the default -1 is raised to 0 for the crop and leaves
// the name without a suffix.
void AddPiece(Pictures &out, const Image *bitmap, const Piece &piece, int row = -1) {
    const std::string name = std::string(piece.name) + (row > 0 ? ".inactive" : "");
    out[name] = Crop(*bitmap, {piece.source.x, piece.source.y + std::max(row, 0), piece.w, piece.h});
}

// The bitmap pointers are dereferenced here without a check, so the caller must first make sure
// that the skin has its bitmaps.
Pictures GoldenPictures(const SkinBitmapSet &skin) {
    Pictures out;
    AddRows(out, skin, kMainElements);
    AddRows(out, skin, kMainShadeElements);
    AddRows(out, skin, kEqElements);
    AddRows(out, skin, kEqShadeElements);
    // This is a single row rather than a table, so it is wrapped in a span of length one to go
    // through the same path.
    AddRows(out, skin, std::span(&kEqShadeButtonPressed, 1));
    AddStrip(out, skin, kVolumeBackground);
    AddStrip(out, skin, kBalanceBackground);

    // Slider positions: the volume and balance knobs over their frames, the position bar at
    // every knob step of 8, the equalizer sliders at every background frame.
    for (int v = 0; v <= 255; v += 17)
        for (const bool pressed : {false, true})
            out["main.volume.at" + std::to_string(v) + (pressed ? ".pressed" : "")] =
                Crop(Draw(kMainWidth, kMainHeight, [&](PixelView t) { compose::VolumeSlider(t, skin, v, pressed); }),
                     kVolumeBackground.target);
    // In integers 127 / 7 is 18, so b takes the 15 values -127, -109 and so on up to 125. The
    // value is part of the picture's name: another step would report the old names as gone and the
    // new ones as new.
    for (int b = -127; b <= 127; b += 127 / 7)
        for (const bool pressed : {false, true})
            out["main.balance.at" + std::to_string(b) + (pressed ? ".pressed" : "")] =
                Crop(Draw(kMainWidth, kMainHeight, [&](PixelView t) { compose::BalanceSlider(t, skin, b, pressed); }),
                     kBalanceBackground.target);
    // These functions draw at their place in the window, so a full-size window is drawn and the
    // slider's area cut out. Here p runs from 0 to 248, which gives 32 positions, each released
    // and pressed.
    for (int p = 0; p <= 255; p += 8)
        for (const bool pressed : {false, true})
            out["main.posbar.at" + std::to_string(p) + (pressed ? ".pressed" : "")] =
                Crop(Draw(kMainWidth, kMainHeight, [&](PixelView t) { compose::PositionBar(t, skin, p, pressed); }),
                     kPositionBar);
    for (int v = 0; v <= 63; v += 2)
        for (const bool pressed : {false, true})
            out["eq.slider.at" + std::to_string(v) + (pressed ? ".pressed" : "")] =
                Crop(Draw(kEqWidth, kEqHeight, [&](PixelView t) { compose::EqSlider(t, skin, 1, v, pressed); }),
                     {EqSliderX(1), kEqSliderY, kEqSliderWidth, kEqSliderHeight});
    for (int p = 0; p <= 255; p += 16)
        out["mainshade.posbar.at" + std::to_string(p)] =
            Crop(Draw(kMainWidth, kMainShadeHeight, [&](PixelView t) { compose::ShadePosition(t, skin, p); }),
                 Row(MainShadeElement::PositionBar).target);
    // Six volumes (0, 51 up to 255) and three balances (-127, 0, 127) give 18 pictures. They are
    // whole shade windows, so a change elsewhere in the equalizer shade changes these hashes too.
    for (int v = 0; v <= 255; v += 51)
        for (int b = -127; b <= 127; b += 127) {
            EqLook look;
            look.windowshade = true;
            look.volume = v;
            look.balance = b;
            out["eqshade.sliders.v" + std::to_string(v) + ".b" + std::to_string(b)] =
                RenderWindow(skin, {}, {look, 1}).image;
        }

    // The fonts: every digit, the blank and the minus of the time; every small-font cell.
    for (int d = 0; d < 10; ++d)
        out["digits." + std::to_string(d)] = Crop(*skin.Digits(), {9 * d, 0, 9, 13});
    // Ten digits of 9 pixels fill x 0 to 89, so the blank begins at 90.
    out["digits.blank"] = Crop(*skin.Digits(), {90, 0, 9, 13});
    for (const bool negative : {false, true}) {
        const TimeLook time{123, 45, negative, false};
        out[std::string("main.time.") + (negative ? "remaining" : "elapsed")] =
            Crop(Draw(kMainWidth, kMainHeight, [&](PixelView t) { compose::TimeDigits(t, skin, time); }),
                 {36, 26, 63, 13});
        out[std::string("mainshade.time.") + (negative ? "remaining" : "elapsed")] =
            Crop(Draw(kMainWidth, kMainShadeHeight, [&](PixelView t) { compose::ShadeTime(t, skin, time); }),
                 {126, 4, 31, 6});
    }
    // Many characters share a cell, so pictures are named by cell position and only the first
    // character to reach a cell adds one; 'A' and 'a' both give text.cell.0.0. The loop starts at
    // 1 because that character has a cell of its own at (50,6).
    for (char16_t c = 1; c < 0x180; ++c) {
        const CellPos cell = MapTextChar(c);
        const std::string name = "text.cell." + std::to_string(cell.x) + "." + std::to_string(cell.y);
        if (!out.count(name))
            out[name] = Crop(*skin.Get(SkinBitmap::Text), {cell.x, cell.y, 5, 6});
    }
    out["text.cell.numericblank"] = Crop(*skin.Get(SkinBitmap::Text), {100, 12, 5, 6});
    const Image *gen = skin.Get(SkinBitmap::Gen);
    for (std::size_t i = 0; i < 26; ++i) {
        // Position and width come from the letter scan, so these pictures change when the scan
        // finds other edges, even if gen.bmp is the same.
        const GenLetter l = skin.Letters()[i];
        const std::string letter(1, static_cast<char>('A' + i));
        out["gen.letter." + letter] = Crop(*gen, {l.x, kGenLetterActiveY, l.width, kGenLetterHeight});
        out["gen.letter." + letter + ".inactive"] =
            Crop(*gen, {l.x, kGenLetterInactiveY, l.width, kGenLetterHeight});
    }

    // Frame pieces.
    for (const Piece *p : {&genframe::kLeftCorner, &genframe::kTitleLeft, &genframe::kTitleMiddle,
                           &genframe::kTitleRight, &genframe::kFiller, &genframe::kRightCorner}) {
        AddPiece(out, gen, *p);
        AddPiece(out, gen, *p, genframe::kInactiveRow);
    }
    for (const Piece *p : {&genframe::kCloseReleased, &genframe::kClosePressed, &genframe::kLeftBorder,
                           &genframe::kRightBorder, &genframe::kLeftFoot, &genframe::kRightFoot,
                           &genframe::kBottomLeft, &genframe::kBottomRight, &genframe::kBottomFiller,
                           &genframe::kFixedSizeMark})
        AddPiece(out, gen, *p);
    const Image *video = skin.Get(SkinBitmap::Video);
    for (const Piece *p : {&videoframe::kLeftCorner, &videoframe::kFiller, &videoframe::kTitle,
                           &videoframe::kRightCorner}) {
        AddPiece(out, video, *p);
        AddPiece(out, video, *p, videoframe::kInactiveRow);
    }
    for (const Piece *p : {&videoframe::kClose, &videoframe::kClosePressed, &videoframe::kLeftBorder,
                           &videoframe::kRightBorder, &videoframe::kBottomLeft, &videoframe::kBottomFiller,
                           &videoframe::kBottomRight})
        AddPiece(out, video, *p);
    for (int i = 0; i < videoframe::kButtonCount; ++i) {
        // Plain and lit buttons lie in separate strips with the same pitch of 15: button 2 is at
        // (39,51) plain and at (188,42) lit.
        out["video.button." + std::to_string(i)] = Crop(*video, {9 + 15 * i, 51, 15, 18});
        out["video.button." + std::to_string(i) + ".lit"] = Crop(*video, {158 + 15 * i, 42, 15, 18});
    }
    const Image *pl = skin.Get(SkinBitmap::Pledit);
    for (const Piece *p : {&plframe::kLeftCorner, &plframe::kFiller, &plframe::kTitle, &plframe::kRightCorner}) {
        AddPiece(out, pl, *p);
        AddPiece(out, pl, *p, plframe::kInactiveRow);
    }
    for (const Piece *p :
         {&plframe::kLeftBorder, &plframe::kRightInner, &plframe::kRightOuter, &plframe::kScrollTrack,
          &plframe::kScrollThumb, &plframe::kScrollThumbPressed, &plframe::kBottomLeft,
          &plframe::kBottomFiller, &plframe::kVisPiece, &plframe::kBottomRight, &plframe::kClose,
          &plframe::kClosePressed, &plframe::kShade, &plframe::kShadePressed, &plframe::kShadeModeShade,
          &plframe::kShadeModeShadePressed, &plframe::kShadeLeft, &plframe::kShadeTile, &plframe::kShadeRest,
          &plframe::kShadeRightActive, &plframe::kShadeRightInactive})
        AddPiece(out, pl, *p);
    for (const plframe::ButtonGroup &g : plframe::kGroups) {
        out[std::string(g.name) + ".bar"] = Crop(*pl, {g.bar.x, g.bar.y, 3, plframe::kItemHeight * g.items});
        for (int i = 0; i < g.items; ++i) {
            // An item's plain and lit pictures share this y and differ only in their source x. The
            // y comes from the group's table, since it is not computed from the item number.
            const int y = g.itemSourceY[static_cast<std::size_t>(i)];
            out[std::string(g.name) + ".item" + std::to_string(i)] = Crop(*pl, {g.itemSourceX, y, 22, 18});
            out[std::string(g.name) + ".item" + std::to_string(i) + ".lit"] =
                Crop(*pl, {g.itemLitSourceX, y, 22, 18});
        }
    }
    const Image *genex = skin.Get(SkinBitmap::GenEx);
    out["genex.button"] = Crop(*genex, {0, 0, 47, 15});
    out["genex.button.pressed"] = Crop(*genex, {0, 15, 47, 15});

    // Whole windows in typical states, at both sizes.
    MainLook stopped;
    MainLook playing;
    playing.play = PlayState::Playing;
    playing.time = TimeLook{3, 7, false, false};
    playing.kbps = 320;
    playing.khz = 48;
    playing.channels = 2;
    // The two escapes exercise the character mapping inside a whole window: U+00C9 folds onto E,
    // while the euro sign has no cell and is drawn as the blank.
    playing.title = u"VELMOR - A TITLE WITH \u00C9 AND \u20AC [1]";
    playing.position = 77;
    playing.shuffle = true;
    playing.repeat = true;
    playing.equalizerOpen = true;
    // Copied only after playing is complete, so just the differences are set below. The time is
    // reached through ->, which needs the value that playing already holds.
    MainLook paused = playing;
    paused.play = PlayState::Paused;
    paused.time->blank = true;
    paused.channels = 1;
    paused.active = false;
    MainLook shade = playing;
    shade.windowshade = true;
    // The deduced pair type holds each literal as const char*, so names of different lengths still
    // give the single element type that the braced list needs.
    for (const auto &[name, look] : {std::pair{"stopped", stopped}, std::pair{"playing", playing},
                                     std::pair{"paused", paused}, std::pair{"shade", shade}}) {
        out["window.main." + std::string(name)] = RenderWindow(skin, {}, {look, 1}).image;
        out["window.main." + std::string(name) + ".2x"] = RenderWindow(skin, {}, {look, 2}).image;
    }
    EqLook eq;
    eq.on = true;
    eq.bands = {10, 20, 30, 40, 50, 60, 50, 40, 30, 20};
    out["window.eq"] = RenderWindow(skin, {}, {eq, 1}).image;
    out["window.eq.2x"] = RenderWindow(skin, {}, {eq, 2}).image;
    PlaylistLook list;
    list.width = 400;
    list.height = 232;
    list.openGroup = 0;
    list.highlightedItem = 1;
    list.time = TimeLook{12, 34, false, false};
    list.listTime = u"12:34/1:02:03";
    out["window.playlist"] = RenderWindow(skin, {}, {list, 1}).image;
    // The same look is reused, so the shade is drawn with the width, open group and times set
    // above.
    list.windowshade = true;
    out["window.playlist.shade"] = RenderWindow(skin, {}, {list, 1}).image;
    VideoLook videoLook;
    videoLook.litButton = 0;
    out["window.video"] = RenderWindow(skin, {}, {videoLook, 1}).image;
    FrameLook frame;
    frame.width = 350;
    frame.height = 174;
    frame.title = u"Velmor Library";
    out["window.frame"] = RenderWindow(skin, {}, {frame, 1}).image;
    // Two properties change at once, so a new hash for this picture alone can come from either the
    // inactive look or the fixed-size one.
    frame.active = false;
    frame.resizable = false;
    out["window.frame.inactive"] = RenderWindow(skin, {}, {frame, 1}).image;
    return out;
}

// Reading with >> swallows the two blanks between hash and name, but it would also split a name
// containing a blank. A list that cannot be opened gives an empty map, and then each picture is
// reported as new.
std::map<std::string, std::string> ReadHashList(const std::filesystem::path &path) {
    std::map<std::string, std::string> hashes;
    std::ifstream in(path);
    std::string hash, name;
    while (in >> hash >> name)
        hashes[name] = hash;
    return hashes;
}

TEST(SkinGolden, EveryElementOfTheBuiltInSkin) {
    const SkinBitmapSet skin = testing::LoadBuiltInSkin();
    for (const SkinBitmapRow &row : kSkinBitmapTable) {
        if (row.resource != 0) {
            // A missing bitmap ends the test here, before GoldenPictures would dereference it. A
            // wrong size is only recorded, so the artifacts are still written for inspection.
            ASSERT_TRUE(skin.Get(row.id)) << row.file;
            EXPECT_EQ(skin.Get(row.id)->Width(), row.width) << row.file;
            EXPECT_EQ(skin.Get(row.id)->Height(), row.height) << row.file;
        }
    }
    const Pictures pictures = GoldenPictures(skin);
    const std::filesystem::path artifacts(testing::HostPathForCode(VELMOR_SKIN_GOLDEN_OUT));
    std::filesystem::create_directories(artifacts);
    std::map<std::string, std::string> hashes;
    for (const auto &[name, image] : pictures) {
        // This stops the test before the list can be rewritten, so an empty picture never gets a
        // golden hash.
        ASSERT_FALSE(image.Empty()) << name;
        // The same bytes are written and hashed, so running sha256sum on an artifact gives its
        // entry in the list. A change in what EncodeBmp24 writes therefore shows here as well.
        const std::vector<std::uint8_t> bmp = EncodeBmp24(image);
        testing::WriteBytes(artifacts / (name + ".bmp"), bmp);
        hashes[name + ".bmp"] = testing::Sha256Hex(bmp);
    }
    const std::filesystem::path list(testing::HostPathForCode(VELMOR_SKIN_GOLDEN_LIST));
    // getenv returns null for an unset variable, hence the test before looking at the first
    // character. Unset, empty or "0" leaves the list alone and compares.
    if (const char *update = std::getenv("VELMOR_UPDATE_GOLDEN"); update && *update == '1') {
        // Binary mode keeps the line ends as a bare newline on Windows too. Opening truncates the
        // old list, so names no longer drawn disappear from it.
        std::ofstream out(list, std::ios::binary);
        for (const auto &[name, hash] : hashes)
            out << hash << "  " << name << "\n";
        // The skip leaves the test at once, so a run that has just written the list is not
        // reported as a passed comparison.
        GTEST_SKIP() << "wrote " << hashes.size() << " hashes to the golden list";
    }
    const std::map<std::string, std::string> expected = ReadHashList(list);
    std::ostringstream changed;
    int differences = 0;
    // This pass finds changed and new pictures, the next one those that are gone. A renamed
    // picture is counted in both, as one new and one gone.
    for (const auto &[name, hash] : hashes) {
        const auto it = expected.find(name);
        if (it == expected.end() || it->second != hash) {
            changed << "  " << name << (it == expected.end() ? " (new)" : "") << "\n";
            ++differences;
        }
    }
    for (const auto &[name, hash] : expected) {
        if (!hashes.count(name)) {
            changed << "  " << name << " (gone)\n";
            ++differences;
        }
    }
    EXPECT_EQ(differences, 0) << "pictures that differ from the golden list (see "
                              << artifacts.string() << "):\n"
                              << changed.str()
                              << "after an intended change: VELMOR_UPDATE_GOLDEN=1 ctest -R SkinGolden";
}

} // namespace
} // namespace velmor

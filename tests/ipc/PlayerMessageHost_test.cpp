// The message interface over a real player: the player's notices become the codes sent or
// posted to the main window (603, 3002, 3003/13003), its questions are asked with 636/637, code
// 3007 silences the start notices, and without a window nothing is sent.
#include "ipc/PlayerMessageHost.h"

#include "player/Commands.h"

#include "../player/PlayerRig.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace velmor {
namespace {

// Records what reaches the window; the start notices' texts are read while the pointer is valid.
class FakeWindow final : public MessageWindow {
public:
    std::vector<std::pair<std::uint32_t, std::uintptr_t>> posts;
    std::vector<std::uint32_t> sends;
    std::vector<std::string> startedAnsi;
    std::vector<std::u16string> startedWide;
    std::vector<int> commands;
    std::map<std::uint32_t, std::intptr_t> answers;

    void PostCode(std::uint32_t code, std::uintptr_t wParam) override {
        posts.emplace_back(code, wParam);
    }
    std::intptr_t SendCode(std::uint32_t code, std::uintptr_t wParam) override {
        sends.push_back(code);
        if (code == code::kStartedAnsi)
            startedAnsi.emplace_back(reinterpret_cast<const char *>(wParam));
        if (code == code::kStartedWide)
            startedWide.emplace_back(reinterpret_cast<const char16_t *>(wParam));
        const auto it = answers.find(code);
        return it == answers.end() ? 0 : it->second;
    }
    void SendCommand(int id) override { commands.push_back(id); }
    // The library plug-in's side: a window that logs its requests and answers them.
    bool WindowShown(std::uintptr_t window) override { return window == kLibrary && libraryShown; }
    std::intptr_t SendToWindow(std::uintptr_t window, std::uint32_t message, std::uintptr_t wParam,
                               std::intptr_t lParam) override {
        requests.push_back({window, message, wParam, lParam});
        return 1000 + static_cast<std::intptr_t>(wParam);
    }
    struct Request {
        std::uintptr_t window;
        std::uint32_t message;
        std::uintptr_t wParam;
        std::intptr_t lParam;
        friend bool operator==(const Request &, const Request &) = default;
    };
    static constexpr std::uintptr_t kLibrary = 0xBEEF0;
    std::vector<Request> requests;
    bool libraryShown = false;

    int Posted(std::uintptr_t kind) const {
        int n = 0;
        for (const auto &[code, w] : posts)
            n += code == code::kNotify && w == kind;
        return n;
    }
    int Sent(std::uint32_t code) const {
        return static_cast<int>(std::count(sends.begin(), sends.end(), code));
    }
};

struct Rig {
    playertest::PlayerRig player;
    MessageState state;
    std::vector<std::u16string> bookmarks;
    int closes = 0;
    int skinReloads = 0;
    PlayerMessageHost host{
        player.player, state,
        MessageLinks{player.fs, u"C:\\Velmor\\Velmor.exe", [this] { ++closes; },
                     [this](std::u16string_view p) { bookmarks.emplace_back(p); },
                     [this] { ++skinReloads; }, nullptr, nullptr, nullptr}};
    FakeWindow window;

    Rig() { host.SetWindow(&window); }
    std::intptr_t Code(std::uint32_t code, std::uintptr_t wParam = 0) {
        MessageContext ctx{state, host};
        return HandleUserCode(ctx, code, wParam);
    }
};

// The library window is found through the named code the first request registers (through the
// main window, so a plug-in that subclasses it answers), and asked afresh each time.
TEST(PlayerMessageHost, MediaLibraryRequestsGoToTheWindowTheNamedCodeGives) {
    Rig rig;
    // No library: the main window answers the code with 0 and nothing is sent anywhere.
    rig.window.answers[code::kRegisterName] = 65537;
    EXPECT_EQ(rig.Code(639, 5), 0);
    EXPECT_FALSE(rig.player.player.Command(45007));
    EXPECT_TRUE(rig.window.requests.empty());
    EXPECT_EQ(rig.window.Sent(code::kRegisterName), 1) << "the name is registered once";
    EXPECT_EQ(rig.window.Sent(65537), 2);

    // The library's plug-in answers the code with its window.
    rig.window.answers[65537] = static_cast<std::intptr_t>(FakeWindow::kLibrary);
    EXPECT_EQ(rig.Code(639, 5), 1005);
    EXPECT_EQ(rig.Code(640, 9), 1000);
    EXPECT_TRUE(rig.player.player.Command(45007));
    rig.window.libraryShown = true;
    EXPECT_TRUE(rig.player.player.Command(54999));
    EXPECT_FALSE(rig.player.player.Command(55000));
    constexpr std::uintptr_t lib = FakeWindow::kLibrary;
    EXPECT_EQ(rig.window.requests,
              (std::vector<FakeWindow::Request>{{lib, 5120, 5, 2304},
                                                {lib, 5120, 0, 2305},
                                                {lib, 5120, 7, 261},
                                                {lib, 5120, 9999, 261}}));
    // Hidden, the window is shown first (command 40379); shown, it is not asked again.
    EXPECT_EQ(rig.window.commands, std::vector<int>{40379});
    EXPECT_EQ(rig.window.Sent(code::kRegisterName), 1);
    EXPECT_EQ(rig.player.player.Library().Rating(3), 0) << "an answer outside 0-5 is no rating";
}

TEST(PlayerMessageHost, PlayerNoticesBecomeTheCodesOfTheMainWindow) {
    Rig rig;
    rig.player.Add(u"C:\\m\\a.wav");
    EXPECT_EQ(rig.window.Sent(code::kPlaylistChanged), 1);
    rig.player.Start();
    EXPECT_EQ(rig.Code(102), 1); // play the first entry
    EXPECT_EQ(rig.window.startedAnsi, std::vector<std::string>{"C:\\m\\a.wav"});
    EXPECT_EQ(rig.window.startedWide, std::vector<std::u16string>{u"C:\\m\\a.wav"});
    // 3003 goes first, 13003 right after it.
    const auto ansi =
        std::find(rig.window.sends.begin(), rig.window.sends.end(), code::kStartedAnsi);
    ASSERT_NE(ansi, rig.window.sends.end());
    EXPECT_EQ(*(ansi + 1), code::kStartedWide);
    EXPECT_GE(rig.window.Posted(static_cast<std::uintptr_t>(NotifyKind::TitlePlaying)), 1);
    EXPECT_EQ(rig.window.Posted(static_cast<std::uintptr_t>(NotifyKind::PlayState)), 1);

    // Setting an equalizer value by code announces it once; so does the volume.
    EXPECT_EQ(rig.Code(128, 0xDB03001F), 0);
    EXPECT_EQ(rig.window.Posted(static_cast<std::uintptr_t>(NotifyKind::Equalizer)), 1);
    const int volumes = rig.window.Posted(static_cast<std::uintptr_t>(NotifyKind::Volume));
    EXPECT_EQ(rig.Code(122, 100), 0);
    EXPECT_EQ(rig.window.Posted(static_cast<std::uintptr_t>(NotifyKind::Volume)), volumes + 1);
}

TEST(PlayerMessageHost, Code3007SilencesOnlyTheStartNotices) {
    Rig rig;
    rig.player.Add(u"C:\\m\\a.wav");
    rig.player.Start();
    EXPECT_EQ(rig.Code(3007, 0), 1);
    EXPECT_EQ(rig.Code(102), 1);
    EXPECT_EQ(rig.window.Sent(code::kStartedAnsi) + rig.window.Sent(code::kStartedWide), 0);
    EXPECT_EQ(rig.window.Posted(static_cast<std::uintptr_t>(NotifyKind::PlayState)), 1);
    EXPECT_EQ(rig.Code(3007, 1), 1);
    EXPECT_EQ(rig.Code(102), 1);
    EXPECT_EQ(rig.window.Sent(code::kStartedAnsi), 1);
}

TEST(PlayerMessageHost, AnswersTo636And637SteerTheSteps) {
    Rig rig;
    for (const char16_t *path : {u"C:\\m\\a.wav", u"C:\\m\\b.wav", u"C:\\m\\c.wav"})
        rig.player.Add(path);
    rig.player.Start();
    rig.window.answers[code::kAskNext] = 2;
    EXPECT_TRUE(rig.player.player.Command(cmd::kNext));
    EXPECT_EQ(rig.Code(125), 2);
    rig.window.answers[code::kAskPrevious] = kUsualOrder;
    EXPECT_TRUE(rig.player.player.Command(cmd::kPrevious));
    EXPECT_EQ(rig.Code(125), 1);
    EXPECT_EQ(rig.window.Sent(code::kAskNext), 1);
    EXPECT_EQ(rig.window.Sent(code::kAskPrevious), 1);
}

TEST(PlayerMessageHost, WithoutAWindowNothingIsSentAndTheUsualOrderHolds) {
    Rig rig;
    rig.host.SetWindow(nullptr);
    rig.player.Add(u"C:\\m\\a.wav");
    rig.player.Add(u"C:\\m\\b.wav");
    rig.player.Start();
    EXPECT_EQ(rig.Code(102), 1);
    EXPECT_TRUE(rig.player.player.Command(cmd::kNext));
    EXPECT_EQ(rig.Code(125), 1);
    EXPECT_EQ(rig.Code(252, 1), 1); // set shuffle: the command has nowhere to go
    EXPECT_TRUE(rig.window.posts.empty() && rig.window.sends.empty() &&
                rig.window.commands.empty());
}

TEST(PlayerMessageHost, SetStateCodesSendTheCommandOnlyWhenTheStateDiffers) {
    Rig rig;
    EXPECT_EQ(rig.Code(252, 1), 1);
    EXPECT_EQ(rig.Code(253, 0), 1); // repeat already off
    EXPECT_EQ(rig.Code(635, 1), 1); // manual advance: pladv is 1, so it differs
    EXPECT_EQ(rig.window.commands, (std::vector<int>{cmd::kShuffle, cmd::kManualAdvance}));
}

TEST(PlayerMessageHost, ProcessCodesReachTheirLinks) {
    Rig rig;
    rig.player.fs.shortPaths[u"C:\\Velmor\\Velmor.exe"] = u"C:\\VELMOR~1\\VELMOR.EXE";
    rig.player.fs.shortPaths[u"C:\\Program Files\\Velmor\\Velmor.exe"] =
        u"C:\\VELMOR~1\\VELMOR.EXE";
    struct Case {
        std::u16string path;
        bool other;
    };
    const Case kCases[] = {{u"C:\\Velmor\\Velmor.exe", false},
                           {u"c:\\velmor~1\\velmor.exe", false},
                           {u"C:\\Program Files\\Velmor\\Velmor.exe", false},
                           {u"C:\\Other\\Velmor.exe", true}};
    for (const Case &c : kCases)
        EXPECT_EQ(rig.host.IsOtherProgram(c.path), c.other)
            << std::string(c.path.begin(), c.path.end());

    rig.host.ChangeDirectory(u"D:\\Music");
    EXPECT_EQ(rig.player.fs.currentDir, u"D:\\Music\\");
    EXPECT_EQ(rig.Code(120), -1); // empty list: nothing current
    rig.player.Add(u"C:\\m\\a.wav");
    EXPECT_EQ(rig.Code(120), 0);
    EXPECT_TRUE(rig.player.fs.FileExists(u"C:\\Lists\\Velmor.m3u8"));
    EXPECT_EQ(rig.Code(135), 0);
    EXPECT_EQ(rig.closes, 1);
    EXPECT_TRUE(rig.state.restartRequested);

    // A new skin name is stored and the skin reload command issued.
    rig.host.ChangeSkin(u"Velmor Dusk.vsz");
    EXPECT_EQ(rig.host.CurrentSkin(), u"Velmor Dusk.vsz");
    EXPECT_EQ(rig.skinReloads, 1);
}

} // namespace
} // namespace velmor

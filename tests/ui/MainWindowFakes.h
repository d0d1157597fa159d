// Fakes around the main window model: a scripted player, recorders of its actions and draw
// requests, a fixed-pitch TrueType measure and the Russian texts.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ui/MainWindowModel.h"

namespace velmor::ui::test {

// The model sees the fields' current values whenever it asks. Changing a field tells the model
// nothing, so a test must also call the matching playback method or send a tick.
struct FakePlayer : MainPlayerView {
    PlayState state = PlayState::Stopped;
    std::int64_t elapsedMs = 0;
    // -1 stands for an unknown length.
    int lengthSeconds = -1;
    bool stream = false;

    PlayState State() override { return state; }
    std::int64_t ElapsedMs() override { return elapsedMs; }
    int LengthSeconds() override { return lengthSeconds; }
    bool IsStream() override { return stream; }
};

// Every action as one line of text, so a test compares whole sequences.
struct RecordingActions : MainActions {
    // All actions but the cursor share this one list, so the order between different kinds of
    // action can be compared too.
    std::vector<std::string> log;
    std::vector<MenuRequest> menus;
    std::vector<std::int64_t> seeks;
    // The answer given to each seek. Zero lets playback go on; a test sets -1 to have the seek
    // refused.
    int seekAnswer = 0;
    // Starts at -1, which is neither a slot nor the empty value, so a cursor that was never set
    // can be told from one that was cleared.
    std::optional<int> cursor = -1;

    void Command(MainCommand command) override {
        log.push_back("command " + std::to_string(Number(command)));
    }
    void SetVolume(int volume) override { log.push_back("volume " + std::to_string(volume)); }
    void SetBalance(int balance) override { log.push_back("balance " + std::to_string(balance)); }
    int Seek(std::int64_t ms) override {
        seeks.push_back(ms);
        log.push_back("seek " + std::to_string(ms));
        return seekAnswer;
    }
    void StopPlayback() override { log.push_back("stop"); }
    void Minimize(bool shift) override { log.push_back(shift ? "minimize shift" : "minimize"); }
    void CloseProgram() override { log.push_back("close"); }
    // The whole request is kept for tests that compare its point and marks; the log holds just the
    // number of the menu kind.
    void OpenMenu(const MenuRequest &request) override {
        menus.push_back(request);
        log.push_back("menu " + std::to_string(static_cast<int>(request.menu)));
    }
    void SettingChanged(MainSetting setting, int value) override {
        log.push_back("setting " + std::string(RowOf(setting).name) + "=" + std::to_string(value));
    }
    void ToggleVisPlugin() override { log.push_back("vis plug-in"); }
    void StartTimer(MainTimer timer, int ms) override {
        log.push_back("start timer " + std::to_string(static_cast<int>(timer)) + " " +
                      std::to_string(ms));
    }
    void StopTimer(MainTimer timer) override {
        log.push_back("stop timer " + std::to_string(static_cast<int>(timer)));
    }
    void BringToFront() override { log.push_back("front"); }
    void DragWindow(DragPhase phase, int x, int y) override {
        // The phase's numeric value is the index, so the names must stay in the order of the
        // enumerators, and a new phase needs a name here or the read goes past the array.
        static constexpr const char *kPhases[] = {"begin", "move", "end", "cancel"};
        log.push_back(std::string("drag ") + kPhases[static_cast<int>(phase)] + " " +
                      std::to_string(x) + "," + std::to_string(y));
    }
    void SettleAfterShade() override { log.push_back("settle"); }
    void SetCursor(std::optional<int> slot) override { cursor = slot; }

    // The log without timer lines, for tests that do not care about them.
    [[nodiscard]] std::vector<std::string> Effects() const {
        // rfind with position 0 can match at the start of the line alone, so it works as a prefix
        // test. The remaining lines keep their order.
        std::vector<std::string> out;
        for (const std::string &line : log) {
            if (line.rfind("start timer", 0) != 0 && line.rfind("stop timer", 0) != 0)
                out.push_back(line);
        }
        return out;
    }
};

struct RecordingCanvas : MainCanvas {
    // Each entry holds a copy of the face as it was when drawn, so later changes in the model do
    // not alter the history.
    std::vector<std::pair<MainElement, MainFace>> draws;
    // Goes back to 0 when every suspend has had its resume.
    int suspended = 0;
    // Kept apart from the drawings, so it shows the order of suspends and resumes but not which
    // drawings fell between them.
    std::vector<std::string> framing;

    void Suspend() override {
        ++suspended;
        framing.push_back("suspend");
    }
    void Resume() override {
        --suspended;
        framing.push_back("resume");
    }
    void Draw(MainElement element, const MainFace &face) override {
        draws.emplace_back(element, face);
    }
    [[nodiscard]] std::vector<MainElement> Elements() const {
        std::vector<MainElement> out;
        for (const auto &d : draws)
            out.push_back(d.first);
        return out;
    }
    // The face of the last drawing of that element.
    [[nodiscard]] std::optional<MainFace> Last(MainElement element) const {
        // Searching from the end finds the newest drawing first. An element that was never drawn
        // gives an empty result, which callers must not dereference.
        for (auto it = draws.rbegin(); it != draws.rend(); ++it) {
            if (it->first == element)
                return it->second;
        }
        return std::nullopt;
    }
    [[nodiscard]] int Count(MainElement element) const {
        int n = 0;
        for (const auto &d : draws)
            n += d.first == element ? 1 : 0;
        return n;
    }
    // Leaves framing and the suspend count as they are.
    void Clear() { draws.clear(); }
};

// A TrueType stand-in: every character 6 pixels wide, unlike the bitmap font's 5.
struct FixedMeasure : TitleMeasure {
    int pitch = 6;
    int calls = 0;
    int Width(std::u16string_view text) override {
        ++calls;
        // Width is the number of UTF-16 units times the pitch: 40 units give 240 pixels.
        return static_cast<int>(text.size()) * pitch;
    }
};

struct RussianTexts : MainTexts {
    std::u16string Text(MainText id) override {
        static const std::map<MainText, std::u16string> kTexts = {
            {MainText::OptionsHint, u"Меню опций"},
            {MainText::AlwaysOnTopOffHint, u"Отключить 'Всегда наверху'"},
            {MainText::AlwaysOnTopOnHint, u"Включить 'Всегда наверху'"},
            {MainText::InfoHint, u"Заголовок"},
            {MainText::DoubleSizeOffHint, u"Отключить 'Двойной размер'"},
            {MainText::DoubleSizeOnHint, u"Включить 'Двойной размер'"},
            {MainText::VisualizationHint, u"Меню Визуализации"},
            {MainText::PositionReadout, u"Позиция"},
            {MainText::VolumeReadout, u"Уровень"},
            {MainText::BalanceReadout, u"Баланс"},
            {MainText::BalanceCentre, u"Баланс: Центр"},
            {MainText::BalanceLeft, u"левый"},
            {MainText::BalanceRight, u"правый"},
        };
        // at() throws for an id without a text, so a forgotten entry fails the test instead of
        // showing an empty title.
        return kTexts.at(id);
    }
};

// A model over the fakes, with the drawing of its creation already done and forgotten.
struct ModelRig {
    // Members are built in the order of declaration. The fakes must stay above the model, because
    // its constructor receives them, and they are then also destroyed after it.
    FakePlayer player;
    RecordingActions actions;
    RecordingCanvas canvas;
    FixedMeasure measure;
    RussianTexts texts;
    // A copy of the starting settings. It does not follow later changes; the model's own
    // Settings() does.
    MainSettings settings;
    MainWindowModel model;

    explicit ModelRig(const MainSettings &s = {}, int volume = 200, int balance = 0)
        : settings(s),
          model(MainWindowDeps{player, actions, canvas, measure, texts, u"Velmor", u"5.5"}, s,
                volume, balance) {
        // The initial drawing also starts the scroll timer when scrolling is on, so forgetting
        // afterwards gives each test an empty log.
        model.DrawInitial();
        Forget();
    }
    // The framing list, the cursor and the seek answer survive this. Tests therefore look at
    // framing.back() and need not set a refused seek again.
    void Forget() {
        actions.log.clear();
        actions.menus.clear();
        actions.seeks.clear();
        canvas.Clear();
    }
    void Click(int x, int y, unsigned keys = 0) {
        // The press carries the left-button bit and the release does not, as the key state
        // describes the buttons after the event.
        model.MainMouseEvent(x, y, MouseAction::Pressed, keys | kKeyLeftButton);
        model.MainMouseEvent(x, y, MouseAction::Released, keys);
    }
    void Press(int x, int y, unsigned keys = 0) {
        model.MainMouseEvent(x, y, MouseAction::Pressed, keys | kKeyLeftButton);
    }
    // Unlike Press, this does not add the left-button bit to keys passed in, so a drag with Shift
    // must name both.
    void Move(int x, int y, unsigned keys = kKeyLeftButton) {
        model.MainMouseEvent(x, y, MouseAction::Moved, keys);
    }
    void Release(int x, int y, unsigned keys = 0) {
        model.MainMouseEvent(x, y, MouseAction::Released, keys);
    }
    // Playing an item of the given length (seconds) at the given time.
    void Play(int lengthSeconds, std::int64_t elapsedMs = 0) {
        // The player has to be filled in first, so that the model finds the new item if it asks
        // during the call.
        player.state = PlayState::Playing;
        player.lengthSeconds = lengthSeconds;
        player.elapsedMs = elapsedMs;
        model.PlaybackStarted();
    }
    [[nodiscard]] std::u16string TitleShown() const { return model.Face().title.text; }
};

} // namespace velmor::ui::test

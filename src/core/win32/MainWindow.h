// The main window of the player (hidden until the skinned interface exists), the other classic
// windows' classes and frames, the close procedure and the shutdown sequence.
#pragma once

#include "ipc/MessageCodes.h"
#include "ipc/PlayerMessageHost.h"
#include "ipc/win32/MessageWindowWin32.h"
#include "ipc/win32/PointerCheckWin32.h"
#include "player/PlayerObserver.h"
#include "ui/win32/MainWindowView.h"

#include <windows.h>

#include <memory>

namespace velmor {

struct App;

// UI thread only. Owns the message-code state and the message interface over the player (which
// App owns, and which must exist before this window); shows the player's caption. The window
// procedure never lets an exception out; a failing handler answers like an unhandled message.
class MainWindow final : private PlayerObserver {
public:
    explicit MainWindow(App &app);
    ~MainWindow();
    MainWindow(const MainWindow &) = delete;
    MainWindow &operator=(const MainWindow &) = delete;

    // The main window class (registered once) and the hidden main window at `wx`, `wy`.
    [[nodiscard]] bool Create();
    // The skinned face over the loaded skin, ready to be shown (before the first paint).
    void CreateView();
    // The other classes ("VelmorVis", "Velmor Video", "Velmor Gen", "Velmor EQ", "Velmor PE"),
    // the equalizer and playlist editor windows, and playback control over the loaded
    // plug-ins (after the first paint).
    [[nodiscard]] bool CreateOtherWindows();
    // Lists that finished loading while the start's late part was still to run: their titles
    // are read now that the input plug-ins are there.
    void CollectWaitingLoads();

    HWND Handle() const { return hwnd_; }
    HWND Equalizer() const { return equalizer_; }
    HWND PlaylistEditor() const { return playlist_; }
    // The skinned face of the window, from CreateView until the window is destroyed.
    ui::MainWindowView *View() { return view_.get(); }
    MessageState &State() { return state_; }
    // What the message codes reach: the player, through the message interface.
    MessageHost &Codes() { return host_; }
    bool RestartRequested() const { return state_.restartRequested; }
    // The front end's codes (menus, accelerators, dialogs) for the message interface.
    void SetWindowCodes(WindowCodes *codes) { host_.SetWindowCodes(codes); }

    // The close procedure: ignored while blocked or vetoed by the quit query; otherwise
    // stops playback and destroys the window. True when the window was destroyed.
    bool Close();

private:
    using Handler = LRESULT (*)(MainWindow &, WPARAM, LPARAM);
    struct MessageRow {
        UINT message;
        Handler handler;
    };
    static const MessageRow kMessages[];

    static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam,
                                      LPARAM lParam) noexcept;
    static LRESULT OnUser(MainWindow &self, WPARAM wParam, LPARAM lParam);
    static LRESULT OnCopyDataMessage(MainWindow &self, WPARAM wParam, LPARAM lParam);
    static LRESULT OnEndOfTrack(MainWindow &self, WPARAM wParam, LPARAM lParam);
    static LRESULT OnCommand(MainWindow &self, WPARAM wParam, LPARAM lParam);
    static LRESULT OnTimer(MainWindow &self, WPARAM wParam, LPARAM lParam);
    static LRESULT OnCloseMessage(MainWindow &self, WPARAM wParam, LPARAM lParam);
    static LRESULT OnDestroy(MainWindow &self, WPARAM wParam, LPARAM lParam);
    static LRESULT OnQueryEndSession(MainWindow &self, WPARAM wParam, LPARAM lParam);
    static LRESULT OnEndSession(MainWindow &self, WPARAM wParam, LPARAM lParam);
    static LRESULT OnLoadsReady(MainWindow &self, WPARAM wParam, LPARAM lParam);
    static LRESULT OnDropFiles(MainWindow &self, WPARAM wParam, LPARAM lParam);

    // The shutdown sequence; endOfSession when Windows ends the log-on. Runs once.
    void Shutdown(bool endOfSession);
    // Stops playback, the visualization feed, waits for the decoder and unloads the DSP
    // plug-in; each part is a no-op while nothing plays.
    void StopPlaybackChain();
    bool QuitQuery();

    // ---- PlayerObserver: what the window itself shows ----
    void OnCaptionChanged(std::u16string_view caption) override;
    void OnCurrentFileChanged() override;

    App &app_;
    Player &player_;
    MessageState state_;
    PlayerMessageHost host_;
    MessageContext context_;
    HWND hwnd_ = nullptr;
    std::unique_ptr<MessageWindowWin32> port_;
    // Tells the codes whether a message came from this thread (pointer arguments).
    std::unique_ptr<SenderTracker> senders_;
    std::unique_ptr<ui::MainWindowView> view_;
    HWND equalizer_ = nullptr;
    HWND playlist_ = nullptr;
    bool initialised_ = false;
    bool shutDown_ = false;
    bool loadsWaiting_ = false;
};

} // namespace velmor

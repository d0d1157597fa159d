// The main window procedure (a table of messages), window classes, close and shutdown.
#include "core/win32/MainWindow.h"

#include "base/win32/ShellLibrary.h"
#include "core/Cleanup.h"
#include "core/win32/App.h"
#include "ipc/win32/UserMessages.h"
#include "platform/win32/WideText.h"
#include "resource.h"

#include <algorithm>

namespace velmor {
namespace {

constexpr int kEqualizerTitleString = 6;
constexpr int kPlaylistTitleString = 7;

HICON ProgramIcon(HINSTANCE instance) {
    return LoadIconW(instance, MAKEINTRESOURCEW(IDI_VELMOR));
}

bool Registered(ATOM atom) {
    return atom != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

LRESULT CALLBACK FrameProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    // The equalizer and playlist editor get their skinned content later; until then closing
    // one only hides it, so the main window keeps owning it.
    if (message == WM_CLOSE) {
        ShowWindow(hwnd, SW_HIDE);
        return 0;
    }
    // Their keys reach the accelerators through the main window (code 617).
    if (message == WM_KEYDOWN || message == WM_SYSKEYDOWN) {
        if (HWND main = GetWindow(hwnd, GW_OWNER)) {
            KeyMessage record{static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(hwnd)),
                              message, static_cast<std::uint32_t>(wParam),
                              static_cast<std::uint32_t>(lParam)};
            if (SendMessageW(main, WM_USER, reinterpret_cast<WPARAM>(&record), 617) != 0)
                return 0;
        }
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

struct WideClassRow {
    const wchar_t *name;
    UINT style;
};
// Classes of the classic windows besides the main window, all with the program icon.
constexpr WideClassRow kWideClasses[] = {
    {L"Velmor Gen", CS_DBLCLKS},
    {L"Velmor EQ", CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW},
    {L"Velmor PE", CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW},
};
constexpr const char *kAnsiClasses[] = {"VelmorVis", "Velmor Video"};

bool RegisterOtherClasses(HINSTANCE instance) {
    const HICON icon = ProgramIcon(instance);
    for (const char *name : kAnsiClasses) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = instance;
        wc.hIcon = icon;
        wc.lpszClassName = name;
        if (!Registered(RegisterClassA(&wc)))
            return false;
    }
    for (const WideClassRow &row : kWideClasses) {
        WNDCLASSW wc{};
        wc.style = row.style;
        wc.lpfnWndProc = FrameProcedure;
        wc.hInstance = instance;
        wc.hIcon = icon;
        wc.lpszClassName = row.name;
        if (!Registered(RegisterClassW(&wc)))
            return false;
    }
    return true;
}

// Messages that may need the whole start done (the plug-ins, the other windows, the start's own
// entries): questions and commands over the message interface, user input, a close. Painting,
// placing, timers and the version question (code 0, the first a peer asks) do not.
constexpr UINT kWholeStartMessages[] = {
    WM_COPYDATA,    WM_COMMAND,       WM_SYSCOMMAND,  WM_CLOSE,           WM_QUERYENDSESSION,
    WM_ENDSESSION,  WM_DROPFILES,     WM_KEYDOWN,     WM_SYSKEYDOWN,      WM_CHAR,
    WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_RBUTTONDOWN, WM_RBUTTONUP,       WM_MBUTTONDOWN,
    WM_MOUSEWHEEL,  WM_CONTEXTMENU,   kEndOfTrackMessage, kTrayCallbackMessage,
};

bool NeedsWholeStart(const App &app, UINT message, LPARAM lParam) {
    if (message == WM_USER)
        return lParam != 0;
    if (message == app.wheelMessage && message != 0)
        return true;
    return std::find(std::begin(kWholeStartMessages), std::end(kWholeStartMessages), message) !=
           std::end(kWholeStartMessages);
}

// A scratch directory of this run and the key that would have it cleaned up by the next one.
void RemoveScratch(App &app, const std::u16string &dir, const std::string &key) {
    if (!dir.empty() && app.fs->DirectoryExists(dir))
        app.fs->RemoveTree(dir);
    // Only touches the file when there is something to remove.
    if (app.ini->Read(kConfigSection, key, 2))
        app.ini->Write(kConfigSection, key, nullptr);
}

} // namespace

const MainWindow::MessageRow MainWindow::kMessages[] = {
    {WM_USER, &MainWindow::OnUser},
    {WM_COPYDATA, &MainWindow::OnCopyDataMessage},
    {kEndOfTrackMessage, &MainWindow::OnEndOfTrack},
    {WM_COMMAND, &MainWindow::OnCommand},
    {WM_TIMER, &MainWindow::OnTimer},
    {WM_CLOSE, &MainWindow::OnCloseMessage},
    {WM_DESTROY, &MainWindow::OnDestroy},
    {WM_QUERYENDSESSION, &MainWindow::OnQueryEndSession},
    {WM_ENDSESSION, &MainWindow::OnEndSession},
    {kLoadsReadyMessage, &MainWindow::OnLoadsReady},
    {WM_DROPFILES, &MainWindow::OnDropFiles},
};

MainWindow::MainWindow(App &app)
    : app_(app), player_(app.player->Get()),
      host_(player_, state_,
            {*app.fs, app.programFile, [this] { Close(); },
             [&app](std::u16string_view path) { app.parts.playlist->AddBookmark(path); },
             [this] {
                 if (hwnd_)
                     PostMessageW(hwnd_, WM_COMMAND, kCommandReloadSkin, 0);
             },
             &AppAudio::VisExport, &AppAudio::LevelExport,
             [&app]() -> std::intptr_t {
                 if (!app.services || !app.services->Services().Created())
                     return 0;
                 return reinterpret_cast<std::intptr_t>(
                     static_cast<Dispatchable *>(&app.services->Services().Registry()));
             }}),
      context_{state_, host_} {
    player_.AddObserver(*this);
    state_.iniPath = app.paths.iniFile;
    state_.iniDir = app.paths.iniDir;
    state_.pluginDir = app.paths.pluginDir;
    state_.playlistDir = app.paths.playlistDir;
    state_.bookmarkFile = app.paths.bookmarksFile;
}

MainWindow::~MainWindow() {
    host_.SetWindow(nullptr);
    player_.RemoveObserver(*this);
    if (hwnd_)
        SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
}

bool MainWindow::Create() {
    if (hwnd_)
        return true;
    const std::wstring className = W(app_.className);
    WNDCLASSW wc{};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = &MainWindow::Procedure;
    wc.hInstance = app_.instance;
    wc.hIcon = ProgramIcon(app_.instance);
    wc.lpszClassName = className.c_str();
    if (!Registered(RegisterClassW(&wc)))
        return false;
    const int x = app_.config ? app_.config->Int(Key::wx) : 0;
    const int y = app_.config ? app_.config->Int(Key::wy) : 0;
    hwnd_ = CreateWindowExW(WS_EX_ACCEPTFILES, className.c_str(), W(kProductName).c_str(),
                            WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, x, y, 0, 0, nullptr, nullptr,
                            app_.instance, this);
    if (hwnd_) {
        app_.routing.SetOwnWindow(MessageRouting::kMain, hwnd_);
        port_ = std::make_unique<MessageWindowWin32>(hwnd_);
        host_.SetWindow(port_.get());
        senders_ = std::make_unique<SenderTracker>(hwnd_);
    }
    return hwnd_ != nullptr;
}

void MainWindow::CreateView() {
    if (!hwnd_ || view_)
        return;
    // Its face over the loaded skin, tool tips and timers; it shows itself at the message
    // loop's first turn (ScheduleMainWindowShow).
    view_ = std::make_unique<ui::MainWindowView>(ui::MainViewContext{
        hwnd_, app_.instance, player_, *app_.config,
        [&app = app_]() -> SkinRuntime * { return app.skin ? app.skin->Runtime() : nullptr; },
        [&app = app_](int id) { return app.String(id); },
        [&app = app_](ui::MainMenuKind menu, POINT screen, std::span<const ui::MenuMark> marks) {
            if (app.frontEnd)
                app.frontEnd->ShowMenu(menu, screen, marks);
        },
        [this](bool shift) {
            if (app_.frontEnd)
                app_.frontEnd->Minimize(shift);
            else
                ShowWindow(hwnd_, SW_MINIMIZE);
        }});
    // The front end's commands change the settings; the window places and draws itself.
    if (app_.frontEnd)
        app_.frontEnd->SetSettingListener([this](Key key) {
            if (view_)
                view_->SettingChanged(key);
        });
    view_->Start();
    // From here a destroyed window shuts the player down, whatever of the start is still to come.
    initialised_ = true;
}

bool MainWindow::CreateOtherWindows() {
    if (!hwnd_ || !RegisterOtherClasses(app_.instance))
        return false;
    const std::u16string eqTitle = app_.String(kEqualizerTitleString);
    equalizer_ =
        CreateWindowExW(0, L"Velmor EQ", WPtr(eqTitle), WS_POPUP, app_.config->Int(Key::eq_wx),
                        app_.config->Int(Key::eq_wy), 0, 0, hwnd_, nullptr, app_.instance, nullptr);
    if (!equalizer_)
        return false;
    const std::u16string peTitle = app_.String(kPlaylistTitleString);
    playlist_ = CreateWindowExW(WS_EX_ACCEPTFILES, L"Velmor PE", WPtr(peTitle), WS_POPUP,
                                app_.config->Int(Key::pe_wx), app_.config->Int(Key::pe_wy), 0, 0,
                                hwnd_, nullptr, app_.instance, nullptr);
    if (!playlist_)
        return false;
    app_.routing.SetOwnWindow(MessageRouting::kEqualizer, equalizer_);
    app_.routing.SetOwnWindow(MessageRouting::kPlaylist, playlist_);
    // The video window follows (WindowsPart::CreateVideoWindow); `eq_open` and `pe_open` show
    // these two once they have content.
    // The input and output plug-ins are loaded by now.
    app_.player->StartPlaybackControl();
    return true;
}

void MainWindow::CollectWaitingLoads() {
    if (!loadsWaiting_)
        return;
    loadsWaiting_ = false;
    player_.CollectLoads();
}

LRESULT CALLBACK MainWindow::Procedure(HWND hwnd, UINT message, WPARAM wParam,
                                       LPARAM lParam) noexcept {
    if (message == WM_NCCREATE) {
        const auto *create = reinterpret_cast<const CREATESTRUCTW *>(lParam);
        auto *self = static_cast<MainWindow *>(create->lpCreateParams);
        self->hwnd_ = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto *self = reinterpret_cast<MainWindow *>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!self)
        return DefWindowProcW(hwnd, message, wParam, lParam);
    // What the start left until after the first paint runs before anything that may need it.
    if (self->app_.lateStart.Pending() && NeedsWholeStart(self->app_, message, lParam)) {
        try {
            self->app_.lateStart.Run();
        } catch (...) {
            return DefWindowProcW(hwnd, message, wParam, lParam);
        }
    }
    // Menus, keys, the wheel and the tray are the front end's.
    if (FrontEnd *front = self->app_.frontEnd.get()) {
        try {
            LRESULT result = 0;
            if (front->HandleMessage(message, wParam, lParam, result))
                return result;
        } catch (...) {
            return DefWindowProcW(hwnd, message, wParam, lParam);
        }
    }
    const auto row = std::find_if(std::begin(kMessages), std::end(kMessages),
                                  [message](const MessageRow &r) { return r.message == message; });
    try {
        LRESULT result = 0;
        if (self->view_ && self->view_->HandleMessage(message, wParam, lParam, result))
            return result;
        if (row == std::end(kMessages))
            return DefWindowProcW(hwnd, message, wParam, lParam);
        result = row->handler(*self, wParam, lParam);
        // A command or a message-interface code may have changed what the window shows.
        if (self->view_ &&
            (message == WM_COMMAND || message == WM_USER || message == WM_COPYDATA))
            self->view_->RefreshSettings();
        return result;
    } catch (...) {
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

LRESULT MainWindow::OnUser(MainWindow &self, WPARAM wParam, LPARAM lParam) {
    // The video window's codes are asked first once it exists.
    const bool sameThread =
        self.senders_ && self.senders_->SentByThisThread(WM_USER, wParam, lParam);
    return OnUserMessage(self.context_, wParam, lParam, sameThread);
}

LRESULT MainWindow::OnCopyDataMessage(MainWindow &self, WPARAM, LPARAM lParam) {
    return OnCopyData(self.context_, lParam);
}

LRESULT MainWindow::OnEndOfTrack(MainWindow &self, WPARAM, LPARAM) {
    self.player_.OnEndOfTrack();
    return 0;
}

LRESULT MainWindow::OnCommand(MainWindow &self, WPARAM wParam, LPARAM lParam) {
    // The skin belongs to the windows, not to the player.
    if (LOWORD(wParam) == kCommandReloadSkin) {
        self.app_.parts.skin->Reload();
        if (self.view_)
            self.view_->SkinReloaded();
        return 0;
    }
    if (self.player_.Command(LOWORD(wParam)))
        return 0;
    if (self.app_.frontEnd && self.app_.frontEnd->Command(LOWORD(wParam), HIWORD(wParam)))
        return 0;
    return DefWindowProcW(self.hwnd_, WM_COMMAND, wParam, lParam);
}

LRESULT MainWindow::OnTimer(MainWindow &self, WPARAM wParam, LPARAM lParam) {
    if (self.app_.player->OnTimer(static_cast<UINT_PTR>(wParam)))
        return 0;
    return DefWindowProcW(self.hwnd_, WM_TIMER, wParam, lParam);
}

LRESULT MainWindow::OnLoadsReady(MainWindow &self, WPARAM, LPARAM) {
    // The titles are read as the entries come in, which needs the input plug-ins.
    if (self.app_.lateStart.Pending()) {
        self.loadsWaiting_ = true;
        return 0;
    }
    self.player_.CollectLoads();
    return 0;
}

// Files dropped from the shell are opened as the shell would open them: they replace the list
// and the first of them plays.
LRESULT MainWindow::OnDropFiles(MainWindow &self, WPARAM wParam, LPARAM) {
    const auto drop = reinterpret_cast<HDROP>(wParam);
    const UINT count = ShellDragQueryFile(drop, 0xFFFFFFFF, nullptr, 0);
    std::vector<std::u16string> paths;
    for (UINT i = 0; i < count; ++i) {
        const UINT length = ShellDragQueryFile(drop, i, nullptr, 0);
        if (length == 0 || length > kMaxEntryChars)
            continue;
        std::wstring path(length + 1, L'\0');
        if (ShellDragQueryFile(drop, i, path.data(), length + 1) == length)
            paths.push_back(U(std::wstring_view(path.data(), length)));
    }
    ShellDragFinish(drop);
    if (paths.empty())
        return 0;
    (void)self.player_.ClearPlaylist();
    for (const std::u16string &path : paths)
        self.player_.AddPath(path);
    self.player_.PlayFirst();
    return 0;
}

void MainWindow::OnCaptionChanged(std::u16string_view caption) {
    if (hwnd_)
        SetWindowTextW(hwnd_, W(caption).c_str());
}

void MainWindow::OnCurrentFileChanged() {
    // The playlist editor draws the renamed entry again.
    if (playlist_)
        PostMessageW(playlist_, WM_USER + 1, 0, 0);
}

LRESULT MainWindow::OnCloseMessage(MainWindow &self, WPARAM, LPARAM) {
    self.Close();
    return 0;
}

LRESULT MainWindow::OnDestroy(MainWindow &self, WPARAM, LPARAM) {
    if (self.initialised_) {
        SetPriorityClass(GetCurrentProcess(), NORMAL_PRIORITY_CLASS);
        self.Shutdown(false);
        PostQuitMessage(0);
    }
    self.app_.routing.SetOwnWindow(MessageRouting::kMain, nullptr);
    // The face goes with its window (its drawing stopped in the shutdown above).
    self.view_.reset();
    // The hook belongs to this thread: removed here, not wherever the object ends.
    self.senders_.reset();
    return 0;
}

LRESULT MainWindow::OnQueryEndSession(MainWindow &self, WPARAM, LPARAM) {
    return self.QuitQuery() ? TRUE : FALSE;
}

LRESULT MainWindow::OnEndSession(MainWindow &self, WPARAM wParam, LPARAM) {
    if (wParam && self.initialised_)
        self.Shutdown(true);
    return 0;
}

bool MainWindow::QuitQuery() {
    // Sent, not called: a plug-in that subclasses the main window may answer 0.
    return SendUserCode(hwnd_, code::kQuitQuery) != 0;
}

bool MainWindow::Close() {
    if (!hwnd_)
        return false;
    bool refused = !state_.closeBlockers.MayClose();
    if (!refused) {
        ReleaseCapture();
        refused = !QuitQuery();
    }
    if (refused) {
        // A refused close must not turn a later ordinary close into a restart.
        state_.restartRequested = false;
        return false;
    }
    StopPlaybackChain();
    DestroyWindow(hwnd_);
    return true;
}

void MainWindow::StopPlaybackChain() {
    if (PlaybackController *controller = player_.Controller())
        controller->StopPlayback(true);
    app_.parts.audio->StopChain();
}

void MainWindow::Shutdown(bool endOfSession) {
    if (shutDown_)
        return;
    shutDown_ = true;
    StartupParts &parts = app_.parts;
    parts.windows->RemoveAppBar();
    StopPlaybackChain();
    // At the end of the log-on Windows takes the tray icon away itself.
    if (!endOfSession)
        parts.tray->RemoveIcon();
    app_.routing.SetOwnWindow(MessageRouting::kEqualizer, nullptr);
    app_.routing.SetOwnWindow(MessageRouting::kPlaylist, nullptr);
    app_.routing.SetOwnWindow(MessageRouting::kVideo, nullptr);
    equalizer_ = playlist_ = nullptr;
    parts.windows->ReleaseDrawing();
    parts.skin->Release();
    // What is still loading goes in first (and starts nothing), so the lists written hold it.
    player_.SettleLoads(false);
    // The preference keys are saved too only while their dialog is open.
    if (app_.config)
        (void)app_.config->WriteAll(parts.preferences->IsOpen() ? 2 : 1);
    // The loads' worker ends before the components whose service it calls are unloaded.
    player_.StopLoads();
    parts.update->SaveUsageCounters();
    app_.player->StopPlaybackControl();
    // Observers are being told to quit: the emptied list is not announced any more.
    host_.SetWindow(nullptr);
    player_.ThePlaylist().Release();
    parts.windows->DestroyMainMenu();
    if (app_.frontEnd)
        app_.frontEnd->Detach();
    if (endOfSession)
        parts.plugins->QuitGeneralPlugins(false);
    parts.plugins->QuitPlaybackPlugins();
    parts.preferences->SavePluginNameCache();
    if (app_.resources)
        app_.resources->Unload();
    RemoveScratch(app_, app_.paths.langScratch, LangCleanupKey(app_.className));
}

} // namespace velmor

// The skinned main window over the model, the player, the settings and the skin.
#include "ui/win32/MainWindowView.h"

#include "base/Product.h"
#include "base/Text.h"
#include "base/PathText.h"
#include "base/win32/StartupTrace.h"
#include "commands/CommandIds.h"

#include <windowsx.h>

#include <algorithm>
#include <vector>

namespace velmor::ui {
namespace {

// Private messages of the window to itself.
constexpr UINT kOpenMenuMessage = WM_APP + 0x1E1;
constexpr UINT kRefreshTitleMessage = WM_APP + 0x1E2;
constexpr UINT kShowMessage = WM_APP + 0x1E3;

constexpr DWORD kSettleMs = 200;

constexpr UINT_PTR TimerId(MainTimer timer) {
    return static_cast<UINT_PTR>(timer);
}

unsigned KeysOf(WPARAM wParam) {
    unsigned keys = 0;
    if (wParam & MK_SHIFT)
        keys |= kKeyShift;
    if (wParam & MK_CONTROL)
        keys |= kKeyCtrl;
    if (wParam & MK_LBUTTON)
        keys |= kKeyLeftButton;
    if (wParam & MK_MBUTTON)
        keys |= kKeyMiddleButton;
    return keys;
}

// The work area of the monitor nearest to r.
RECT WorkAreaNear(const RECT &r) {
    RECT work{};
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (HMONITOR monitor = MonitorFromRect(&r, MONITOR_DEFAULTTONEAREST);
        monitor && GetMonitorInfoW(monitor, &info))
        return info.rcWork;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    return work;
}

// Snapping to the screen edges: within s pixels (strictly) an edge moves onto the work area's;
// the right and bottom edges win over the left and top.
void SnapToScreen(RECT &r, int s) {
    const RECT w = WorkAreaNear(r);
    const LONG width = r.right - r.left, height = r.bottom - r.top;
    if (std::abs(r.left - w.left) < s)
        r.left = w.left;
    if (std::abs(r.top - w.top) < s)
        r.top = w.top;
    if (std::abs(r.left + width - w.right) < s)
        r.left = w.right - width;
    if (std::abs(r.top + height - w.bottom) < s)
        r.top = w.bottom - height;
    r.right = r.left + width;
    r.bottom = r.top + height;
}

struct OwnedWindows {
    HWND owner;
    std::vector<HWND> windows;
};
BOOL CALLBACK CollectOwned(HWND hwnd, LPARAM p) {
    auto *owned = reinterpret_cast<OwnedWindows *>(p);
    if (GetWindow(hwnd, GW_OWNER) == owned->owner)
        owned->windows.push_back(hwnd);
    return TRUE;
}

} // namespace

MainSettings ReadMainSettings(const ConfigStore &config) {
    MainSettings settings;
    for (const MainSettingRow &row : kMainSettingRows) {
        if (const std::optional<Key> key = FindKey(row.name))
            settings.*row.field = config.Int(*key);
    }
    return settings;
}

MainWindowView::MainWindowView(MainViewContext context)
    : context_(std::move(context)),
      canvas_(context_.window,
              [this]() -> SkinGdi * {
                  SkinRuntime *skin = context_.skin();
                  return skin ? &skin->Gdi() : nullptr;
              }),
      vis_(
          context_.config,
          [this]() -> SkinGdi * {
              SkinRuntime *skin = context_.skin();
              return skin ? &skin->Gdi() : nullptr;
          },
          context_.player.Audio().Feed()) {
    MainWindowDeps deps{*this, *this, canvas_, *this, *this, std::u16string(kProductName),
                        Utf8ToUtf16(kVersionText)};
    model_ = std::make_unique<MainWindowModel>(deps, ReadMainSettings(context_.config),
                                               context_.player.Volume(),
                                               context_.player.Balance());
    context_.player.AddObserver(*this);
}

MainWindowView::~MainWindowView() {
    context_.player.RemoveObserver(*this);
    Release();
}

MainLayout MainWindowView::Layout() const {
    return model_->Face().layout;
}

// ---- start-up ----

void MainWindowView::Start() {
    if (started_)
        return;
    started_ = true;
    const HWND w = context_.window;
    // The style it was made with (caption, system menu, minimize box) stays: the whole window is
    // client area (WM_NCCALCSIZE), so the skin draws all of it, and the taskbar still offers the
    // window's menu. The analyser child is not painted over.
    SetWindowLongW(w, GWL_STYLE, GetWindowLongW(w, GWL_STYLE) | WS_CLIPCHILDREN);
    model_->ApplySettings(ReadMainSettings(context_.config));
    // At its place and size now that the settings are read (it was made before them), in one
    // call: each costs under Wine, and ApplyLayout finds the size set.
    const int y = context_.config.Int(Key::mw_open) ? context_.config.Int(Key::wy) : kSwitchedOffY;
    const PixelSize size = WindowSize(Layout());
    SetWindowPos(w, nullptr, context_.config.Int(Key::wx), y, size.width, size.height,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    vis_.Create(w, context_.instance, Layout());
    ApplyLayout();
    ApplyAlwaysOnTop();
    model_->SetActive(GetForegroundWindow() == w);
    model_->DrawInitial();
    RefreshTitle();
    vis_.Start();
}

void MainWindowView::ScheduleShow(int showCommand) {
    showCommand_ = showCommand;
    PostMessageW(context_.window, kShowMessage, 0, 0);
}

void MainWindowView::ShowNow() {
    if (context_.config.Int(Key::mw_open) == 0)
        return;
    int show = showCommand_;
    if (show == SW_SHOWMAXIMIZED || show == SW_MAXIMIZE)
        show = SW_SHOWNORMAL;
    if (context_.config.Int(Key::minimized) != 0)
        show = SW_SHOWMINIMIZED;
    StartupMark("show");
    ShowWindow(context_.window, show);
    UpdateWindow(context_.window);
    StartupMark("painted");
    UpdateVisVisibility();
}

void MainWindowView::Release() {
    vis_.Stop();
    if (started_) {
        for (const MainTimer t : {MainTimer::Position, MainTimer::Scroll, MainTimer::MenuButton})
            KillTimer(context_.window, TimerId(t));
    }
}

// ---- layout ----

void MainWindowView::ApplyLayout() {
    const MainLayout layout = Layout();
    const HWND w = context_.window;
    const PixelSize size = WindowSize(layout);
    if (RECT now{}; !GetWindowRect(w, &now) || now.right - now.left != size.width ||
                    now.bottom - now.top != size.height)
        SetWindowPos(w, nullptr, 0, 0, size.width, size.height,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The window shape of the skin's region.txt, if it has one for this mode.
    RegionHandle shape;
    if (SkinRuntime *skin = context_.skin())
        shape = MakeWindowRegion(
            skin->Package().Region(layout.shade ? RegionSlot::MainShade : RegionSlot::Main),
            layout.doubleSize ? 2 : 1);
    // The system owns the region once set. A window without a shape that gets none is left
    // alone (the call costs under Wine; the whole window is invalidated below anyway).
    const bool shaped = static_cast<bool>(shape);
    if (shaped || shaped_)
        SetWindowRgn(w, shape.Release(), TRUE);
    shaped_ = shaped;
    vis_.SetLayout(layout);
    tips_.Apply(w, context_.instance, context_.config.Int(Key::ttips) != 0, layout,
                context_.text(kToolTipTextId));
    InvalidateRect(w, nullptr, FALSE);
}

void MainWindowView::ApplyAlwaysOnTop() {
    const bool onTop = context_.config.Int(Key::aot) != 0;
    const HWND insertAfter = onTop ? HWND_TOPMOST : HWND_NOTOPMOST;
    // The windows the main window owns (equalizer, playlist editor, tool tips) stay above it.
    // Wine slots an owner in behind the windows it owns and takes the topmost mark from the
    // window below, which a new topmost window never has: the owned windows are let go while
    // the main window changes its stacking, then owned again, above it.
    OwnedWindows owned{context_.window, {}};
    EnumThreadWindows(GetCurrentThreadId(), &CollectOwned, reinterpret_cast<LPARAM>(&owned));
    for (HWND h : owned.windows)
        SetWindowLongPtrW(h, GWLP_HWNDPARENT, 0);
    SetWindowPos(context_.window, insertAfter, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    for (HWND h : owned.windows) {
        SetWindowLongPtrW(h, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(context_.window));
        SetWindowPos(h, insertAfter, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
}

void MainWindowView::UpdateVisVisibility() {
    const bool open = context_.config.Int(Key::mw_open) != 0;
    vis_.SetVisible(IsWindowVisible(context_.window) && !minimized_ && open);
    // The analyser computes frames only while a window can show them.
    AnalyzerWindows windows;
    windows.mainOpen = open;
    windows.mainMinimized = minimized_;
    windows.playlistOpen = context_.config.Int(Key::pe_open) != 0;
    windows.playlistWidth = context_.config.Int(Key::pe_width);
    context_.player.Audio().SetWindows(windows);
}

void MainWindowView::RefreshSettings() {
    if (!started_)
        return;
    const MainSettings fresh = ReadMainSettings(context_.config);
    const MainSettings &old = model_->Settings();
    const bool layoutChanged = fresh.windowshade != old.windowshade || fresh.dsize != old.dsize;
    const bool tipsChanged = fresh.ttips != old.ttips;
    const bool onTopChanged = fresh.aot != old.aot;
    if (layoutChanged) {
        // Size first, then the model's complete redraw at the new size.
        const MainLayout layout{fresh.windowshade != 0, fresh.dsize != 0};
        const PixelSize size = WindowSize(layout);
        SetWindowPos(context_.window, nullptr, 0, 0, size.width, size.height,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    model_->ApplySettings(fresh);
    if (layoutChanged || tipsChanged)
        ApplyLayout();
    if (onTopChanged)
        ApplyAlwaysOnTop();
}

void MainWindowView::SkinReloaded() {
    if (!started_)
        return;
    ApplyLayout();
    model_->RemeasureTitle();
    model_->Redraw();
}

void MainWindowView::RefreshTitle() {
    Playlist &list = context_.player.ThePlaylist();
    const int index = list.Current();
    std::u16string title;
    int length = -1;
    if (index >= 0 && index < list.Count()) {
        title = list.Title(index);
        length = list.Length(index);
    }
    model_->SetSongTitle(std::move(title), length, index, true);
}

// ---- settings ----

void MainWindowView::SettingChanged(Key key) {
    if (!started_)
        return;
    if (key == Key::mw_open)
        ApplyMainWindowOpen();
    RefreshSettings();
}

void MainWindowView::ApplyMainWindowOpen() {
    const bool on = context_.config.Int(Key::mw_open) != 0;
    // Switched off, the window stays a visible window far above the screen; switched on, it
    // goes back to its place.
    const int x = context_.config.Int(Key::wx);
    const int y = on ? context_.config.Int(Key::wy) : kSwitchedOffY;
    SetWindowPos(context_.window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (on && !IsWindowVisible(context_.window))
        ShowWindow(context_.window, SW_SHOWNA);
    UpdateVisVisibility();
}

// ---- messages ----

PixelPoint MainWindowView::SkinPoint(LPARAM lParam) const {
    return ToSkin({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, Layout().doubleSize);
}

bool MainWindowView::MouseSettling() const {
    return settling_ && static_cast<LONG>(GetTickCount() - settleUntil_) < 0;
}

void MainWindowView::Mouse(LPARAM lParam, WPARAM wParam, MouseAction action) {
    const PixelPoint p = SkinPoint(lParam);
    model_->MainMouseEvent(p.x, p.y, action, KeysOf(wParam));
}

bool MainWindowView::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT &result) {
    if (!started_)
        return false;
    const HWND w = context_.window;
    result = 0;
    switch (message) {
    case WM_NCCALCSIZE:
        // The whole window is client area: the skin draws its frame.
        return true;
    case WM_GETMINMAXINFO: {
        // A captioned window is kept at least a caption high; the windowshade strip is 14.
        auto *info = reinterpret_cast<MINMAXINFO *>(lParam);
        info->ptMinTrackSize = {1, 1};
        return true;
    }
    case WM_ERASEBKGND:
        result = 1;
        return true;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        if (HDC dc = BeginPaint(w, &ps)) {
            canvas_.Paint(dc, ps.rcPaint, Layout());
            EndPaint(w, &ps);
        }
        return true;
    }
    case WM_LBUTTONDOWN:
        if (MouseSettling())
            return true;
        SetCapture(w);
        Mouse(lParam, wParam, MouseAction::Pressed);
        return true;
    case WM_LBUTTONDBLCLK: {
        if (MouseSettling())
            return true;
        SetCapture(w);
        const PixelPoint p = SkinPoint(lParam);
        model_->MainDoubleClick(p.x, p.y, KeysOf(wParam));
        return true;
    }
    case WM_MOUSEMOVE:
        tips_.Activate();
        if (!MouseSettling())
            Mouse(lParam, wParam, MouseAction::Moved);
        return true;
    case WM_LBUTTONUP:
        if (!MouseSettling())
            Mouse(lParam, wParam, MouseAction::Released);
        releasingCapture_ = true;
        ReleaseCapture();
        releasingCapture_ = false;
        return true;
    case WM_CAPTURECHANGED:
        if (!releasingCapture_ && reinterpret_cast<HWND>(lParam) != w)
            model_->MainMouseEvent(0, 0, MouseAction::CaptureLost, 0);
        return true;
    case WM_RBUTTONUP: {
        const PixelPoint p = SkinPoint(lParam);
        model_->MainRightClick(p.x, p.y, KeysOf(wParam));
        return true;
    }
    case WM_SETCURSOR: {
        if (LOWORD(lParam) != HTCLIENT)
            return false;
        POINT cursor;
        GetCursorPos(&cursor);
        ScreenToClient(w, &cursor);
        const PixelPoint p = ToSkin({cursor.x, cursor.y}, Layout().doubleSize);
        model_->SetMainCursor(p.x, p.y);
        result = TRUE;
        return true;
    }
    case WM_TIMER:
        switch (wParam) {
        case TimerId(MainTimer::Position):
            OnPositionTick();
            model_->OnTimer(MainTimer::Position);
            return true;
        case TimerId(MainTimer::ForcedTime):
            OnPositionTick();
            model_->OnTimer(MainTimer::ForcedTime);
            return true;
        case TimerId(MainTimer::Scroll):
            model_->OnTimer(MainTimer::Scroll);
            return true;
        case TimerId(MainTimer::MenuButton):
            model_->OnTimer(MainTimer::MenuButton);
            return true;
        default:
            return false;
        }
    case WM_ACTIVATE:
        model_->SetActive(LOWORD(wParam) != WA_INACTIVE);
        return false;
    case WM_SIZE:
        minimized_ = wParam == SIZE_MINIMIZED;
        model_->SetMinimized(minimized_);
        UpdateVisVisibility();
        return false;
    case WM_SHOWWINDOW:
        // Told before the change: the visibility is taken from the message itself.
        vis_.SetVisible(wParam != 0 && !minimized_ && context_.config.Int(Key::mw_open) != 0);
        return false;
    case WM_CHAR:
        model_->KeyTyped(static_cast<char16_t>(wParam));
        return true;
    case kOpenMenuMessage:
        OpenPendingMenu();
        return true;
    case kRefreshTitleMessage:
        RefreshTitle();
        return true;
    case kShowMessage:
        ShowNow();
        return true;
    default:
        return false;
    }
}

void MainWindowView::OnPositionTick() {
    TakeStreamInfo();
}

void MainWindowView::TakeStreamInfo() {
    PlaybackController *controller = context_.player.Controller();
    if (!controller)
        return;
    StreamInfo &stream = controller->Stream();
    const std::uint32_t flags = stream.TakePendingFlags();
    const StreamInfoValues values = stream.Values();
    model_->SetStreamInfo(values.bitrateKbps, values.sampleRateKhz, values.channels);
    // Bit 0 is the module's synch flag when it reported one.
    if (flags & kStreamInfoSynchOnly)
        model_->SetSynchronized((flags & 1) != 0);
    else if (flags & 1)
        model_->SetSynchronized(true);
}

// ---- MainPlayerView ----

PlayState MainWindowView::State() {
    switch (context_.player.Status()) {
    case PlayStatus::Playing:
        return PlayState::Playing;
    case PlayStatus::Paused:
        return PlayState::Paused;
    case PlayStatus::Stopped:
        return PlayState::Stopped;
    }
    return PlayState::Stopped;
}

std::int64_t MainWindowView::ElapsedMs() {
    return std::max<std::int64_t>(context_.player.PositionMs(), 0);
}

int MainWindowView::LengthSeconds() {
    return context_.player.LengthSeconds();
}

bool MainWindowView::IsStream() {
    Playlist &list = context_.player.ThePlaylist();
    const int index = list.Current();
    return index >= 0 && index < list.Count() && IsUrlPath(list.Path(index));
}

// ---- MainActions ----

void MainWindowView::Command(MainCommand command) {
    // Posted: the command runs after the model's own handling has finished.
    PostMessageW(context_.window, WM_COMMAND, static_cast<WPARAM>(Number(command)), 0);
}

void MainWindowView::SetVolume(int volume) {
    ++actionDepth_;
    context_.player.SetVolume(volume);
    --actionDepth_;
}

void MainWindowView::SetBalance(int balance) {
    ++actionDepth_;
    context_.player.SetBalance(balance);
    --actionDepth_;
}

int MainWindowView::Seek(std::int64_t ms) {
    const auto target = static_cast<std::int32_t>(std::clamp<std::int64_t>(ms, 0, INT32_MAX));
    ++actionDepth_;
    const int result = context_.player.Seek(target);
    --actionDepth_;
    return result;
}

void MainWindowView::StopPlayback() {
    PostMessageW(context_.window, WM_COMMAND, static_cast<WPARAM>(Number(MainCommand::Stop)), 0);
}

void MainWindowView::Minimize(bool shift) {
    if (context_.minimize)
        context_.minimize(shift);
    else
        ShowWindow(context_.window, SW_MINIMIZE);
}

void MainWindowView::CloseProgram() {
    PostMessageW(context_.window, WM_CLOSE, 0, 0);
}

void MainWindowView::OpenMenu(const MenuRequest &request) {
    // The menu loop dispatches messages: it runs after the model has returned.
    MenuRequest r = request;
    POINT at{request.point.x, request.point.y};
    if (request.atMouse)
        GetCursorPos(&at);
    else
        ClientToScreen(context_.window, &at);
    r.atMouse = false;
    r.point = {at.x, at.y};
    pendingMenu_ = std::move(r);
    PostMessageW(context_.window, kOpenMenuMessage, 0, 0);
}

void MainWindowView::OpenPendingMenu() {
    if (!pendingMenu_)
        return;
    const MenuRequest request = std::move(*pendingMenu_);
    pendingMenu_.reset();
    if (context_.showMenu)
        context_.showMenu(request.menu, {request.point.x, request.point.y}, request.marks);
}

void MainWindowView::SettingChanged(MainSetting setting, int value) {
    if (const std::optional<Key> key = FindKey(RowOf(setting).name))
        context_.config.SetInt(*key, value);
    // A click on the analyser while an item plays: the producers compute what the new mode
    // shows (playback sets the mode itself at each start and stop).
    if (setting == MainSetting::sa && context_.player.Status() != PlayStatus::Stopped)
        context_.player.Audio().SetAnalyzerMode(value);
}

void MainWindowView::ToggleVisPlugin() {
    // The player's command: the running vis plug-in stops, or the configured one starts.
    PostMessageW(context_.window, WM_COMMAND, static_cast<WPARAM>(VELMOR_CMD_TOGGLE_VIS), 0);
}

void MainWindowView::StartTimer(MainTimer timer, int ms) {
    SetTimer(context_.window, TimerId(timer), static_cast<UINT>(ms), nullptr);
}

void MainWindowView::StopTimer(MainTimer timer) {
    KillTimer(context_.window, TimerId(timer));
}

void MainWindowView::BringToFront() {
    SetForegroundWindow(context_.window);
}

void MainWindowView::DragWindow(DragPhase phase, int, int) {
    const HWND w = context_.window;
    // Where the pointer was for the message being handled: the window moves under it, so the
    // message's own window coordinates would drift.
    const DWORD at = GetMessagePos();
    const POINT cursor{GET_X_LPARAM(at), GET_Y_LPARAM(at)};
    RECT r;
    GetWindowRect(w, &r);
    switch (phase) {
    case DragPhase::Begin:
        dragCursor_ = cursor;
        dragWindow_ = {r.left, r.top};
        return;
    case DragPhase::Move:
    case DragPhase::End: {
        const LONG width = r.right - r.left, height = r.bottom - r.top;
        r.left = dragWindow_.x + cursor.x - dragCursor_.x;
        r.top = dragWindow_.y + cursor.y - dragCursor_.y;
        r.right = r.left + width;
        r.bottom = r.top + height;
        // Snapping is on with "snap" and Shift up, or "snap" off and Shift down.
        const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
        const bool snapping = (context_.config.Int(Key::snap) != 0) != shift;
        if (snapping && (context_.config.Int(Key::keeponscreen) & 1))
            SnapToScreen(r, context_.config.Int(Key::snaplen));
        SetWindowPos(w, nullptr, r.left, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        if (phase == DragPhase::End) {
            context_.config.SetInt(Key::wx, r.left);
            context_.config.SetInt(Key::wy, r.top);
        }
        return;
    }
    case DragPhase::Cancel:
        // The capture went elsewhere: the window stays where the last move put it.
        context_.config.SetInt(Key::wx, r.left);
        context_.config.SetInt(Key::wy, r.top);
        return;
    }
}

void MainWindowView::SettleAfterShade() {
    // The new size is painted at once; the mouse input of the next 200 ms is dropped, so the
    // rest of the double-click does not act on the window's new face.
    UpdateWindow(context_.window);
    settling_ = true;
    settleUntil_ = GetTickCount() + kSettleMs;
}

void MainWindowView::SetCursor(std::optional<int> slot) {
    HCURSOR cursor = nullptr;
    if (slot)
        if (SkinRuntime *skin = context_.skin())
            cursor = skin->Gdi().Cursor(static_cast<std::size_t>(*slot));
    ::SetCursor(cursor ? cursor : LoadCursorW(nullptr, IDC_ARROW));
}

// ---- MainTexts, TitleMeasure ----

std::u16string MainWindowView::Text(MainText id) {
    return context_.text(static_cast<int>(id));
}

int MainWindowView::Width(std::u16string_view text) {
    SkinRuntime *skin = context_.skin();
    HFONT font = skin ? skin->Gdi().SmallFont() : nullptr;
    if (!font)
        return BitmapTitleWidth(text);
    WindowDc screen(nullptr);
    SelectedObject selected(screen.Get(), font);
    SIZE size{};
    if (!GetTextExtentPoint32W(screen.Get(), reinterpret_cast<const wchar_t *>(text.data()),
                               static_cast<int>(text.size()), &size))
        return BitmapTitleWidth(text);
    return size.cx;
}

// ---- PlayerObserver ----

void MainWindowView::OnPlaybackChanged(ChangeKind kind) {
    // StreamInfo comes from the decoding threads: the position tick reads it.
    if (!started_ || kind == ChangeKind::StreamInfo)
        return;
    switch (kind) {
    case ChangeKind::VolumeOrPan:
        if (actionDepth_ == 0) {
            model_->SetVolume(context_.player.Volume());
            model_->SetBalance(context_.player.Balance());
        }
        return;
    case ChangeKind::Title:
    case ChangeKind::TitleStopped:
        RefreshTitle();
        return;
    default:
        return;
    }
}

void MainWindowView::OnPlaybackStarted(bool) {
    // The controller is not yet "playing" here; OnPlayStateShown follows.
    startPending_ = true;
}

void MainWindowView::OnPlayStateShown(PlayStatus status) {
    if (!started_)
        return;
    const PlayStatus before = shownStatus_;
    shownStatus_ = status;
    switch (status) {
    case PlayStatus::Playing:
        if (startPending_ || before == PlayStatus::Stopped) {
            startPending_ = false;
            RefreshTitle();
            vis_.SetPlaying(true);
            model_->PlaybackStarted();
        } else if (before == PlayStatus::Paused) {
            model_->PlaybackPaused(false);
        }
        return;
    case PlayStatus::Paused:
        model_->PlaybackPaused(true);
        return;
    case PlayStatus::Stopped:
        startPending_ = false;
        vis_.SetPlaying(false);
        model_->PlaybackStopped();
        RefreshTitle();
        return;
    }
}

void MainWindowView::OnTimeShown(int) {
    if (started_)
        model_->OnTimer(MainTimer::ForcedTime);
}

void MainWindowView::OnTitleInvalidated() {
    if (started_)
        RefreshTitle();
}

void MainWindowView::OnPlaylistChanged() {
    // Any thread: the title (its number, its text) is looked up on the UI thread.
    PostMessageW(context_.window, kRefreshTitleMessage, 0, 0);
}

} // namespace velmor::ui

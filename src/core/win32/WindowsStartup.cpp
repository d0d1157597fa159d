// The skinned main window's steps of start-up and shutdown.
#include "core/win32/WindowsStartup.h"

#include "core/win32/App.h"

namespace velmor {

// Passes title, first-show and drawing-release requests on to the main window's view, and does
// nothing while the window or its view is null.
void AppWindows::RefreshTitle() {
    if (ui::MainWindowView *view = app_.mainWindow ? app_.mainWindow->View() : nullptr)
        view->RefreshTitle();
}

void AppWindows::ScheduleMainWindowShow(int showCommand) {
    if (ui::MainWindowView *view = app_.mainWindow ? app_.mainWindow->View() : nullptr)
        view->ScheduleShow(showCommand);
}

void AppWindows::ReleaseDrawing() {
    if (ui::MainWindowView *view = app_.mainWindow ? app_.mainWindow->View() : nullptr)
        view->Release();
}

// The part keeps a reference to app, which in turn owns it through app.parts.
void InstallWindowsPart(App &app) {
    app.parts.windows = std::make_unique<AppWindows>(app);
}

} // namespace velmor

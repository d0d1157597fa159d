// The classic windows' part of start-up and shutdown that the skinned main window fills: its
// title, the delayed first show, and its drawing released before the skin. UI thread.
#pragma once

#include "core/win32/StartupParts.h"

namespace velmor {

struct App;

class AppWindows final : public WindowsPart {
public:
    explicit AppWindows(App &app) : app_(app) {}

    void RefreshTitle() override;
    void ScheduleMainWindowShow(int showCommand) override;
    void ReleaseDrawing() override;

private:
    App &app_;
};

// Fills the windows' part of app (once the paths exist).
void InstallWindowsPart(App &app);

} // namespace velmor

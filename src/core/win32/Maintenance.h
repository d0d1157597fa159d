// The switches that do one job and end the process: /?, /CLOSE, /KILL, /RETURN=, /DELM3U,
// /BURN=, /UNREG, /DOREG and /WATCHER.
#pragma once

#include "core/CommandLine.h"

#include <functional>

namespace velmor {

struct App;

// First thread, before any window exists. derivePaths fills app.paths for the switches that
// need them (it creates the ini and playlist directories, so it is called only then). Returns
// the process exit code.
int RunMaintenance(App &app, const CommandLineResult &parsed,
                   const std::function<void()> &derivePaths);

} // namespace velmor

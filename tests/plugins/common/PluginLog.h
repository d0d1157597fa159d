// Reading what the test plug-ins log (TestPlugin.h writes it): one line per call,
// "<module>\t<thread>\t<call and arguments>". Shared by the unit and the system tests.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velmor::testing {

struct PluginLogLine {
    std::string module; // "in_test.dll"
    std::string thread; // the thread id as the plug-in wrote it
    std::string call;   // "play C:\\x.wav", "volume 200", "ipc 603 2", ...
};

// The lines of a log's text, in order; lines without both tabs are left out.
inline std::vector<PluginLogLine> ParsePluginLog(std::string_view text) {
    std::vector<PluginLogLine> lines;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const std::size_t tab1 = line.find('\t');
        const std::size_t tab2 = tab1 == std::string_view::npos ? tab1 : line.find('\t', tab1 + 1);
        if (tab2 == std::string_view::npos)
            continue;
        lines.push_back({std::string(line.substr(0, tab1)),
                         std::string(line.substr(tab1 + 1, tab2 - tab1 - 1)),
                         std::string(line.substr(tab2 + 1))});
    }
    return lines;
}

} // namespace velmor::testing

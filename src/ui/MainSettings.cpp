// Name look-up over the main window's settings.
#include "ui/MainSettings.h"

namespace velmor::ui {

std::optional<MainSetting> FindMainSetting(std::string_view name) {
    for (const MainSettingRow &row : kMainSettingRows) {
        if (row.name == name)
            return row.setting;
    }
    return std::nullopt;
}

} // namespace velmor::ui

// The command numbers the main window issues (WM_COMMAND numbers), in one table so the player's
// command table can take them over row by row.
#pragma once

#include <cstddef>
#include <string_view>

namespace velmor::ui {

enum class MainCommand : int {
    Exit = 40001,
    AlwaysOnTop = 40019,
    Repeat = 40022,
    Shuffle = 40023,
    OpenFile = 40029,
    Equalizer = 40036,
    ElapsedTime = 40037,
    RemainingTime = 40038,
    PlaylistEditor = 40040,
    MainMenu = 40043,
    Previous = 40044,
    Play = 40045,
    Pause = 40046,
    Stop = 40047,
    Next = 40048,
    Windowshade = 40064,
    BackFiveSeconds = 40144, // the Shift variants of the transport, 40144-40148
    ShiftPlay = 40145,
    ShiftPause = 40146,
    FadeOutStop = 40147,
    ForwardFiveSeconds = 40148,
    StartOfList = 40154, // the Ctrl variants, 40154-40158
    CtrlPlay = 40155,
    CtrlPause = 40156,
    StopAfterCurrent = 40157,
    EndOfList = 40158,
    DoubleSize = 40165,
    OpenAddress = 40185,
    OpenFolder = 40187,
    FileInformation = 40188,
    ScrollTitle = 40189,
    MainWindow = 40258,
    About = 40339,
    ManualAdvance = 40395,
};

struct MainCommandRow {
    MainCommand command;
    std::string_view name;
};

// Every command above once, sorted by number.
inline constexpr MainCommandRow kMainCommandRows[] = {
    {MainCommand::Exit, "exit"},
    {MainCommand::AlwaysOnTop, "always on top"},
    {MainCommand::Repeat, "repeat"},
    {MainCommand::Shuffle, "shuffle"},
    {MainCommand::OpenFile, "open file"},
    {MainCommand::Equalizer, "equalizer"},
    {MainCommand::ElapsedTime, "elapsed time"},
    {MainCommand::RemainingTime, "remaining time"},
    {MainCommand::PlaylistEditor, "playlist editor"},
    {MainCommand::MainMenu, "main menu"},
    {MainCommand::Previous, "previous"},
    {MainCommand::Play, "play"},
    {MainCommand::Pause, "pause"},
    {MainCommand::Stop, "stop"},
    {MainCommand::Next, "next"},
    {MainCommand::Windowshade, "shade main window"},
    {MainCommand::BackFiveSeconds, "back 5 seconds"},
    {MainCommand::ShiftPlay, "open files"},
    {MainCommand::ShiftPause, "shift pause"},
    {MainCommand::FadeOutStop, "fade out and stop"},
    {MainCommand::ForwardFiveSeconds, "forward 5 seconds"},
    {MainCommand::StartOfList, "start of list"},
    {MainCommand::CtrlPlay, "open address"},
    {MainCommand::CtrlPause, "ctrl pause"},
    {MainCommand::StopAfterCurrent, "stop after current"},
    {MainCommand::EndOfList, "end of list"},
    {MainCommand::DoubleSize, "double size"},
    {MainCommand::OpenAddress, "open address"},
    {MainCommand::OpenFolder, "open folder"},
    {MainCommand::FileInformation, "file information"},
    {MainCommand::ScrollTitle, "scroll title"},
    {MainCommand::MainWindow, "main window"},
    {MainCommand::About, "about"},
    {MainCommand::ManualAdvance, "manual advance"},
};

constexpr int Number(MainCommand command) { return static_cast<int>(command); }

} // namespace velmor::ui

// The commands the main window issues, named for the model; their numbers are the command
// table's (commands/CommandIds.h), never typed here.
#pragma once

#include "commands/CommandIds.h"

namespace velmor::ui {

// Gives the main window's commands typed names whose values come straight from the command table's
// constants, so a renumbering there carries over on the next build. kMainCommands repeats the
// enumerators as a list that code can walk, and Number turns one back into its plain integer. The
// compiler does not compare the enum with the list, so a new command has to be added to both.
enum class MainCommand : int {
    Exit = VELMOR_CMD_EXIT,
    AlwaysOnTop = VELMOR_CMD_ALWAYS_ON_TOP,
    Repeat = VELMOR_CMD_REPEAT,
    Shuffle = VELMOR_CMD_SHUFFLE,
    OpenFile = VELMOR_CMD_OPEN_FILES,
    Equalizer = VELMOR_CMD_EQUALIZER,
    ElapsedTime = VELMOR_CMD_TIME_ELAPSED,
    RemainingTime = VELMOR_CMD_TIME_REMAINING,
    PlaylistEditor = VELMOR_CMD_PLAYLIST_EDITOR,
    MainMenu = VELMOR_CMD_MAIN_MENU,
    Previous = VELMOR_CMD_PREVIOUS,
    Play = VELMOR_CMD_PLAY,
    Pause = VELMOR_CMD_PAUSE,
    Stop = VELMOR_CMD_STOP,
    Next = VELMOR_CMD_NEXT,
    Windowshade = VELMOR_CMD_SHADE,
    BackFiveSeconds = VELMOR_CMD_BACK_5S_ALIAS, // the Shift variants of the transport
    // Takes a different constant from OpenFile, so code that handles one should not assume that it
    // also receives the other; CtrlPlay and OpenAddress are related in the same way.
    ShiftPlay = VELMOR_CMD_OPEN_FILES_ALIAS,
    ShiftPause = VELMOR_CMD_RESERVED_40146,
    FadeOutStop = VELMOR_CMD_FADE_STOP,
    ForwardFiveSeconds = VELMOR_CMD_FORWARD_5S_ALIAS,
    StartOfList = VELMOR_CMD_FIRST, // the Ctrl variants
    CtrlPlay = VELMOR_CMD_OPEN_ADDRESS_ALIAS,
    CtrlPause = VELMOR_CMD_RESERVED_40156,
    StopAfterCurrent = VELMOR_CMD_STOP_AFTER_CURRENT,
    EndOfList = VELMOR_CMD_LAST,
    DoubleSize = VELMOR_CMD_DOUBLE_SIZE,
    OpenAddress = VELMOR_CMD_OPEN_ADDRESS,
    OpenFolder = VELMOR_CMD_OPEN_FOLDER,
    FileInformation = VELMOR_CMD_FILE_INFO,
    ScrollTitle = VELMOR_CMD_SCROLL_TITLE,
    MainWindow = VELMOR_CMD_MAIN_WINDOW,
    About = VELMOR_CMD_ABOUT_ALIAS,
    ManualAdvance = VELMOR_CMD_MANUAL_ADVANCE,
};

// Every command above once, for the check that each is a row of the command table.
inline constexpr MainCommand kMainCommands[] = {
    MainCommand::Exit,         MainCommand::AlwaysOnTop,     MainCommand::Repeat,
    MainCommand::Shuffle,      MainCommand::OpenFile,        MainCommand::Equalizer,
    MainCommand::ElapsedTime,  MainCommand::RemainingTime,   MainCommand::PlaylistEditor,
    MainCommand::MainMenu,     MainCommand::Previous,        MainCommand::Play,
    MainCommand::Pause,        MainCommand::Stop,            MainCommand::Next,
    MainCommand::Windowshade,  MainCommand::BackFiveSeconds, MainCommand::ShiftPlay,
    MainCommand::ShiftPause,   MainCommand::FadeOutStop,     MainCommand::ForwardFiveSeconds,
    MainCommand::StartOfList,  MainCommand::CtrlPlay,        MainCommand::CtrlPause,
    MainCommand::StopAfterCurrent, MainCommand::EndOfList,   MainCommand::DoubleSize,
    MainCommand::OpenAddress,  MainCommand::OpenFolder,      MainCommand::FileInformation,
    MainCommand::ScrollTitle,  MainCommand::MainWindow,      MainCommand::About,
    MainCommand::ManualAdvance,
};

// A scoped enum does not convert to int by itself, so this is the explicit step wherever a plain
// command number is needed. Number(MainCommand::Play) equals VELMOR_CMD_PLAY, and being constexpr
// it can also serve in case labels and static_assert.
constexpr int Number(MainCommand command) { return static_cast<int>(command); }

} // namespace velmor::ui

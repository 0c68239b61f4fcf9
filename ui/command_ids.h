// The command numbers with which every user action reaches the player
// window: menu items, context-menu items, keys and the buttons under the
// slider (a button sends its own control number).
#pragma once

#include <cstdint>

namespace halvera::ui {

enum class Command : std::uint16_t {
    Exit = 1,  // ends the window as accepted
    Open = 32771,
    Close = 32772,
    PlayPause = 32774,
    Step = 32775,
    Prev = 32776,
    Next = 32777,
    Stop = 32778,
    Mute = 32779,
    Snapshot = 32780,
    Print = 32781,
    TopMost = 32782,
    FullScreen = 32783,
    RateIncrease = 32784,
    RateDecrease = 32785,
    RateNormal = 32786,
    RateEighth = 32787,
    RateQuarter = 32788,
    RateHalf = 32789,
    RateDouble = 32790,
    RateFourfold = 32791,
    RateEightfold = 32792,
    FileInfo = 32793,
    About = 32794,
    LeaveFullScreen = 32795,
    SwitchLanguage = 32798,
    // The review menu, after the designed ones.
    ZoomIn = 32801,
    ZoomOut = 32802,
    WholePicture = 32803,
    StretchPicture = 32804,
    SaveView = 32805,
    DoubleRate = 32806,
    HalveRate = 32807,
    FrameForward = 32808,
    FrameBack = 32809,
    PlayBackwards = 32810,
    // Sets of recordings and the recorder's clock, in the same menu.
    OpenFolder = 32811,
    GoToTime = 32812,
    ClockCorrection = 32813,
    DayBar = 32814,
    NextCamera = 32815,
    PlayButton = 1002,
    StopButton = 1020,
    SlowButton = 1021,
    FastButton = 1022,
    PrevButton = 1026,
    NextButton = 1027,
    StepButton = 1028,
    MapButton = 1029,
};

constexpr std::uint16_t commandNumber(Command command) { return static_cast<std::uint16_t>(command); }

}  // namespace halvera::ui

/*
 * Holds the fixed contents of the menus, apart from their item texts. Entry arrays list commands
 * and separators in display order, and the popup records join each array to its two titles. The
 * menu builder walks these records, so moving an entry here moves it on screen, while its text and
 * its action are looked up elsewhere by command.
 */
#include "ui/menu_layouts.h"

#include <array>

namespace halvera::ui {
namespace {

constexpr MenuEntry kSeparator = std::nullopt;

constexpr std::array<MenuEntry, 4> kFileEntries{Command::Open, Command::Close, kSeparator, Command::Exit};

// The size is written out in these arrays. One entry too many fails to compile, but one too few
// leaves an empty optional at the end, which shows as an extra separator.
constexpr std::array<MenuEntry, 13> kControlEntries{
    Command::PlayPause, Command::Step,     Command::Prev,  Command::Next,    Command::Stop,
    kSeparator,         Command::Mute,     kSeparator,     Command::Snapshot, Command::Print,
    kSeparator,         Command::TopMost,  Command::FullScreen,
};

constexpr std::array<MenuEntry, 10> kRateEntries{
    Command::RateIncrease, Command::RateDecrease, kSeparator,          Command::RateNormal,   Command::RateEighth,
    Command::RateQuarter,  Command::RateHalf,     Command::RateDouble, Command::RateFourfold, Command::RateEightfold,
};

constexpr std::array<MenuEntry, 2> kInfoEntries{Command::FileInfo, Command::SwitchLanguage};

constexpr std::array<MenuEntry, 1> kHelpEntries{Command::About};

// Looking closely at recordings, going through them fast and picture by
// picture, and at a day of them on the recorder's clock; it comes after
// the designed menus.
constexpr std::array<MenuEntry, 21> kReviewEntries{
    Command::ZoomIn,       Command::ZoomOut,         Command::WholePicture, kSeparator,
    Command::SaveView,     kSeparator,               Command::StretchPicture, kSeparator,
    Command::DoubleRate,   Command::HalveRate,       Command::FrameBack,    Command::FrameForward,
    Command::PlayBackwards, kSeparator,              Command::OpenFolder,   kSeparator,
    Command::GoToTime,     Command::ClockCorrection, kSeparator,            Command::DayBar,
    Command::NextCamera,
};

// The order here is the order on the bar. The records hold views of literals and of the static
// arrays above, so copying one copies no entries. In a title, Qt makes the letter after the
// ampersand the popup's access key.
const std::array<PopupLayout, 6> kMainMenu{{
    {"File[&F]", "文件[&F]", kFileEntries},
    {"Control[&C]", "控制[&C]", kControlEntries},
    {"Rate[&R]", "速率[&R]", kRateEntries},
    {"Info[&I]", "信息[&I]", kInfoEntries},
    {"Help[&H]", "帮助[&H]", kHelpEntries},
    {"Review[&V]", "回看[&V]", kReviewEntries},
}};

// One flat popup that repeats commands of the File, Control, Rate and Info menus. Exit, the
// language switch, About and the review commands are found in the main menu alone.
constexpr std::array<MenuEntry, 29> kContextEntries{
    Command::PlayPause,    Command::Step,       Command::Prev,        Command::Next,         Command::Stop,
    kSeparator,            Command::Mute,       kSeparator,           Command::Open,         Command::Close,
    kSeparator,            Command::Snapshot,   Command::Print,       kSeparator,            Command::RateIncrease,
    Command::RateDecrease, kSeparator,          Command::RateNormal,  Command::RateEighth,   Command::RateQuarter,
    Command::RateHalf,     Command::RateDouble, Command::RateFourfold, Command::RateEightfold, kSeparator,
    Command::TopMost,      Command::FullScreen, kSeparator,           Command::FileInfo,
};

const PopupLayout kContextMenu{"POP", "POP", kContextEntries};

}  // namespace

std::span<const PopupLayout> mainMenuLayout() { return kMainMenu; }

const PopupLayout& contextMenuLayout() { return kContextMenu; }

// Any value other than Chinese gives the English title.
std::string_view popupTitle(const PopupLayout& popup, MenuLanguage language) {
    return language == MenuLanguage::Chinese ? popup.chineseTitle : popup.englishTitle;
}

int mainMenuResource(MenuLanguage language) { return language == MenuLanguage::Chinese ? 145 : 129; }

int contextMenuResource(MenuLanguage language) { return language == MenuLanguage::Chinese ? 149 : 134; }

}  // namespace halvera::ui

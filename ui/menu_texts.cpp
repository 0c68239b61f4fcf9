/*
 * Holds the wording of the menu items in one table keyed by command, and picks the right wording
 * for a menu. A lookup goes by command first, then by language, and by kind of menu only in
 * Chinese. The texts are views of string literals, so a returned view stays valid for the whole
 * run of the program.
 */
#include "ui/menu_texts.h"

#include <array>

namespace halvera::ui {
namespace {

// Columns are command, English, Chinese main menu and Chinese context menu. The array deduces its
// length, so a new row needs no count changed, but a command put into a layout needs a row here or
// its item comes out blank. The part after the tab is display text for Qt's shortcut column and
// binds no key: changing it does not change which key works. Keep one row per command, as the
// search stops at the first match.
constexpr std::array kTexts{
    MenuItemTexts{Command::Exit, "Exit", "退出", ""},
    MenuItemTexts{Command::Open, "Open[&O]\t   Ctrl+O", "打开[&O]\t   Ctrl+O", ""},
    MenuItemTexts{Command::Close, "Close[&C]\t   Ctrl+C", "关闭[&C]\t   Ctrl+C", ""},
    MenuItemTexts{Command::PlayPause, "Play/Pause[&P]\t   Ctrl+P", "播放/暂停[&P]\t   Ctrl+P", ""},
    MenuItemTexts{Command::Step, "Single Frame Step[&A]\t   SPACE", "帧进[&A]\t   SPACE", ""},
    MenuItemTexts{Command::Prev, "Prev[&R]\t   Ctrl+R", "上一个[&R]\t   Ctrl+R", "上一段[&R]\t   Ctrl+R"},
    MenuItemTexts{Command::Next, "Next[&N]\t   Ctrl+N", "下一个[&N]\t   Ctrl+N", "下一段[&N]\t   Ctrl+N"},
    MenuItemTexts{Command::Stop, "Stop[&S]\t   Ctrl+S", "停止[&S]\t   Ctrl+S", ""},
    MenuItemTexts{Command::Mute, "Mute[&M]\t   Ctrl+M", "静音[&M]\t   Ctrl+M", ""},
    MenuItemTexts{Command::Snapshot, "Snapshot[&A]\t   Ctrl+A", "抓图[&A]\t   Ctrl+A", ""},
    MenuItemTexts{Command::Print, "Print Current Image", "打印当前画面", "打印当前图片"},
    MenuItemTexts{Command::TopMost, "TopMost[&T]\t   Ctrl+T", "总在最前[&T]\t   Ctrl+T", "总在顶层[&T]\t   Ctrl+T"},
    MenuItemTexts{Command::FullScreen, "FullScreen / Escape FullScreen[&F]\t   CTRL+Enter",
                  "全屏 / 退出全屏[&F]\t   CTRL+Enter", "全屏/退出全屏[&F]\t   CTRL+Enter"},
    MenuItemTexts{Command::RateIncrease, "Rate Increase[&I] +1/8\t   Ctrl+I", "快进[&I] +1/8\t   Ctrl+I",
                  "1/8快进[&I] +1/8\t   Ctrl+I"},
    MenuItemTexts{Command::RateDecrease, "Rate Decrease[&D] -1/8\t   Ctrl+D", "慢放[&D] -1/8\t   Ctrl+D",
                  "1/8慢放[&D] -1/8\t   Ctrl+D"},
    MenuItemTexts{Command::RateNormal, "Normal Rate[&N]\t   1", "正常播放[&N]\t   1", "正常速度[&N]\t   1"},
    MenuItemTexts{Command::RateEighth, "Rate: 1/8[&E]\t   Ctrl+8", "1/8速率[&E]\t   Ctrl+8", ""},
    MenuItemTexts{Command::RateQuarter, "Rate: 1/4[&Q]\t   Ctrl+4", "1/4速率[&Q]\t   Ctrl+4", ""},
    MenuItemTexts{Command::RateHalf, "Rate: 1/2[&H]\t   Ctrl+2", "1/2速率[&H]\t   Ctrl+2", ""},
    MenuItemTexts{Command::RateDouble, "Rate: 2[&B]\t   2", "2倍快进[&B]\t   2", "2倍速[&B]\t   2"},
    MenuItemTexts{Command::RateFourfold, "Rate: 4[&F]\t   4", "4倍快进[&F]\t   4", "4倍速[&F]\t   4"},
    MenuItemTexts{Command::RateEightfold, "Rate: 8[&G]\t   8", "8倍快进[&G]\t   8", "8倍速[&G]\t   8"},
    MenuItemTexts{Command::FileInfo, "File Info[&I]", "文件信息[&I]", ""},
    MenuItemTexts{Command::About, "Copyright[&A]", "版本信息[&A]", ""},
    MenuItemTexts{Command::SwitchLanguage, "Language[&L]", "语言[&L]", ""},
    MenuItemTexts{Command::ZoomIn, "Zoom In[&Z]\t   Alt+=", "放大[&Z]\t   Alt+=", ""},
    MenuItemTexts{Command::ZoomOut, "Zoom Out[&O]\t   Alt+-", "缩小[&O]\t   Alt+-", ""},
    MenuItemTexts{Command::WholePicture, "Whole Picture[&W]\t   Alt+Backspace", "整幅画面[&W]\t   Alt+Backspace", ""},
    MenuItemTexts{Command::SaveView, "Save View as PNG[&P]\t   S", "保存所见画面[&P]\t   S", ""},
    MenuItemTexts{Command::StretchPicture, "Stretch to Fill[&S]\t   Shift+A", "拉伸填满[&S]\t   Shift+A", ""},
    MenuItemTexts{Command::DoubleRate, "Double Rate, up to 64[&D]\t   }", "倍速加倍，至64倍[&D]\t   }", ""},
    MenuItemTexts{Command::HalveRate, "Halve Rate, down to 1/8[&H]\t   {", "倍速减半，至1/8[&H]\t   {", ""},
    MenuItemTexts{Command::FrameBack, "Frame Back[&L]\t   ,", "上一帧[&L]\t   ,", ""},
    MenuItemTexts{Command::FrameForward, "Frame Forward[&N]\t   .", "下一帧[&N]\t   .", ""},
    MenuItemTexts{Command::PlayBackwards, "Play Backwards[&R]\t   <", "倒放[&R]\t   <", ""},
    MenuItemTexts{Command::OpenFolder, "Open Folder[&F]\t   Ctrl+F", "打开文件夹[&F]\t   Ctrl+F", ""},
    MenuItemTexts{Command::GoToTime, "Go to Time[&G]\t   Ctrl+G", "跳转到时间[&G]\t   Ctrl+G", ""},
    MenuItemTexts{Command::ClockCorrection, "Clock Correction[&K]\t   Ctrl+K", "时钟校正[&K]\t   Ctrl+K", ""},
    MenuItemTexts{Command::DayBar, "Day Bar[&B]\t   Ctrl+B", "时间条[&B]\t   Ctrl+B", ""},
    MenuItemTexts{Command::NextCamera, "Next Camera[&E]\t   Ctrl+E", "下一个通道[&E]\t   Ctrl+E", ""},
};

}  // namespace

std::span<const MenuItemTexts> menuItemTexts() { return kTexts; }

// Scans the table in order. For example, Prev in Chinese gives "上一段" for the context menu and
// "上一个" for the main menu, while Open, whose last column is empty, gives "打开" for both.
std::optional<std::string_view> menuItemText(Command command, MenuLanguage language, MenuKind kind) {
    for (const MenuItemTexts& texts : kTexts) {
        if (texts.command != command) continue;
        // English is settled before the kind is looked at, because both menus share its wording.
        if (language == MenuLanguage::English) return texts.english;
        if (kind == MenuKind::Context && !texts.chineseContext.empty()) return texts.chineseContext;
        return texts.chineseMain;
    }
    // Reached by commands without a row, such as PlayButton. addEntries turns this into an empty
    // label.
    return std::nullopt;
}

}  // namespace halvera::ui

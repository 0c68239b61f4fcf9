// The menus of both languages as the user sees them: titles, items,
// separators and order, the context menu only over the picture area, and
// the language switch.
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include "tests/ui/window_fixture.h"
#include "ui/menu_builder.h"

namespace halvera::ui::test {
namespace {

using Texts = std::vector<QString>;
// Stands for a separator in the expected lists. textsOf writes the same string for each separator
// action, so comparing two lists checks where the separators sit as well as the item texts.
const QString kSeparator = QStringLiteral("-");

// One popup of the menu bar: its title and its entries from top to bottom. Expected tables and the
// menus read from the window both use this type, so expectPopups can compare them field by field.
struct PopupCase {
    QString title;
    Texts items;
};

// The strings are compared exactly with QAction::text(), so the "&" that marks the access key, the
// tab and the three spaces before the key name all count. Qt draws what follows the tab in the
// shortcut column; it binds no key by itself.
const std::vector<PopupCase> kEnglishMain = {
    {"File[&F]", {"Open[&O]\t   Ctrl+O", "Close[&C]\t   Ctrl+C", kSeparator, "Exit"}},
    {"Control[&C]",
     {"Play/Pause[&P]\t   Ctrl+P", "Single Frame Step[&A]\t   SPACE", "Prev[&R]\t   Ctrl+R", "Next[&N]\t   Ctrl+N",
      "Stop[&S]\t   Ctrl+S", kSeparator, "Mute[&M]\t   Ctrl+M", kSeparator, "Snapshot[&A]\t   Ctrl+A",
      "Print Current Image", kSeparator, "TopMost[&T]\t   Ctrl+T",
      "FullScreen / Escape FullScreen[&F]\t   CTRL+Enter"}},
    {"Rate[&R]",
     {"Rate Increase[&I] +1/8\t   Ctrl+I", "Rate Decrease[&D] -1/8\t   Ctrl+D", kSeparator, "Normal Rate[&N]\t   1",
      "Rate: 1/8[&E]\t   Ctrl+8", "Rate: 1/4[&Q]\t   Ctrl+4", "Rate: 1/2[&H]\t   Ctrl+2", "Rate: 2[&B]\t   2",
      "Rate: 4[&F]\t   4", "Rate: 8[&G]\t   8"}},
    {"Info[&I]", {"File Info[&I]", "Language[&L]"}},
    {"Help[&H]", {"Copyright[&A]"}},
    {"Review[&V]",
     {"Zoom In[&Z]\t   Alt+=", "Zoom Out[&O]\t   Alt+-", "Whole Picture[&W]\t   Alt+Backspace", kSeparator,
      "Save View as PNG[&P]\t   S", kSeparator, "Stretch to Fill[&S]\t   Shift+A", kSeparator,
      "Double Rate, up to 64[&D]\t   }", "Halve Rate, down to 1/8[&H]\t   {", "Frame Back[&L]\t   ,",
      "Frame Forward[&N]\t   .", "Play Backwards[&R]\t   <", kSeparator,
      "Open Folder[&F]\t   Ctrl+F", kSeparator, "Go to Time[&G]\t   Ctrl+G", "Clock Correction[&K]\t   Ctrl+K",
      kSeparator, "Day Bar[&B]\t   Ctrl+B", "Next Camera[&E]\t   Ctrl+E"}},
};

// Popup for popup this has the same number of entries, the same separator positions and the same
// key names as kEnglishMain. An entry added to one table needs its counterpart at the same place
// in the other.
const std::vector<PopupCase> kChineseMain = {
    {"文件[&F]", {"打开[&O]\t   Ctrl+O", "关闭[&C]\t   Ctrl+C", kSeparator, "退出"}},
    {"控制[&C]",
     {"播放/暂停[&P]\t   Ctrl+P", "帧进[&A]\t   SPACE", "上一个[&R]\t   Ctrl+R", "下一个[&N]\t   Ctrl+N",
      "停止[&S]\t   Ctrl+S", kSeparator, "静音[&M]\t   Ctrl+M", kSeparator, "抓图[&A]\t   Ctrl+A", "打印当前画面",
      kSeparator, "总在最前[&T]\t   Ctrl+T", "全屏 / 退出全屏[&F]\t   CTRL+Enter"}},
    {"速率[&R]",
     {"快进[&I] +1/8\t   Ctrl+I", "慢放[&D] -1/8\t   Ctrl+D", kSeparator, "正常播放[&N]\t   1", "1/8速率[&E]\t   Ctrl+8",
      "1/4速率[&Q]\t   Ctrl+4", "1/2速率[&H]\t   Ctrl+2", "2倍快进[&B]\t   2", "4倍快进[&F]\t   4",
      "8倍快进[&G]\t   8"}},
    {"信息[&I]", {"文件信息[&I]", "语言[&L]"}},
    {"帮助[&H]", {"版本信息[&A]"}},
    {"回看[&V]",
     {"放大[&Z]\t   Alt+=", "缩小[&O]\t   Alt+-", "整幅画面[&W]\t   Alt+Backspace", kSeparator,
      "保存所见画面[&P]\t   S", kSeparator, "拉伸填满[&S]\t   Shift+A", kSeparator,
      "倍速加倍，至64倍[&D]\t   }", "倍速减半，至1/8[&H]\t   {", "上一帧[&L]\t   ,", "下一帧[&N]\t   .",
      "倒放[&R]\t   <", kSeparator,
      "打开文件夹[&F]\t   Ctrl+F", kSeparator, "跳转到时间[&G]\t   Ctrl+G", "时钟校正[&K]\t   Ctrl+K", kSeparator,
      "时间条[&B]\t   Ctrl+B", "下一个通道[&E]\t   Ctrl+E"}},
};

// The context menu is one flat list. Separators are actions too and take an index: "Stop" is at 4,
// the separator after it at 5 and "Mute" at 6.
const Texts kEnglishContext = {
    "Play/Pause[&P]\t   Ctrl+P", "Single Frame Step[&A]\t   SPACE", "Prev[&R]\t   Ctrl+R", "Next[&N]\t   Ctrl+N",
    "Stop[&S]\t   Ctrl+S", kSeparator, "Mute[&M]\t   Ctrl+M", kSeparator, "Open[&O]\t   Ctrl+O",
    "Close[&C]\t   Ctrl+C", kSeparator, "Snapshot[&A]\t   Ctrl+A", "Print Current Image", kSeparator,
    "Rate Increase[&I] +1/8\t   Ctrl+I", "Rate Decrease[&D] -1/8\t   Ctrl+D", kSeparator, "Normal Rate[&N]\t   1",
    "Rate: 1/8[&E]\t   Ctrl+8", "Rate: 1/4[&Q]\t   Ctrl+4", "Rate: 1/2[&H]\t   Ctrl+2", "Rate: 2[&B]\t   2",
    "Rate: 4[&F]\t   4", "Rate: 8[&G]\t   8", kSeparator, "TopMost[&T]\t   Ctrl+T",
    "FullScreen / Escape FullScreen[&F]\t   CTRL+Enter", kSeparator, "File Info[&I]",
};

// Some wording differs from kChineseMain for the same command, for example 上一段 here and 上一个 there,
// or 总在顶层 and 总在最前. The strings therefore cannot be shared between the two tables.
const Texts kChineseContext = {
    "播放/暂停[&P]\t   Ctrl+P", "帧进[&A]\t   SPACE", "上一段[&R]\t   Ctrl+R", "下一段[&N]\t   Ctrl+N",
    "停止[&S]\t   Ctrl+S", kSeparator, "静音[&M]\t   Ctrl+M", kSeparator, "打开[&O]\t   Ctrl+O",
    "关闭[&C]\t   Ctrl+C", kSeparator, "抓图[&A]\t   Ctrl+A", "打印当前图片", kSeparator, "1/8快进[&I] +1/8\t   Ctrl+I",
    "1/8慢放[&D] -1/8\t   Ctrl+D", kSeparator, "正常速度[&N]\t   1", "1/8速率[&E]\t   Ctrl+8", "1/4速率[&Q]\t   Ctrl+4",
    "1/2速率[&H]\t   Ctrl+2", "2倍速[&B]\t   2", "4倍速[&F]\t   4", "8倍速[&G]\t   8", kSeparator,
    "总在顶层[&T]\t   Ctrl+T", "全屏/退出全屏[&F]\t   CTRL+Enter", kSeparator, "文件信息[&I]",
};

// Reads one level only: an entry that opens a submenu would give its own text, not its children.
Texts textsOf(const QMenu& menu) {
    Texts texts;
    for (const QAction* item : menu.actions()) {
        texts.push_back(item->isSeparator() ? kSeparator : item->text());
        // A non-fatal check, so a disabled entry is reported by its text and the rest of the list
        // is still collected for the comparison.
        EXPECT_TRUE(item->isEnabled()) << item->text().toStdString();
    }
    return texts;
}

// Each action of the bar must own a popup, since its menu() is dereferenced without a check.
std::vector<PopupCase> popupsOf(QMenuBar& bar) {
    std::vector<PopupCase> popups;
    for (const QAction* title : bar.actions()) popups.push_back({title->text(), textsOf(*title->menu())});
    return popups;
}

// The sizes are compared fatally because the loop indexes `actual` with positions of `expected`.
// The fatal check leaves only this function; the calling test goes on.
void expectPopups(QMenuBar& bar, const std::vector<PopupCase>& expected) {
    const std::vector<PopupCase> actual = popupsOf(bar);
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(actual[i].title, expected[i].title);
        // The title is added to the message because the item lists alone do not say which popup
        // differs.
        EXPECT_EQ(actual[i].items, expected[i].items) << expected[i].title.toStdString();
    }
}

// Depth-first search by text. It takes a QWidget because a menu bar and a context menu both offer
// actions() there. The prefix 总在 matches the main menu's 总在最前 and the context menu's 总在顶层. The
// result is null if nothing matches.
QAction* topMostItem(QWidget& menu) {
    for (QAction* item : menu.actions()) {
        if (QMenu* popup = item->menu()) {
            // Returns only on a hit; otherwise the search goes on with the next popup.
            if (QAction* found = topMostItem(*popup)) return found;
        } else if (item->text().startsWith("TopMost") || item->text().startsWith("总在")) {
            return item;
        }
    }
    return nullptr;
}

class MenuTest : public WindowTest {
protected:
    // Right click at `point` of `target`; the context menu it opened, if any.
    QMenu* rightClick(QWidget& target, QPoint point) {
        // sendEvent delivers at once, so a menu opened by the handler is already the active popup
        // when the next line asks for it.
        QContextMenuEvent event(QContextMenuEvent::Mouse, point, target.mapToGlobal(point));
        QApplication::sendEvent(&target, &event);
        // The cast gives null when no popup is open and also when the open popup is not a QMenu.
        return qobject_cast<QMenu*>(QApplication::activePopupWidget());
    }
    void closePopup(QMenu* menu) {
        menu->close();
        // Lets the event loop handle what closing left queued before the test goes on.
        QTest::qWait(10);
    }
};

TEST_F(MenuTest, StartsWithTheChineseMainMenu) {
    PlayerWindow& w = openWindow();
    EXPECT_EQ(menuLanguage(w), MenuLanguage::Chinese);
    expectPopups(*w.menuBar(), kChineseMain);
}

TEST_F(MenuTest, LanguageSwitchesToEnglishAndTwoSwitchesBringChineseBack) {
    PlayerWindow& w = openWindow();
    // The key goes through the window as a user's would; other tests call switchLanguage()
    // directly because the shortcut is not their subject.
    QTest::keyClick(&w, Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(menuLanguage(w), MenuLanguage::English);
    expectPopups(*w.menuBar(), kEnglishMain);
    QTest::keyClick(&w, Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(menuLanguage(w), MenuLanguage::Chinese);
    expectPopups(*w.menuBar(), kChineseMain);
}

TEST_F(MenuTest, ContextMenuOverThePictureInTheCurrentLanguage) {
    PlayerWindow& w = openWindow();
    const struct {
        MenuLanguage language;
        const Texts& texts;
    } cases[] = {{MenuLanguage::Chinese, kChineseContext}, {MenuLanguage::English, kEnglishContext}};
    for (const auto& c : cases) {
        // The window starts in Chinese, so the first round switches nothing and the second
        // switches once to English.
        if (menuLanguage(w) != c.language) w.switchLanguage();
        QMenu* menu = rightClick(pictureArea(w), {10, 10});
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(textsOf(*menu), c.texts);
        closePopup(menu);
    }
}

TEST_F(MenuTest, NoContextMenuOverTheSliderOrAButton) {
    PlayerWindow& w = openWindow();
    EXPECT_EQ(rightClick(positionSlider(w), {5, 5}), nullptr);
    EXPECT_EQ(rightClick(button(w, Command::PlayButton), {5, 5}), nullptr);
    // rightClick sends only mouse events, so the keyboard kind is built here. Its point lies over
    // the picture, where a right click does open the menu, so only the reason for the event
    // differs.
    QContextMenuEvent fromKeyboard(QContextMenuEvent::Keyboard, {10, 10}, pictureArea(w).mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(&pictureArea(w), &fromKeyboard);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(MenuTest, ContextMenuItemSendsItsCommand) {
    PlayerWindow& w = openWindow();
    QMenu* menu = rightClick(pictureArea(w), {10, 10});
    ASSERT_NE(menu, nullptr);
    // Index 4 is Stop in both languages: play, step, previous and next come before it.
    menu->actions().at(4)->trigger();  // Stop
    closePopup(menu);
    // Comparing the whole list also shows that opening and closing the menu sent no command of its
    // own.
    EXPECT_EQ(commands, std::vector<Command>{Command::Stop});
}

TEST_F(MenuTest, TopMostCheckMarkFollowsTheSettingInEveryMenu) {
    PlayerWindow& w = openWindow();
    QTest::keyClick(&w, Qt::Key_T, Qt::ControlModifier);
    // The window flag is checked first, so that the check marks below are measured against a
    // setting known to be on.
    ASSERT_TRUE(w.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(topMostItem(*w.menuBar())->isChecked());
    w.switchLanguage();
    // The item is looked up again after the switch, so the test does not depend on the same
    // actions outliving it.
    EXPECT_TRUE(topMostItem(*w.menuBar())->isChecked());
    QMenu* menu = rightClick(pictureArea(w), {10, 10});
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(topMostItem(*menu)->isChecked());
    closePopup(menu);
    QTest::keyClick(&w, Qt::Key_T, Qt::ControlModifier);
    EXPECT_FALSE(topMostItem(*w.menuBar())->isChecked());
}

TEST_F(MenuTest, StretchCheckMarkFollowsTheSettingThroughTheLanguageSwitch) {
    PlayerWindow& w = openWindow();
    // Finds the item by its command and not by its text, so one lookup serves both languages. It
    // runs anew at each call and keeps no pointer across the switch.
    const auto stretchItem = [&] { return findCommandItem(*w.menuBar(), Command::StretchPicture); };
    ASSERT_NE(stretchItem(), nullptr);
    EXPECT_TRUE(stretchItem()->isCheckable());
    EXPECT_FALSE(stretchItem()->isChecked());
    // The setting is turned on through the menu here and off by Shift+A below, so the check mark
    // is tested for both routes.
    stretchItem()->trigger();
    EXPECT_TRUE(w.picture().isStretched());
    EXPECT_TRUE(stretchItem()->isChecked());
    w.switchLanguage();
    EXPECT_TRUE(stretchItem()->isChecked());
    QTest::keyClick(&w, Qt::Key_A, Qt::ShiftModifier);
    EXPECT_FALSE(w.picture().isStretched());
    EXPECT_FALSE(stretchItem()->isChecked());
}

TEST_F(MenuTest, ButtonsKeepTheirEnglishCaptionsInBothLanguages) {
    PlayerWindow& w = openWindow();
    const std::pair<Command, QString> captions[] = {
        {Command::PlayButton, "Play"}, {Command::StopButton, "Stop"}, {Command::SlowButton, "Slow"},
        {Command::FastButton, "Fast"}, {Command::PrevButton, "Prev"}, {Command::NextButton, "Next"},
        {Command::StepButton, "Step"}, {Command::MapButton, "Map"},
    };
    // Round 0 reads the captions in Chinese and round 1 in English.
    for (int round = 0; round < 2; ++round) {
        for (const auto& [id, caption] : captions) EXPECT_EQ(button(w, id).text(), caption);
        w.switchLanguage();
    }
}

}  // namespace
}  // namespace halvera::ui::test

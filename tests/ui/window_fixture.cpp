/*
 * Opens a real player window for a test and finds its parts by widget type, order or caption. The
 * lookups of a single part throw std::logic_error when the window is not built as expected, so a
 * test stops there instead of using a null pointer. openWindow comes first, because the waiting
 * methods read the window it stores. Those waits keep the event loop running and return false on a
 * timeout, which the caller has to assert.
 */
#include "tests/ui/window_fixture.h"

#include <QApplication>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <stdexcept>
#include <string_view>

#include "ui/menu_layouts.h"
#include "ui/window_template.h"

namespace halvera::ui::test {

PictureArea& pictureArea(PlayerWindow& w) {
    auto* area = w.findChild<PictureArea*>();
    if (area == nullptr) throw std::logic_error("the window has no picture area");
    return *area;
}

QSlider& positionSlider(PlayerWindow& w) {
    auto* slider = w.findChild<QSlider*>();
    if (slider == nullptr) throw std::logic_error("the window has no position slider");
    return *slider;
}

// Pairs buttons and templates by index: the command of templates[2] belongs to buttons[2]. The
// count check keeps the index in range, and taking direct children only leaves out buttons nested
// in other widgets.
QPushButton& button(PlayerWindow& w, Command id) {
    // The buttons are the client area's own, made in the order of their
    // templates.
    const QList<QPushButton*> buttons = w.centralWidget()->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly);
    const auto templates = buttonTemplates();
    if (static_cast<std::size_t>(buttons.size()) != templates.size())
        throw std::logic_error("the window's buttons are not those of its template");
    for (std::size_t i = 0; i < templates.size(); ++i) {
        if (templates[i].id == id) return *buttons[static_cast<qsizetype>(i)];
    }
    throw std::logic_error("no button sends that command");
}

// Compares the first menu's title with that menu's title in each language, so the two titles must
// differ for the answer to be right.
MenuLanguage menuLanguage(PlayerWindow& w) {
    auto* bar = qobject_cast<QMenuBar*>(w.menuWidget());
    if (bar == nullptr || bar->actions().isEmpty()) throw std::logic_error("the window shows no menu bar");
    const QString title = bar->actions().front()->text();
    for (const MenuLanguage language : {MenuLanguage::Chinese, MenuLanguage::English}) {
        const std::string_view text = popupTitle(mainMenuLayout().front(), language);
        if (title == QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))) return language;
    }
    throw std::logic_error("the menu bar speaks no known language");
}

std::vector<QMessageBox*> openMessageBoxes() {
    std::vector<QMessageBox*> open;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        // A closed box that is not yet deleted is still a top-level widget, hence the visibility
        // test.
        if (auto* box = qobject_cast<QMessageBox*>(widget); box != nullptr && box->isVisible()) open.push_back(box);
    }
    return open;
}

QString fixtureRecording() { return QStringLiteral(HALVERA_UI_FIXTURES "/pattern.ifv"); }
QString hdRecording() { return QStringLiteral(HALVERA_UI_FIXTURES "/hd.ifv"); }
QString tinyRecording() { return QStringLiteral(HALVERA_UI_FIXTURES "/tiny.ifv"); }

// Members are destroyed in reverse order, `commands` before `window`. Resetting the window here
// keeps its command observer from reaching a dead vector.
void WindowTest::TearDown() { window.reset(); }

PlayerWindow& WindowTest::openWindow(const QString& path) {
    window = std::make_unique<PlayerWindow>();
    // Chooser, observer and path are set before initialise(), so that they are in place for
    // anything it starts.
    window->setRecordingChooser([](QWidget&) { return std::optional<QString>(); });
    window->setCommandObserver([this](Command command) { commands.push_back(command); });
    window->setRecordingPath(path);
    window->initialise();
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    return *window;
}

bool WindowTest::waitForState(playback::PlayState state) {
    return QTest::qWaitFor([&] { return window->context().state() == state; }, 10'000);
}

bool WindowTest::pauseOnAKeptPicture() {
    playback::PlaybackContext& context = window->context();
    // This is a toggle, so the run must be playing: a paused one would leave Paused and the method
    // would return false.
    context.togglePause();
    if (context.state() != playback::PlayState::Paused) return false;
    if (context.frameImage().frameImageBytes() == 0) context.stepFrame();
    return QTest::qWaitFor(
        [&] {
            return context.state() == playback::PlayState::Paused &&
                   context.frameImage().frameImageBytes() != 0;
        },
        10'000);
}

}  // namespace halvera::ui::test

/*
 * Puts a real player window behind the window tests. openWindow() must come first, since the wait
 * helpers read the window it makes; they run the event loop until the playback state is reached or
 * the time is up, and report which by their result.
 */
#include "tests/ui/window_fixture.h"

#include <QTest>

namespace halvera::ui::test {

QString fixtureRecording() { return QStringLiteral(HALVERA_UI_FIXTURES "/pattern.ifv"); }
QString hdRecording() { return QStringLiteral(HALVERA_UI_FIXTURES "/hd.ifv"); }
QString tinyRecording() { return QStringLiteral(HALVERA_UI_FIXTURES "/tiny.ifv"); }

// Destroys the window while `commands` still exists: as a later member it would otherwise go
// first, and the observer set in openWindow() writes to it.
void WindowTest::TearDown() { window.reset(); }

PlayerWindow& WindowTest::openWindow(const QString& path) {
    // A second call builds the new window before the assignment destroys the old one, so tests
    // that want one window at a time reset `window` first.
    window = std::make_unique<PlayerWindow>();
    window->setRecordingChooser([](QWidget&) { return std::optional<QString>(); });
    window->setCommandObserver([this](Command command) { commands.push_back(command); });
    window->setRecordingPath(path);
    window->initialise();
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    return *window;
}

bool WindowTest::waitForState(playback::PlayState state) {
    return QTest::qWaitFor([&] { return window->context().playState.load() == state; }, 10'000);
}

bool WindowTest::pauseOnAKeptPicture() {
    playback::PlaybackContext& context = window->context();
    context.togglePause();
    if (context.playState.load() != playback::PlayState::Paused) return false;
    if (context.frameImage.frameImageBytes() == 0) context.stepFrame();
    return QTest::qWaitFor(
        [&] {
            return context.playState.load() == playback::PlayState::Paused &&
                   context.frameImage.frameImageBytes() != 0;
        },
        10'000);
}

}  // namespace halvera::ui::test

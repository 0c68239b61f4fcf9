// The real player window on a Wayland compositor (run by wayland_test.sh
// under weston's headless backend): it plays, takes the window commands that
// Wayland leaves to the compositor (top-most, full screen and back, the
// window fitted to the picture) and opens and closes its dialogs, and Qt
// says nothing about any of it: no warning of a position it cannot set or a
// stacking it cannot keep.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMutex>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <memory>

#include "playback/play_state.h"
#include "ui/command_ids.h"
#include "ui/player_window.h"

namespace {

using halvera::playback::PlayState;
using halvera::ui::Command;
using halvera::ui::PlayerWindow;

QMutex messagesLock;
QStringList messages;

// Everything Qt reports above debug level is kept for the test to show.
void keepMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtDebugMsg) return;
    const QMutexLocker hold(&messagesLock);
    messages << QStringLiteral("%1: %2").arg(QString::fromUtf8(context.category != nullptr ? context.category : ""),
                                             text);
}

QStringList takeMessages() {
    const QMutexLocker hold(&messagesLock);
    QStringList taken;
    taken.swap(messages);
    return taken;
}

QString sampleRecording() { return qEnvironmentVariable("HALVERA_WAYLAND_RECORDING"); }

// The visible top-level dialog other than the window, or null.
QWidget* shownDialog(const QWidget& window) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget != &window && widget->isVisible() &&
            (qobject_cast<QDialog*>(widget) != nullptr || qobject_cast<QMessageBox*>(widget) != nullptr))
            return widget;
    }
    return nullptr;
}

class WaylandWindowTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("wayland"));
        ASSERT_FALSE(sampleRecording().isEmpty());
        takeMessages();
        window = std::make_unique<PlayerWindow>();
        window->setRecordingChooser([](QWidget&) { return std::optional<QString>(); });
        window->setRecordingPath(sampleRecording());
        window->initialise();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), 30'000));
        ASSERT_TRUE(waitFor([&] { return window->context().state() == PlayState::Playing; }));
    }
    void TearDown() override { window.reset(); }

    static bool waitFor(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, 30'000); }

    // Runs `open`, which may wait in the dialog's own loop; the dialog is
    // closed from a timer once the compositor has shown it.
    bool openAndClose(const std::function<void()>& open) {
        bool shown = false;
        QTimer answer;
        answer.setInterval(50);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            QWidget* dialog = shownDialog(*window);
            if (dialog == nullptr || dialog->windowHandle() == nullptr || !dialog->windowHandle()->isExposed()) return;
            shown = true;
            answer.stop();
            dialog->close();
        });
        answer.start();
        open();
        waitFor([&] { return shown; });
        answer.stop();
        return shown && waitFor([&] { return shownDialog(*window) == nullptr; });
    }

    std::unique_ptr<PlayerWindow> window;
};

TEST_F(WaylandWindowTest, WindowCommandsSayNothingOnWayland) {
    struct Step {
        const char* name;
        Command command;
        std::function<bool(const PlayerWindow&)> done;
    };
    const Step steps[] = {
        {"top-most on", Command::TopMost, [](const PlayerWindow& w) { return w.windowFlags() & Qt::WindowStaysOnTopHint; }},
        {"top-most off", Command::TopMost, [](const PlayerWindow& w) { return !(w.windowFlags() & Qt::WindowStaysOnTopHint); }},
        {"full screen", Command::FullScreen, [](const PlayerWindow& w) { return w.isFullScreen(); }},
        {"leave full screen", Command::LeaveFullScreen, [](const PlayerWindow& w) { return !w.isFullScreen(); }},
        {"menus in English", Command::SwitchLanguage, [](const PlayerWindow&) { return true; }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        window->dispatchCommand(step.command);
        EXPECT_TRUE(waitFor([&] { return step.done(*window); }));
        // Some frames later the window still plays, and nothing was said.
        QTest::qWait(200);
        EXPECT_EQ(window->context().state(), PlayState::Playing);
        EXPECT_EQ(takeMessages(), QStringList());
    }
}

TEST_F(WaylandWindowTest, DialogsOpenAndClose) {
    struct Dialog {
        const char* name;
        Command command;
    };
    for (const Dialog& dialog : {Dialog{"about", Command::About}, Dialog{"file information", Command::FileInfo}}) {
        SCOPED_TRACE(dialog.name);
        EXPECT_TRUE(openAndClose([&] { window->dispatchCommand(dialog.command); }));
        EXPECT_EQ(takeMessages(), QStringList());
    }
    EXPECT_EQ(window->context().state(), PlayState::Playing);
}

}  // namespace

int main(int argc, char** argv) {
    qInstallMessageHandler(keepMessage);
    testing::InitGoogleTest(&argc, argv);
    QApplication application(argc, argv);
    application.setQuitOnLastWindowClosed(false);
    return RUN_ALL_TESTS();
}

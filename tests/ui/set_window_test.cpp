// A set of recordings in the real window: a recorder's folder played as one
// time line (the hand-over to the next recording, a gap jumped, another
// picture size), Prev and Next to recordings' starts, going to a time,
// switching camera, the clock of the picture on show, File Info, and the
// ways a set is opened (several files chosen or dropped, a folder).
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QSlider>
#include <QTest>
#include <QUrl>

#include <QMenu>
#include <QMenuBar>

#include "tests/ui/window_fixture.h"
#include "ui/day_bar.h"
#include "ui/menu_builder.h"

namespace halvera::ui::test {
namespace {

using playback::PlayState;

// Plays a recorder's folder in a real window and checks what the user sees: the recording on show,
// the clock label, the picture's size, the camera items in the menu and the message given. A test
// opens the window first, through openSet or openWindow, since the helpers read the fixture's
// window. It then acts by key, drop or player call, and waits for the result while the event loop
// runs, as playback moves on by itself. File names carry the expected camera and start:
// ch01_20261216140500.ifv is camera ch01_ from 14:05:00.
QString setFolder() { return QStringLiteral(HALVERA_UI_FIXTURES "/set-day"); }
QString inSet(const char* name) { return setFolder() + QLatin1Char('/') + QLatin1String(name); }

class SetWindowTest : public WindowTest {
protected:
    // The message sink goes in before the paths are opened, so that a message raised by the
    // opening itself is caught. The checks are EXPECT, because ASSERT needs a function that
    // returns void.
    PlayerWindow& openSet(const QStringList& paths) {
        PlayerWindow& w = openWindow();
        w.sets().setMessageSink([this](const QString& text) { messages << text; });
        EXPECT_TRUE(w.sets().openPaths(paths));
        EXPECT_TRUE(waitForState(PlayState::Playing));
        return w;
    }
    // Waits until the run on show plays `name` of the set folder.
    bool waitForRecording(const char* name) {
        // Handles events until both conditions hold, and gives false after 10 seconds. The name
        // alone would not do: the run must also be Playing, so that a key or goTo that follows
        // meets a running recording. The folder is not compared.
        return QTest::qWaitFor(
            [&] {
                return QFileInfo(QString::fromStdString(window->sets().recordingOnShow())).fileName() ==
                           QLatin1String(name) &&
                       window->context().state() == PlayState::Playing;
            },
            10'000);
    }
    // The next question of the kind asked with `current` answered, as if
    // typed, with `text`: Ctrl+G's time or Ctrl+K's clock correction.
    using TextQuestion = std::function<std::optional<QString>(QWidget&, const QString& current)>;
    // The member pointer picks which question gets the fixed answer; the others stay as dialogs.
    // Each call starts from a fresh set of questions, so an answer given earlier to the other
    // question is not carried over. Call it before the key that asks. The text is copied into the
    // lambda, which is run later.
    void answerWith(TextQuestion SetQuestions::*question, const char* text) {
        SetQuestions questions = setQuestionsInDialogs();
        questions.*question = [answer = QString::fromUtf8(text)](QWidget&, const QString&) {
            return std::optional<QString>(answer);
        };
        window->sets().setQuestions(questions);
    }
    // A missing or hidden label gives an empty string, so a check on the clock's text fails or
    // goes on waiting instead of following a null pointer.
    QString clockShown() {
        auto* clock = window->findChild<QLabel*>(QStringLiteral("recorderClock"));
        return clock != nullptr && clock->isVisible() ? clock->text() : QString();
    }
    // Filled only in tests whose window got the sink that appends here.
    QStringList messages;
};

TEST_F(SetWindowTest, AFolderPlaysItsFirstCameraFromItsFirstPicture) {
    PlayerWindow& w = openSet({setFolder()});
    EXPECT_TRUE(waitForRecording("ch01_20261216140000.ifv"));
    EXPECT_TRUE(w.sets().isOpen());
    EXPECT_TRUE(w.sets().dayBar().isVisible());
    // The bar runs across the window, not at its size hint in a corner.
    w.resize(1200, w.height());
    // The new width reaches the bar through layout events, hence the wait. The limit of 1100
    // leaves 100 pixels of the 1200 for whatever surrounds the bar.
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.sets().dayBar().width() >= 1100; }, 10'000))
        << w.sets().dayBar().width() << " of " << w.width();
    // The last digit of the seconds is left open, since the recording plays on while the test
    // looks: 14:00:00 to 14:00:09 all match.
    EXPECT_TRUE(QTest::qWaitFor([&] { return clockShown().startsWith("2026-12-16 14:00:0"); }, 10'000))
        << clockShown().toStdString();
    // The count covers the camera on show only: four ch01_ recordings, without the one of ch02_.
    EXPECT_TRUE(clockShown().endsWith("(recording 1 of 4)")) << clockShown().toStdString();
    // The folder also holds ch03_20261216140000.ifv, which is left out as no recording. That alone
    // raises no message.
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(SetWindowTest, ARecordingsEndHandsOverToTheNextAtOnce) {
    PlayerWindow& w = openSet({setFolder()});
    ASSERT_TRUE(waitForRecording("ch01_20261216140000.ifv"));
    // Near the end of the first recording; the second follows on at 14:00:10.
    ASSERT_TRUE(w.sets().player().goTo(9'300));
    // The position 9'300 is 14:00:09.3, so about 0.7 seconds are left to play before the
    // hand-over. The test seeks close to the end to keep the wait short, but lets playback cross
    // the border by itself.
    EXPECT_TRUE(waitForRecording("ch01_20261216140010.ifv"));
    // The second ends at 14:00:20; the third begins at 14:05:00: the gap is jumped.
    ASSERT_TRUE(w.sets().player().goTo(19'300));
    // From 19'300, or 14:00:19.3, the gap up to 14:05:00 lasts 280 seconds. The wait gives up
    // after 10, so it can succeed only if the gap is not played out in real time.
    EXPECT_TRUE(waitForRecording("ch01_20261216140500.ifv"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return clockShown().startsWith("2026-12-16 14:05:0"); }, 10'000))
        << clockShown().toStdString();
}

TEST_F(SetWindowTest, ARecordingOfAnotherSizeIsShownAtItsOwn) {
    PlayerWindow& w = openSet({setFolder()});
    ASSERT_TRUE(waitForRecording("ch01_20261216140000.ifv"));
    // Positions count clock time from the set's beginning, gaps included: 360 seconds after
    // 14:00:00 is 14:06:00, although far less than six minutes is recorded before it.
    ASSERT_TRUE(w.sets().player().goTo(360'000));  // 14:06:00, 176x144
    EXPECT_TRUE(waitForRecording("ch01_20261216140600.ifv"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.fittedPicture() == QSize(176, 144); }, 10'000));
}

TEST_F(SetWindowTest, NextAndPrevGoToRecordingsStarts) {
    PlayerWindow& w = openSet({setFolder()});
    ASSERT_TRUE(waitForRecording("ch01_20261216140000.ifv"));
    QTest::keyClick(&w, Qt::Key_N, Qt::ControlModifier);
    EXPECT_TRUE(waitForRecording("ch01_20261216140010.ifv"));
    // Sent only once the first jump has arrived, so that this one starts from a known recording,
    // the second. The third lies beyond the gap, which Next passes over.
    QTest::keyClick(&w, Qt::Key_N, Qt::ControlModifier);
    EXPECT_TRUE(waitForRecording("ch01_20261216140500.ifv"));
    // Just begun: Prev goes to the start of the one before.
    QTest::keyClick(&w, Qt::Key_R, Qt::ControlModifier);
    EXPECT_TRUE(waitForRecording("ch01_20261216140010.ifv"));
}

TEST_F(SetWindowTest, GoesToATimeAskedFor) {
    PlayerWindow& w = openSet({setFolder()});
    ASSERT_TRUE(waitForRecording("ch01_20261216140000.ifv"));
    // A time without a date is enough here; it is found on the set's day.
    answerWith(&SetQuestions::time, "14:05:04");
    QTest::keyClick(&w, Qt::Key_G, Qt::ControlModifier);
    EXPECT_TRUE(waitForRecording("ch01_20261216140500.ifv"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return clockShown().startsWith("2026-12-16 14:05:0"); }, 10'000))
        << clockShown().toStdString();
    // A time in a gap shows the next recorded picture.
    answerWith(&SetQuestions::time, "2026-12-16 14:02:00");
    QTest::keyClick(&w, Qt::Key_G, Qt::ControlModifier);
    // The check is narrower than the one before: only the first second of the recording matches.
    // The earlier answer asked for 14:05:04, so a clock at 14:05:00 shows that this second jump
    // took place.
    EXPECT_TRUE(QTest::qWaitFor([&] { return clockShown().startsWith("2026-12-16 14:05:00"); }, 10'000))
        << clockShown().toStdString();
}

TEST_F(SetWindowTest, AClockCorrectionShiftsTheTimeShown) {
    PlayerWindow& w = openSet({setFolder()});
    ASSERT_TRUE(waitForRecording("ch01_20261216140000.ifv"));
    answerWith(&SetQuestions::correction, "-01:00:00");
    QTest::keyClick(&w, Qt::Key_K, Qt::ControlModifier);
    // One hour off 14:00 gives 13:00. The seconds are left open because playback goes on.
    EXPECT_TRUE(QTest::qWaitFor([&] { return clockShown().startsWith("2026-12-16 13:00:"); }, 10'000))
        << clockShown().toStdString();
    EXPECT_NE(w.sets().fileInfoAddition(w.context().recordingPath()).find("Clock correction: -01:00:00"),
              std::string::npos);
}

TEST_F(SetWindowTest, NextCameraPlaysTheOtherAtTheSameTime) {
    PlayerWindow& w = openSet({setFolder()});
    ASSERT_TRUE(waitForRecording("ch01_20261216140000.ifv"));
    QTest::keyClick(&w, Qt::Key_E, Qt::ControlModifier);
    EXPECT_TRUE(waitForRecording("ch02_20261216140000.ifv"));
    // Both cameras have a recording from 14:00:00, so the file name shows the switch kept the
    // time, and the size shows that the other camera's picture has reached the window.
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.fittedPicture() == QSize(176, 144); }, 10'000));
}

// The cameras' items after Next Camera in the menu, the one on show checked.
std::vector<std::pair<QString, bool>> cameraItems(PlayerWindow& w) {
    std::vector<std::pair<QString, bool>> items;
    QAction* next = findCommandItem(*w.menuBar(), Command::NextCamera);
    // The item's parent is taken to be its menu. Without the item, or with another kind of parent,
    // the list comes back empty, which the tests can compare like any other result.
    auto* menu = next != nullptr ? qobject_cast<QMenu*>(next->parent()) : nullptr;
    if (menu == nullptr) return items;
    const QList<QAction*> actions = menu->actions();
    // Everything below Next Camera counts as a camera, so an item or separator added there later
    // would show up in the lists the tests expect.
    for (qsizetype i = actions.indexOf(next) + 1; i < actions.size(); ++i)
        items.emplace_back(actions[i]->text(), actions[i]->isChecked());
    return items;
}

TEST_F(SetWindowTest, TheMenuListsTheCamerasToSwitchTo) {
    PlayerWindow& w = openSet({setFolder()});
    ASSERT_TRUE(waitForRecording("ch01_20261216140000.ifv"));
    using Items = std::vector<std::pair<QString, bool>>;
    EXPECT_EQ(cameraItems(w), (Items{{"ch01_", true}, {"ch02_", false}}));
    w.switchLanguage();
    // The camera items must survive a change of language with the same names and the same check
    // mark. ASSERT, because the lines below follow pointers that are valid only if the items were
    // found.
    ASSERT_EQ(cameraItems(w), (Items{{"ch01_", true}, {"ch02_", false}}));
    // Looked up after the language change, so that no pointer to a menu item from before it is
    // used.
    QAction* next = findCommandItem(*w.menuBar(), Command::NextCamera);
    qobject_cast<QMenu*>(next->parent())->actions().last()->trigger();
    EXPECT_TRUE(waitForRecording("ch02_20261216140000.ifv"));
    EXPECT_EQ(cameraItems(w), (Items{{"ch01_", false}, {"ch02_", true}}));
    // Without a set there are no cameras to offer, though the window stays open.
    w.sets().forgetSet();
    EXPECT_TRUE(cameraItems(w).empty());
}

TEST_F(SetWindowTest, FileInfoDescribesTheRecordingAndTheSet) {
    PlayerWindow& w = openSet({setFolder()});
    ASSERT_TRUE(waitForRecording("ch01_20261216140000.ifv"));
    const std::string added = w.sets().fileInfoAddition(w.context().recordingPath());
    // Each piece is searched for by itself, so neither their order nor the text between them is
    // fixed. The two gaps run from 14:00:20 to 14:05:00 and from about 14:05:10 to 14:06:00; the
    // first two recordings join without one.
    for (const char* line : {"Recording: ch01_20261216140000.ifv", "First picture: 2026-12-16 14:00:00.0",
                             "Set: camera \"ch01_\", 4 recordings, 2 cameras in all",
                             "Set begins: 2026-12-16 14:00:00.0", "2 gaps",
                             "Left out: ch03_20261216140000.ifv (not a recording)"})
        EXPECT_NE(added.find(line), std::string::npos) << line << " in\n" << added;
}

TEST_F(SetWindowTest, TheSliderSpansTheSet) {
    PlayerWindow& w = openSet({setFolder()});
    ASSERT_TRUE(waitForRecording("ch01_20261216140000.ifv"));
    ASSERT_TRUE(w.sets().player().goTo(300'000));  // 14:05:00 of a set to 14:06:04
    ASSERT_TRUE(waitForRecording("ch01_20261216140500.ifv"));
    // Called by hand, so that the thumb is up to date without waiting for the timer.
    w.positionTimerTick();
    // 300 of 364 seconds puts the thumb near 824 of 1000. Measured against the recording alone,
    // which has just begun, it would stand near 0.
    EXPECT_GT(positionSlider(w).value(), 750);
}

TEST_F(SetWindowTest, SeveralFilesChosenOpenASet) {
    PlayerWindow& w = openWindow();
    w.setRecordingsChooser([](QWidget&) {
        // The later recording comes first on purpose: only a set that sorts by time starts at
        // 14:00:10.
        return std::optional<QStringList>({inSet("ch01_20261216140500.ifv"), inSet("ch01_20261216140010.ifv")});
    });
    QTest::keyClick(&w, Qt::Key_O, Qt::ControlModifier);
    EXPECT_TRUE(w.sets().isOpen());
    EXPECT_TRUE(waitForRecording("ch01_20261216140010.ifv")) << "ordered by time, not as chosen";
}

TEST_F(SetWindowTest, DroppingSeveralFilesOrAFolderOpensASetAndOneFilePlaysAsDesigned) {
    PlayerWindow& w = openWindow();
    const auto drop = [&](const QStringList& paths) {
        // The events hold only a pointer to this data. It may live on the stack because sendEvent
        // delivers each event before it returns.
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
        data.setUrls(urls);
        // A drop reaches the widget that took the drag's entry.
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&w, &enter);
        QDropEvent event(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&w, &event);
    };
    drop({inSet("ch02_20261216140000.ifv"), inSet("ch01_20261216140000.ifv")});
    EXPECT_TRUE(w.sets().isOpen());
    EXPECT_TRUE(waitForRecording("ch02_20261216140000.ifv")) << "the camera of the first file dropped";
    drop({fixtureRecording()});
    // One file replaces the set: it is closed as soon as the drop has been handled, while the path
    // of the new run is waited for.
    EXPECT_FALSE(w.sets().isOpen());
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.context().recordingPath() == fixtureRecording().toStdString(); },
                                10'000));
    EXPECT_FALSE(w.sets().dayBar().isVisible());
    drop({setFolder()});
    EXPECT_TRUE(w.sets().isOpen());
    EXPECT_TRUE(waitForRecording("ch01_20261216140000.ifv"));
}

TEST_F(SetWindowTest, ASingleRecordingShowsItsClockToo) {
    PlayerWindow& w = openWindow(inSet("ch01_20261216140500.ifv"));
    ASSERT_TRUE(waitForState(PlayState::Playing));
    EXPECT_FALSE(w.sets().isOpen());
    EXPECT_FALSE(w.sets().dayBar().isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return clockShown().startsWith("2026-12-16 14:05:0"); }, 10'000))
        << clockShown().toStdString();
    // Compared as a whole: without a set there are just these two lines. The text begins with a
    // line break because the box's own text, from fileInfoText, ends without one.
    EXPECT_EQ(w.sets().fileInfoAddition(w.context().recordingPath()),
              "\r\nFirst picture: 2026-12-16 14:05:00.0\r\nLast picture: 2026-12-16 14:05:09.9");
    // The day bar can be called up by key even when no set is open.
    QTest::keyClick(&w, Qt::Key_B, Qt::ControlModifier);
    EXPECT_TRUE(w.sets().dayBar().isVisible());
}

// A recorder that kept no clock stores a creation time of 0: the window
// shows the place in the recording, not a time of day in 1970.
TEST_F(SetWindowTest, ARecordingWithoutAClockShowsItsPlaceNotADate) {
    openWindow(QStringLiteral(HALVERA_UI_FIXTURES "/pattern.ifv"));
    ASSERT_TRUE(waitForState(PlayState::Playing));
    // The place counts from the recording's start, so the first ten seconds match.
    EXPECT_TRUE(QTest::qWaitFor([&] { return clockShown().startsWith("00:00:0"); }, 10'000))
        << clockShown().toStdString();
    EXPECT_TRUE(clockShown().endsWith("(no clock)")) << clockShown().toStdString();
}

TEST_F(SetWindowTest, AFolderWithoutRecordingsSaysSo) {
    PlayerWindow& w = openWindow();
    w.sets().setMessageSink([this](const QString& text) { messages << text; });
    EXPECT_FALSE(w.sets().openPaths(QStringList{QStringLiteral("/nonexistent-folder")}));
    // ASSERT, since the next line reads the first message and needs it to exist.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("No recording to play in:"));
    EXPECT_EQ(w.context().state(), PlayState::Closed);
}

}  // namespace
}  // namespace halvera::ui::test

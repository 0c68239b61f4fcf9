// Save View in the real window: the part of the picture on screen, at the
// picture's own resolution, as the snapshot of the same paused picture has
// it, and the pause around the dialog.
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <optional>

#include "tests/ui/window_fixture.h"
#include "ui/player_commands.h"

namespace halvera::ui::test {
namespace {

using playback::PlayState;

class ViewSnapshot : public WindowTest {
protected:
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }

    // The window's command table with save dialogs that answer `answer`.
    PlayerCommands& commandsAnswering(std::optional<QString> answer) {
        table = std::make_unique<PlayerCommands>(*window, window->context());
        const auto chooser = [this, answer](QWidget&) {
            ++dialogs;
            stateDuringDialog = window->context().state();
            return answer;
        };
        table->setSnapshotPathChooser(chooser);
        table->setViewPathChooser(chooser);
        return *table;
    }

    void pausedOnAnHdPicture() {
        openWindow(hdRecording());
        ASSERT_TRUE(waitForState(PlayState::Playing));
        ASSERT_TRUE(pauseOnAKeptPicture());
        window->picture().pictureView({1920, 1080}, 1.0);  // as the display layer asks
    }

    // The whole paused picture as Snapshot saves it.
    QImage snapshot() {
        const QString bitmap = path("whole.bmp");
        commandsAnswering(bitmap).dispatch(Command::Snapshot);
        return QImage(bitmap).convertToFormat(QImage::Format_RGB888);
    }

    QImage savedView() {
        const QString png = path("view.png");
        commandsAnswering(png).dispatch(Command::SaveView);
        return QImage(png).convertToFormat(QImage::Format_RGB888);
    }

    QString path(const char* name) const { return folder.filePath(QString::fromLatin1(name)); }

    QTemporaryDir folder;
    std::unique_ptr<PlayerCommands> table;
    int dialogs = 0;
    PlayState stateDuringDialog = PlayState::Closed;
};

TEST_F(ViewSnapshot, SavesTheWholePictureUnzoomed) {
    ASSERT_NO_FATAL_FAILURE(pausedOnAnHdPicture());
    const QImage whole = snapshot();
    ASSERT_EQ(whole.size(), QSize(1920, 1080));
    EXPECT_EQ(savedView(), whole);
}

TEST_F(ViewSnapshot, SavesTheZoomedPartAtThePicturesOwnResolution) {
    ASSERT_NO_FATAL_FAILURE(pausedOnAnHdPicture());
    const QImage whole = snapshot();
    for (int i = 0; i < 4; ++i) QTest::keyClick(window.get(), Qt::Key_Equal, Qt::AltModifier);
    const QRect shown = window->picture().shownSource({1920, 1080});
    ASSERT_EQ(shown, QRect(480, 270, 960, 540));
    const QImage view = savedView();
    ASSERT_EQ(view.size(), shown.size());
    EXPECT_EQ(view, whole.copy(shown));
}

TEST_F(ViewSnapshot, PausesForTheDialogAndResumes) {
    openWindow(fixtureRecording());
    ASSERT_TRUE(waitForState(PlayState::Playing));
    commandsAnswering(std::nullopt).dispatch(Command::SaveView);
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(stateDuringDialog, PlayState::Paused);
    EXPECT_EQ(window->context().state(), PlayState::Playing);
}

TEST_F(ViewSnapshot, DoesNothingWithoutARun) {
    openWindow();
    commandsAnswering(path("none.png")).dispatch(Command::SaveView);
    EXPECT_EQ(dialogs, 0);
    EXPECT_FALSE(QFile::exists(path("none.png")));
}

}  // namespace
}  // namespace halvera::ui::test

// The Snapshot command in the real window: the pause around the save
// dialog, the dialog itself, the extension check, and the saved picture
// compared with the recording's own decoded pictures.
#include <sys/stat.h>

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cerrno>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "container/custommp4.h"
#include "platform/h264dec/h264dec.h"
#include "playback/playback_limits.h"
#include "tests/ui/shown_dialogs.h"
#include "tests/ui/window_fixture.h"
#include "ui/player_commands.h"
#include "ui/snapshot_command.h"
#include "video/snapshot_bitmap.h"

namespace halvera::ui::test {
namespace {

using playback::PlayState;
using Bytes = std::vector<std::uint8_t>;

// Saves snapshots from a real window and checks the dialog, the run's state around it and the file
// written. Most tests use a command table of their own, whose path chooser answers at once and
// notes the state it was called in; the route tests use the window's own table and the real
// dialog. Dialogs and boxes block the command in their own event loop, so a timer started
// beforehand answers them. Saved files are read back and compared with pictures decoded again from
// the recording, a way that does not pass through the window.
Bytes readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray data = file.readAll();
    return Bytes(data.begin(), data.end());
}

// True when `file` is, byte for byte, the snapshot of one picture of the
// recording as the player decodes it.
bool isSnapshotOfSomePicture(const QString& recording, const Bytes& file) {
    CustomMp4File* handle = custommp4_open(QFile::encodeName(recording).constData(), CUSTOMMP4_MODE_READ, 0);
    // The only early return; from here on each path reaches the close at the end.
    if (handle == nullptr) return false;
    const std::uint32_t width = custommp4_get_width(handle);
    const std::uint32_t height = custommp4_get_height(handle);
    const DecoderAttributes attributes = H264DecAttributesForSize(width, height);
    H264DecHandle decoder = H264DecCreate(&attributes);
    const std::size_t area = std::size_t{width} * height;
    Bytes unit(CUSTOMMP4_MAX_FRAME_LENGTH);
    bool found = false;
    std::uint32_t timeStamp = 0, delta = 0;
    std::uint8_t frameType = 0;
    // Without a decoder the loop is skipped and the answer is false. It stops at the first picture
    // that matches, or when the reader returns 0 bytes.
    while (!found && decoder != nullptr) {
        const std::uint32_t bytes = custommp4_read_video_frame(handle, unit.data(), static_cast<std::uint32_t>(unit.size()),
                                                               &timeStamp, &delta, &frameType);
        if (bytes == 0) break;
        DecodedPicture picture{};
        // A unit that the decoder does not accept is passed over, and the search goes on with the
        // next.
        if (H264DecAU(decoder, unit.data(), bytes, 0, &picture, 0) != 0) continue;
        // The same strength as in playback. Without this step the pixels would differ from those
        // the player keeps, and no picture would match.
        H264DecImageEnhance(decoder, &picture, playback::kImageEnhanceStrength);
        // Puts the planes one after another as the conversion takes them: brightness first, then
        // cr before cb, each a quarter of the area. For 1920x1080 that is 2'073'600 + 2 x 518'400
        // = 3'110'400 bytes, the size the 1080p test expects.
        Bytes frameImage(picture.y, picture.y + area);
        frameImage.insert(frameImage.end(), picture.cr, picture.cr + area / 4);
        frameImage.insert(frameImage.end(), picture.cb, picture.cb + area / 4);
        found = video::snapshotBitmapFile(frameImage, static_cast<std::int32_t>(width),
                                          static_cast<std::int32_t>(height)) == file;
    }
    if (decoder != nullptr) H264DecDestroy(decoder);
    custommp4_close(handle);
    return found;
}

class SnapshotCommand : public WindowTest {
protected:
    // Each test opens its window itself, with or without a recording. A failure here keeps the
    // test body from running.
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }

    // The window's command table with a save dialog that answers `answer`
    // (or cancels) and counts how often it was asked.
    PlayerCommands& commandsAnswering(std::optional<QString> answer) {
        // Built on the fixture's window, which must be open by now. A second call replaces the
        // table, and a reference returned earlier is then no longer valid.
        table = std::make_unique<PlayerCommands>(*window, window->context());
        table->setSnapshotPathChooser([this, answer](QWidget&) {
            ++dialogs;
            // Noted while the command waits for its answer; afterwards the pause can no longer be
            // seen, as the run has resumed.
            stateDuringDialog = window->context().state();
            return answer;
        });
        return *table;
    }

    void playUntilAPictureIsKept() {
        openWindow(fixtureRecording());
        ASSERT_TRUE(waitForState(PlayState::Playing));
        // Playing can begin before the first picture is kept, and a snapshot needs one, so both
        // are waited for.
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->context().frameImage().frameImageBytes() != 0; }, 10'000));
    }

    QString path(const char* name) const { return folder.filePath(QString::fromLatin1(name)); }

    // Made anew for each test and removed with its contents afterwards, so no file name can clash
    // between tests.
    QTemporaryDir folder;
    std::unique_ptr<PlayerCommands> table;
    int dialogs = 0;
    PlayState stateDuringDialog = PlayState::Closed;
};

TEST_F(SnapshotCommand, DoesNothingAndShowsNoDialogWithoutAPausedRun) {
    openWindow();
    PlayerCommands& snapshots = commandsAnswering(path("closed.bmp"));
    snapshots.dispatch(Command::Snapshot);
    snapshots.dispatch(Command::MapButton);
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(window->context().state(), PlayState::Closed);

    // Stopped after a run, with a picture still kept from it.
    window->context().setRecordingPath(QFile::encodeName(fixtureRecording()).toStdString());
    window->context().play();
    ASSERT_TRUE(waitForState(PlayState::Playing));
    window->context().stop();
    // The state of the run decides, not whether there is a picture to save.
    snapshots.dispatch(Command::Snapshot);
    snapshots.dispatch(Command::MapButton);
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(window->context().state(), PlayState::Stopped);
    EXPECT_FALSE(QFile::exists(path("closed.bmp")));
}

TEST_F(SnapshotCommand, SavesOneDecodedPictureOfThePlayingRecordingAndResumes) {
    playUntilAPictureIsKept();
    commandsAnswering(path("shot.bmp")).dispatch(Command::Snapshot);
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(stateDuringDialog, PlayState::Paused);
    EXPECT_EQ(window->context().state(), PlayState::Playing);
    EXPECT_EQ(button(*window, Command::PlayButton).text(), QStringLiteral("Play"));  // paused and resumed

    const Bytes file = readFile(path("shot.bmp"));
    // ASSERT on the size first: a missing file reads as empty and ends the test here, before the
    // recording is decoded.
    ASSERT_EQ(file.size(), 304'182u);
    EXPECT_TRUE(isSnapshotOfSomePicture(fixtureRecording(), file));
}

TEST_F(SnapshotCommand, MapButtonKeepsAPausedRunPaused) {
    playUntilAPictureIsKept();
    window->context().togglePause();
    commandsAnswering(path("paused.bmp")).dispatch(Command::MapButton);
    EXPECT_EQ(dialogs, 1);
    // The command resumes only a run that it paused itself. This one was paused before, so it
    // stays so.
    EXPECT_EQ(window->context().state(), PlayState::Paused);
    const Bytes file = readFile(path("paused.bmp"));
    ASSERT_EQ(file.size(), 304'182u);
    EXPECT_TRUE(isSnapshotOfSomePicture(fixtureRecording(), file));
}

// A 1920x1080 picture, more than the D1 buffer the window starts with, is
// saved byte for byte as the conversion of the paused picture.
TEST_F(SnapshotCommand, SavesA1080pPictureByteForByte) {
    openWindow(hdRecording());
    ASSERT_TRUE(waitForState(PlayState::Playing));
    playback::PlaybackContext& context = window->context();
    // The test pauses by itself, since a run this short could end before the command gets to it.
    // The command then finds a paused run and leaves it paused.
    ASSERT_TRUE(pauseOnAKeptPicture());  // the recording lasts one second
    ASSERT_EQ(context.frameImage().frameImageBytes(), 3'110'400);

    commandsAnswering(path("hd.bmp")).dispatch(Command::Snapshot);
    EXPECT_EQ(context.state(), PlayState::Paused);
    const Bytes file = readFile(path("hd.bmp"));
    // A header of 54 bytes and three bytes for each pixel: 54 + 1920 x 1080 x 3 = 6'220'854.
    ASSERT_EQ(file.size(), 6'220'854u);
    // The run is still paused, so the picture kept now is the one that was saved. It is converted
    // inside the callback, where the span is handed out.
    const Bytes paused = context.frameImage().read(
        [](std::span<const std::uint8_t> picture) { return video::snapshotBitmapFile(picture, 1920, 1080); });
    EXPECT_TRUE(file == paused);
    // The line before compares with the window's own picture; this one shows that the picture
    // itself is right, by decoding the recording again.
    EXPECT_TRUE(isSnapshotOfSomePicture(hdRecording(), file));
}

// Where the file cannot be made, the user is told why, in a box; playback
// resumes afterwards as it does after every snapshot.
struct UnwritableCase {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    // Both the reason expected in the box and the key by which the test picks its target path.
    int error;
};

// Found by GoogleTest through the namespace of its argument, so that a failure shows the name and
// not the raw bytes of the struct.
void PrintTo(const UnwritableCase& c, std::ostream* out) { *out << c.name; }

class SnapshotFailure : public SnapshotCommand, public testing::WithParamInterface<UnwritableCase> {};

TEST_P(SnapshotFailure, ShowsTheSystemsReasonAndResumes) {
    const UnwritableCase& c = GetParam();
    // Tests run as root, whom a read-only folder does not stop: a folder
    // that is a plain file, a folder that does not exist, a full disk.
    QFile plain(path("plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    // On Linux each write to /dev/full fails with ENOSPC, so the link stands for a file on a full
    // disk.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), path("full.bmp")));
    const QString target = c.error == ENOTDIR ? path("plain/shot.bmp")
                           : c.error == ENOENT ? path("missing/shot.bmp")
                                               : path("full.bmp");
    playUntilAPictureIsKept();

    QStringList shown;
    QTimer answer;
    // The command does not return while the box is open, but the box's own loop still runs timers.
    // Accepting the box hides it, so a later tick does not count it twice.
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* box = shownDialog<QMessageBox>()) {
            shown << box->text();
            box->accept();
        }
    });
    answer.start(20);
    commandsAnswering(target).dispatch(Command::Snapshot);
    answer.stop();
    EXPECT_EQ(dialogs, 1);
    // The whole list is compared, so exactly one box may have appeared.
    EXPECT_EQ(shown, QStringList{snapshotFailureText(c.error)});
    // value(0) gives an empty string when there was no box, where an index would be out of range.
    EXPECT_FALSE(shown.value(0).isEmpty());
    EXPECT_EQ(window->context().state(), PlayState::Playing);
}

INSTANTIATE_TEST_SUITE_P(Paths, SnapshotFailure,
                         testing::Values(UnwritableCase{"UnderAPlainFile", ENOTDIR},
                                         UnwritableCase{"MissingFolder", ENOENT},
                                         UnwritableCase{"FullDisk", ENOSPC}),
                         [](const testing::TestParamInfo<UnwritableCase>& param) { return std::string(param.param.name); });

TEST_F(SnapshotCommand, SavedSnapshotShowsNoBox) {
    playUntilAPictureIsKept();
    bool boxShown = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto* box = shownDialog<QMessageBox>()) {
            boxShown = true;
            box->accept();
        }
    });
    watch.start(20);
    commandsAnswering(path("quiet.bmp")).dispatch(Command::Snapshot);
    // The timer fires only while events are handled. If nothing opened a loop during the command,
    // this gives it a chance to look.
    QCoreApplication::processEvents();
    watch.stop();
    EXPECT_FALSE(boxShown);
    EXPECT_TRUE(QFile::exists(path("quiet.bmp")));
}

struct ExtensionCase {
    const char* name;
    // Whether a file of this name must exist after the command.
    bool written;
};

void PrintTo(const ExtensionCase& c, std::ostream* out) { *out << c.name; }

class SnapshotExtension : public SnapshotCommand, public testing::WithParamInterface<ExtensionCase> {};

TEST_P(SnapshotExtension, WritesOnlyBitmapNamesAndResumesEitherWay) {
    playUntilAPictureIsKept();
    // The name goes to the command as it stands. The real dialog's default extension plays no part
    // here, so "none" stays bare and is refused.
    commandsAnswering(path(GetParam().name)).dispatch(Command::Snapshot);
    EXPECT_EQ(QFile::exists(path(GetParam().name)), GetParam().written);
    EXPECT_EQ(window->context().state(), PlayState::Playing);
}

// The names contain dots, which a test's name may not, so the cases are left with their numbers.
INSTANTIATE_TEST_SUITE_P(Names, SnapshotExtension,
                         testing::Values(ExtensionCase{"lower.bmp", true}, ExtensionCase{"upper.BMP", true},
                                         ExtensionCase{"mixed.Bmp", true}, ExtensionCase{"other.png", false},
                                         ExtensionCase{"double.bmp.txt", false}, ExtensionCase{"longer.bmpx", false},
                                         ExtensionCase{"none", false}));

TEST(SnapshotExtensionCheck, AcceptsBmpInAnyLetterCaseOnly) {
    EXPECT_TRUE(hasBitmapExtension(QStringLiteral("/a/b.bmp")));
    EXPECT_TRUE(hasBitmapExtension(QStringLiteral("b.BMP")));
    EXPECT_TRUE(hasBitmapExtension(QStringLiteral("b.bMp")));
    EXPECT_TRUE(hasBitmapExtension(QStringLiteral("/x.y/b.tar.bmp")));
    // Only the end of the file's own name counts, not a folder's. Below, "bmp" without a dot is no
    // extension either.
    EXPECT_FALSE(hasBitmapExtension(QStringLiteral("/a.bmp/b")));
    EXPECT_FALSE(hasBitmapExtension(QStringLiteral("b.bm")));
    EXPECT_FALSE(hasBitmapExtension(QStringLiteral("bmp")));
    EXPECT_FALSE(hasBitmapExtension(QString()));
}

TEST_F(SnapshotCommand, CancellingTheDialogWritesNothingAndResumes) {
    playUntilAPictureIsKept();
    commandsAnswering(std::nullopt).dispatch(Command::Snapshot);
    EXPECT_EQ(dialogs, 1);
    // The whole folder is looked at, as there is no path to ask for after a cancel.
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
    EXPECT_EQ(window->context().state(), PlayState::Playing);
}

// The window's own routes to the command (Ctrl+A, the Map button, the
// menus' Snapshot) with the real save dialog: one filter, the default
// extension added to a bare name, an existing file replaced without a
// question.
enum class Route { CtrlA, MapButton, MenuItem };

void PrintTo(Route route, std::ostream* out) {
    *out << (route == Route::CtrlA ? "CtrlA" : route == Route::MapButton ? "MapButton" : "MenuItem");
}

class SnapshotRoute : public SnapshotCommand, public testing::WithParamInterface<Route> {};

TEST_P(SnapshotRoute, SaveDialogAddsTheExtensionAndReplacesWithoutAsking) {
    playUntilAPictureIsKept();
    {
        // The block closes the old file before the command runs, so its contents are on disk when
        // it is replaced.
        QFile old(path("picture.bmp"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old contents");
    }
    QStringList filters;
    QString suffix;
    // This value and the next start as the opposite of what is expected, so the checks fail if the
    // dialog was never seen.
    bool confirmsOverwrite = true;
    bool acceptsSave = false;
    int extraDialogs = 0;
    QTimer answer;
    answer.setInterval(20);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        QWidget* modal = shownModalWidget();
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        // Some other modal window would block the command for good, so it is counted and closed.
        if (dialog == nullptr) {
            if (modal != nullptr) {  // a question nobody should ask
                ++extraDialogs;
                modal->close();
            }
            return;
        }
        filters = dialog->nameFilters();
        suffix = dialog->defaultSuffix();
        confirmsOverwrite = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
        acceptsSave = dialog->acceptMode() == QFileDialog::AcceptSave;
        // Typed into the name box, as a user would: the dialog's own list
        // of the folder fills in later, by itself.
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        // The name box is found by the name Qt gives it in its own file dialog. If it is not there
        // yet, the next tick tries again.
        if (name == nullptr) return;
        name->setText(path("picture"));
        // QFileDialog makes accept protected; through the base class it can be called, and being
        // virtual it still runs the file dialog's version.
        static_cast<QDialog*>(dialog)->accept();
    });
    answer.start();
    // Each route returns only after the dialog has been answered, so the timer must be running
    // before this point.
    switch (GetParam()) {
        case Route::CtrlA:
            QTest::keyClick(window.get(), Qt::Key_A, Qt::ControlModifier);
            break;
        case Route::MapButton:
            button(*window, Command::MapButton).click();
            break;
        case Route::MenuItem:
            window->dispatchCommand(Command::Snapshot);
            break;
    }
    answer.stop();

    EXPECT_EQ(filters, QStringList{QStringLiteral("BMP File (*.bmp)")});
    EXPECT_EQ(suffix, QStringLiteral("bmp"));
    EXPECT_FALSE(confirmsOverwrite);
    EXPECT_TRUE(acceptsSave);
    EXPECT_EQ(extraDialogs, 0);
    // The old file held 12 bytes, so this size shows that it was replaced, and that "picture" was
    // given its extension.
    EXPECT_EQ(readFile(path("picture.bmp")).size(), 304'182u);
    EXPECT_EQ(window->context().state(), PlayState::Playing);
}

INSTANTIATE_TEST_SUITE_P(Routes, SnapshotRoute, testing::Values(Route::CtrlA, Route::MapButton, Route::MenuItem));

TEST_F(SnapshotCommand, NewSnapshotFilesFollowTheUsersFileMask) {
    playUntilAPictureIsKept();
    // The mask belongs to the whole process. It is set to a known value because the expected mode
    // depends on it, and put back before the ASSERT below could leave the test.
    const mode_t previous = ::umask(022);
    commandsAnswering(path("mask.bmp")).dispatch(Command::Snapshot);
    ::umask(previous);
    struct stat facts {};
    ASSERT_EQ(::stat(QFile::encodeName(path("mask.bmp")).constData(), &facts), 0);
    // 0666 without the bits of 022 is 0644. A file created for its owner alone, with mode 0600,
    // would fail here.
    EXPECT_EQ(facts.st_mode & 0777, 0644u);  // others may read it
}

}  // namespace
}  // namespace halvera::ui::test

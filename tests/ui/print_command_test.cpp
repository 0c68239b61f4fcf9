// The Print Current Image command without a printer: the pause around it,
// the private print file while the dialog is up and its removal in every
// outcome, and the messages.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QTest>
#include <QTimer>
#include <functional>

#include "tests/ui/print_test_support.h"
#include "tests/ui/shown_dialogs.h"
#include "tests/ui/window_fixture.h"
#include "ui/player_commands.h"
#include "video/picture_printer.h"
#include "video/snapshot_bitmap.h"

namespace halvera::ui::test {
namespace {

using playback::PlayState;

const QString kUnableToFindPrinter = QStringLiteral("Printing error occured. Unable to find printer.");

// Takes the place of the printer lookup, the print dialog and the message box, so dispatch() runs
// through without waiting for a user. It records what was asked and shown.
class FakePrintDesk : public video::PrintDesk {
public:
    // A default-constructed QPrinterInfo is null, which means that there is no printer.
    QPrinterInfo defaultPrinter() override { return {}; }
    bool confirmPrint(QPrinter&) override {
        ++dialogs;
        // Runs while the command waits for the answer, the moment at which the print file can be
        // examined. An empty std::function would throw when called, hence the test.
        if (duringDialog) duringDialog();
        return answer;
    }
    void showMessage(const QString& text) override { messages << text; }

    // True is OK in the dialog, false is Cancel.
    bool answer = true;
    std::function<void()> duringDialog;
    int dialogs = 0;
    QStringList messages;
};

class PrintCommand : public WindowTest {
protected:
    void SetUp() override { ASSERT_TRUE(temporary.isValid()); }

    // Needs an open window. It builds a separate command table, so the window's own table keeps
    // its real desk. A second call would replace the table; a test that dispatches twice uses
    // `table` for the second time.
    PlayerCommands& commandsWithFakeDesk() {
        table = std::make_unique<PlayerCommands>(*window, window->context());
        table->setPrintDesk(&desk);
        return *table;
    }

    void playUntilAPictureIsKept() {
        openWindow(fixtureRecording());
        ASSERT_TRUE(waitForState(PlayState::Playing));
        // The Playing state alone does not mean that a picture has been kept, so this waits until
        // the kept image has bytes.
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->context().frameImage().frameImageBytes() != 0; }, 10'000));
    }

    // The bitmap file of the picture kept now.
    QByteArray keptPictureFile() {
        playback::PlaybackContext& context = window->context();
        const std::vector<std::uint8_t> file = context.frameImage().read([&](std::span<const std::uint8_t> picture) {
            return video::snapshotBitmapFile(picture, context.facts().videoWidth, context.facts().videoHeight);
        });
        // This constructor copies the bytes, so the result outlives the vector.
        return QByteArray(reinterpret_cast<const char*>(file.data()), static_cast<qsizetype>(file.size()));
    }

    PrivateTemporaryFolder temporary;
    FakePrintDesk desk;
    // Declared after `desk`, so it is destroyed first and never holds a pointer to a desk that is
    // gone.
    std::unique_ptr<PlayerCommands> table;
};

TEST_F(PrintCommand, WithoutAPrinterTheDialogStillOpensAndOkReportsIt) {
    playUntilAPictureIsKept();
    PrintFileSeen seen;
    PlayState stateDuringDialog = PlayState::Closed;
    QByteArray expected;
    desk.duringDialog = [&] {
        seen = lookAtPrintFiles(temporary);
        stateDuringDialog = window->context().state();
        // Read while the run is paused, so the kept picture is the one just written to the file.
        // After the command playback goes on and the picture may change.
        expected = keptPictureFile();
    };
    commandsWithFakeDesk().dispatch(Command::Print);

    EXPECT_EQ(desk.dialogs, 1);
    EXPECT_EQ(desk.messages, QStringList{kUnableToFindPrinter});
    EXPECT_EQ(stateDuringDialog, PlayState::Paused);
    EXPECT_EQ(seen.count, 1);
    EXPECT_EQ(seen.permissions, 0600u);  // only this user may read it
    // 352 x 288 pixels of 3 bytes are 304,128 bytes, plus 54 bytes of bitmap headers. A row has
    // 1,056 bytes, a multiple of four, so there is no padding.
    EXPECT_EQ(seen.contents.size(), 304'182);
    EXPECT_EQ(seen.contents, expected);
    EXPECT_TRUE(temporary.isEmpty());
    EXPECT_EQ(window->context().state(), PlayState::Playing);
}

// A 1920x1080 picture, larger than the D1 buffer the window starts with,
// reaches the print dialog instead of failing to be read back.
TEST_F(PrintCommand, A1080pPictureReachesThePrintDialog) {
    openWindow(hdRecording());
    ASSERT_TRUE(waitForState(PlayState::Playing));
    ASSERT_TRUE(pauseOnAKeptPicture());  // the recording lasts one second
    PrintFileSeen seen;
    QByteArray expected;
    desk.duringDialog = [&] {
        seen = lookAtPrintFiles(temporary);
        expected = keptPictureFile();
    };
    commandsWithFakeDesk().dispatch(Command::Print);
    EXPECT_EQ(desk.dialogs, 1);
    EXPECT_EQ(desk.messages, QStringList{kUnableToFindPrinter});  // read back, then no printer
    // 1920 x 1080 x 3 = 6,220,800 bytes, plus the 54 bytes of headers.
    EXPECT_EQ(seen.contents.size(), 6'220'854);
    EXPECT_EQ(seen.contents, expected);
    EXPECT_TRUE(temporary.isEmpty());
}

TEST_F(PrintCommand, CancellingRemovesThePrintFileAndResumes) {
    playUntilAPictureIsKept();
    int filesDuringDialog = 0;
    desk.answer = false;
    desk.duringDialog = [&] { filesDuringDialog = lookAtPrintFiles(temporary).count; };
    commandsWithFakeDesk().dispatch(Command::Print);
    EXPECT_EQ(desk.dialogs, 1);
    EXPECT_EQ(filesDuringDialog, 1);
    // The missing printer is reported only after OK, so cancelling shows no message even though
    // there is none here either.
    EXPECT_TRUE(desk.messages.isEmpty());
    EXPECT_TRUE(temporary.isEmpty());
    EXPECT_EQ(window->context().state(), PlayState::Playing);
}

TEST_F(PrintCommand, APausedRunStaysPaused) {
    playUntilAPictureIsKept();
    // The command resumes only a run that it paused itself. This one was paused before, so it has
    // to stay so.
    window->context().togglePause();
    commandsWithFakeDesk().dispatch(Command::Print);
    EXPECT_EQ(desk.messages, QStringList{kUnableToFindPrinter});
    EXPECT_EQ(window->context().state(), PlayState::Paused);
}

TEST_F(PrintCommand, DoesNothingWithoutAPausedRun) {
    openWindow();
    // The first dispatch meets a player with nothing open, the one below a stopped player. The
    // checks at the end cover both.
    commandsWithFakeDesk().dispatch(Command::Print);
    window->context().setRecordingPath(QFile::encodeName(fixtureRecording()).toStdString());
    window->context().play();
    ASSERT_TRUE(waitForState(PlayState::Playing));
    window->context().stop();
    table->dispatch(Command::Print);
    EXPECT_EQ(desk.dialogs, 0);
    EXPECT_TRUE(desk.messages.isEmpty());
    EXPECT_TRUE(temporary.isEmpty());
}

TEST_F(PrintCommand, APictureThatCannotBeReadBackShowsTheReadersTextAndNoDialog) {
    playUntilAPictureIsKept();
    window->context().togglePause();
    // The pause comes first, because a running playback could keep a new picture after the clear.
    window->context().frameImage().clear();  // nothing kept: nothing is written
    commandsWithFakeDesk().dispatch(Command::Print);
    EXPECT_EQ(desk.dialogs, 0);
    ASSERT_EQ(desk.messages.size(), 1);
    // Only checked for being present, as the wording belongs to the reader.
    EXPECT_FALSE(desk.messages.constFirst().isEmpty());
    EXPECT_TRUE(temporary.isEmpty());
    EXPECT_EQ(window->context().state(), PlayState::Paused);
}

TEST_F(PrintCommand, APrintFolderThatCannotBeWrittenShowsTheSystemsText) {
    playUntilAPictureIsKept();
    // A temporary "folder" that is a plain file: nothing can be created in it.
    const QString plainFile = QDir(temporary.path()).filePath(QStringLiteral("not-a-folder"));
    {
        QFile file(plainFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // On Unix, Qt takes its temporary folder from TMPDIR. It is changed only now, with the
    // recording already playing, so that just the print file is affected.
    qputenv("TMPDIR", QFile::encodeName(plainFile));
    commandsWithFakeDesk().dispatch(Command::Print);
    EXPECT_EQ(desk.dialogs, 0);
    ASSERT_EQ(desk.messages.size(), 1);
    EXPECT_FALSE(desk.messages.constFirst().isEmpty());
    // The failure comes after the command's own pause, so the run must be resumed on this way out
    // too.
    EXPECT_EQ(window->context().state(), PlayState::Playing);
}

// The window's own route, with the real print dialog and message box, and
// no printer at all.
TEST_F(PrintCommand, RealDialogWithNoPrinterAtAllThenTheMessage) {
    playUntilAPictureIsKept();
    bool sawDialog = false;
    // These start as true, so the checks for false below cannot pass unless the dialog was really
    // examined.
    bool offersFile = true, offersSelection = true, offersPages = true;
    QString message;
    int unexpected = 0;
    QTimer answer;
    answer.setInterval(20);
    // dispatchCommand blocks while a dialog is up, but the dialog's own event loop still fires
    // this timer. It answers first the print dialog and then the message box.
    QObject::connect(&answer, &QTimer::timeout, [&] {
        QWidget* modal = shownModalWidget();
        // Between two dialogs there is nothing to answer; the next tick looks again.
        if (modal == nullptr) return;
        if (auto* dialog = qobject_cast<QPrintDialog*>(modal)) {
            sawDialog = true;
            offersFile = dialog->testOption(QAbstractPrintDialog::PrintToFile);
            offersSelection = dialog->testOption(QAbstractPrintDialog::PrintSelection);
            offersPages = dialog->testOption(QAbstractPrintDialog::PrintPageRange);
            dialog->accept();
        } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            message = box->text();
            box->button(QMessageBox::Ok)->click();
        } else {
            // An unknown dialog is counted and closed, so that the test fails instead of hanging.
            ++unexpected;
            modal->close();
        }
    });
    answer.start();
    // Goes through the window's own command table, so the fake desk takes no part here.
    window->dispatchCommand(Command::Print);
    answer.stop();

    EXPECT_TRUE(sawDialog);
    EXPECT_FALSE(offersFile);
    EXPECT_FALSE(offersSelection);
    EXPECT_FALSE(offersPages);
    EXPECT_EQ(message, kUnableToFindPrinter);
    EXPECT_EQ(unexpected, 0);
    EXPECT_TRUE(temporary.isEmpty());
    EXPECT_EQ(window->context().state(), PlayState::Playing);
}

}  // namespace
}  // namespace halvera::ui::test

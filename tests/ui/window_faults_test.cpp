// Faults found by using the window as a user does: File Info after a failed
// open, the window while a failure box shows, other mouse buttons on the
// slider, Space outside a run, the Play button's caption, and a missing
// ".ifv" argument.
#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QWindow>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "tests/ui/window_fixture.h"
#include "tools/recmaker/h264_access_units.h"
#include "tools/recmaker/recording_maker.h"
#include "tools/recmaker/recording_plan.h"
#include "ui/command_line.h"
#include "ui/position_scale.h"
#include "ui/window_template.h"

namespace halvera::ui::test {
namespace {

using playback::PlayState;

const QString kMissing = QStringLiteral("/no/such/dir/missing.ifv");

// The first second of the fixture's pattern, in a recording whose duration
// lies `tailMs` after its last frame's time stamp, so that it plays to its
// end by itself.
class EndingRecording {
public:
    // The process id in the name keeps test processes that run side by side apart. Two of these
    // objects in one process would share the file, so a test holds one at a time.
    explicit EndingRecording(std::uint32_t tailMs = 0)
        : path_(std::filesystem::temp_directory_path() / ("halvera-ui-ending-" + std::to_string(::getpid()) + ".ifv")) {
        std::ifstream in(std::filesystem::path(HALVERA_UI_FIXTURES) / "pattern.264", std::ios::binary);
        // istreambuf_iterator hands over the raw bytes; a formatted istream_iterator would skip
        // those that look like white space.
        const std::vector<std::uint8_t> stream{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        std::vector<recmaker::AccessUnit> units = recmaker::splitAccessUnits(stream);
        // The min keeps a stream of fewer than 25 units whole, where a plain resize would pad it
        // with empty ones.
        units.resize(std::min<std::size_t>(units.size(), 25));
        recmaker::Recording recording = recmaker::planRecording(recmaker::RecordingPlan{}, units, {});
        // Only the last segment's end moves: with `tailMs` 0 it equals the last time stamp, with
        // 1000 it lies one second later. Both back() calls need at least one segment and one
        // frame.
        recording.segments.back().endTime = recording.segments.back().video.back().timeStamp + tailMs;
        recmaker::writeRecording(path_, recording);
    }
    // The error_code overload reports a failed removal without throwing, as a destructor must not.
    // A test's local object goes before TearDown destroys the window, so the file is unlinked
    // while the window still exists.
    ~EndingRecording() {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    QString path() const { return QString::fromStdString(path_.string()); }

private:
    std::filesystem::path path_;
};

class WindowFaultsTest : public WindowTest {
protected:
    // Counts every visible message box whatever its caption, so a test that has opened a File Info
    // box closes it before waiting for a failure.
    static bool failureBoxesShown(std::size_t count = 1) {
        return QTest::qWaitFor([&] { return openMessageBoxes().size() >= count; }, 10'000);
    }
    static std::vector<QString> captionsOfBoxes() {
        std::vector<QString> captions;
        for (QMessageBox* box : openMessageBoxes()) captions.push_back(box->windowTitle());
        return captions;
    }
    static bool showsFileInfo() {
        for (const QString& caption : captionsOfBoxes()) {
            if (caption == "File Info") return true;
        }
        return false;
    }
};

TEST_F(WindowFaultsTest, FileInfoShowsNothingAfterAFailedOpen) {
    PlayerWindow& w = openWindow(fixtureRecording());
    ASSERT_TRUE(waitForState(PlayState::Playing));
    w.showFileInfo();
    ASSERT_TRUE(showsFileInfo());  // the recording that plays
    for (QMessageBox* box : openMessageBoxes()) box->close();
    // Lets the event loop handle what closing the boxes left pending, so that the wait below sees
    // only new ones.
    QTest::qWait(0);

    // Replaces the fixture's chooser, which cancels, so that Ctrl+O goes on to open the missing
    // path.
    w.setRecordingChooser([](QWidget&) { return std::optional<QString>(kMissing); });
    QTest::keyClick(&w, Qt::Key_O, Qt::ControlModifier);
    ASSERT_TRUE(failureBoxesShown());
    ASSERT_EQ(w.context().state(), PlayState::Closed);
    // A video thread exists although the state is Closed, so the thread's presence alone cannot
    // tell File Info that there is a recording to describe.
    ASSERT_TRUE(w.context().hasVideoThread());
    w.showFileInfo();
    EXPECT_FALSE(showsFileInfo());
}

TEST_F(WindowFaultsTest, WindowStaysUsableWhileAFailureBoxShows) {
    PlayerWindow& w = openWindow(kMissing);
    ASSERT_TRUE(failureBoxesShown());
    EXPECT_EQ(QGuiApplication::modalWindow(), nullptr);
    for (QMessageBox* box : openMessageBoxes()) {
        EXPECT_EQ(box->windowModality(), Qt::NonModal);
        // With no parent, a box is not deleted by Qt's ownership of child widgets; the check at
        // the end covers that the window takes its boxes along.
        EXPECT_EQ(box->parentWidget(), nullptr);
    }
    // A key through the window system reaches the window.
    QTest::keyClick(w.windowHandle(), Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(menuLanguage(w), MenuLanguage::English);

    // Closing the window ends its run, and the boxes go with the window.
    std::vector<QPointer<QMessageBox>> boxes;
    // A QPointer turns null when its object is destroyed, so it can still be read after the window
    // is gone, when a plain pointer would dangle.
    for (QMessageBox* box : openMessageBoxes()) boxes.emplace_back(box);
    bool finished = false;
    QObject::connect(&w, &PlayerWindow::finished, [&] { finished = true; });
    w.close();
    EXPECT_TRUE(finished);
    // `w` refers to a destroyed window from here on.
    window.reset();
    for (const QPointer<QMessageBox>& box : boxes) EXPECT_TRUE(box.isNull());
}

class SliderButtonTest : public WindowFaultsTest, public testing::WithParamInterface<Qt::MouseButton> {};

// Clicks the same spot with the other button first and the left one second. The left click proves
// that the spot does seek, so the empty list before it means something.
TEST_P(SliderButtonTest, OnlyTheLeftButtonMovesTheThumbAndSeeks) {
    PlayerWindow& w = openWindow(fixtureRecording());
    ASSERT_TRUE(waitForState(PlayState::Playing));
    std::vector<std::int32_t> seeks;
    w.setSeekObserver([&](std::int32_t target) { seeks.push_back(target); });
    // Ticks by hand instead of waiting for the timer, so that the slider is up to date before it
    // is checked and clicked.
    w.positionTimerTick();
    QSlider& slider = positionSlider(w);
    ASSERT_TRUE(slider.isEnabled());
    slider.setValue(0);
    const QPoint nearTheEnd(slider.width() - 3, slider.height() / 2);

    // A position tick may put the thumb at the playback position (below 500
    // this early in the run), never near the end.
    QTest::mousePress(&slider, GetParam(), {}, nearTheEnd);
    QTest::mouseRelease(&slider, GetParam(), {}, nearTheEnd);
    // Delivers whatever the click posted; otherwise the list could be empty only because a seek
    // was still queued.
    QCoreApplication::sendPostedEvents();
    EXPECT_LT(slider.value(), 500);
    EXPECT_TRUE(seeks.empty());

    QTest::mousePress(&slider, Qt::LeftButton, {}, nearTheEnd);
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, nearTheEnd);
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(seeks.size(), 1u);
    // The seek goes to the thumb's time, and the thumb stays there.
    EXPECT_EQ(seeks.front(), seekTargetForThumb(w.context().facts().durationMs, slider.value()));
}

INSTANTIATE_TEST_SUITE_P(Buttons, SliderButtonTest, testing::Values(Qt::RightButton, Qt::MiddleButton),
                         [](const testing::TestParamInfo<Qt::MouseButton>& param) {
                             // Names every value but the right button "Middle", so a further
                             // button needs its own name here: googletest wants the names in a
                             // suite to be unique.
                             return std::string(param.param == Qt::RightButton ? "Right" : "Middle");
                         });

TEST_F(WindowFaultsTest, SpaceAfterTheEndThenPlayPlaysAgain) {
    const EndingRecording ending;
    PlayerWindow& w = openWindow(ending.path());
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.context().state() == PlayState::Stopped; }, 30'000));
    // The thread object outlasts the playing, so Space still finds one it could act on. The state
    // must stay Stopped, and Ctrl+P must then start playing as if Space had not been pressed.
    ASSERT_TRUE(w.context().hasVideoThread());
    QTest::keyClick(&w, Qt::Key_Space);
    EXPECT_EQ(w.context().state(), PlayState::Stopped);
    QTest::keyClick(&w, Qt::Key_P, Qt::ControlModifier);
    EXPECT_TRUE(waitForState(PlayState::Playing));
}

TEST_F(WindowFaultsTest, ARecordingWhoseDurationLiesAfterItsLastFrameEndsAndTheSliderGoesBack) {
    const EndingRecording ending(1'000);
    PlayerWindow& w = openWindow(ending.path());
    ASSERT_TRUE(waitForState(PlayState::Playing));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.context().state() == PlayState::Stopped; }, 30'000));
    EXPECT_EQ(w.context().facts().durationMs, 0);
    EXPECT_EQ(w.context().facts().positionMs, 0);
    // Moves the thumb away first, so that the 0 below can only come from the tick.
    positionSlider(w).setValue(700);
    w.positionTimerTick();
    EXPECT_EQ(positionSlider(w).value(), 0);
}

TEST_F(WindowFaultsTest, SpaceAfterAFailedOpenThenPlayAsksForARecording) {
    PlayerWindow& w = openWindow(kMissing);
    ASSERT_TRUE(failureBoxesShown());
    QTest::keyClick(&w, Qt::Key_Space);
    EXPECT_EQ(w.context().state(), PlayState::Closed);
    int asked = 0;
    // Counts the questions and answers each as cancelled, so one click on Play must ask exactly
    // once and open nothing.
    w.setRecordingChooser([&](QWidget&) {
        ++asked;
        return std::optional<QString>();
    });
    QTest::mouseClick(&button(w, Command::PlayButton), Qt::LeftButton);
    EXPECT_EQ(asked, 1);
}

// The room the style leaves for a caption inside a button.
int captionWidth(const QPushButton& button) {
    QStyleOptionButton option;
    // initFrom copies the general widget state, such as the rectangle and font metrics, but not
    // the caption, which is set separately.
    option.initFrom(&button);
    option.text = button.text();
    return button.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &button).width();
}

TEST_F(WindowFaultsTest, EveryCaptionFitsItsButton) {
    PlayerWindow& w = openWindow();
    for (const ButtonTemplate& place : buttonTemplates()) {
        QPushButton& shown = button(w, place.id);
        EXPECT_EQ(shown.size(), toPixels(place.place).size()) << place.caption;  // sizes kept
        // The template's caption is passed with its length, so it need not end in a null
        // character.
        QStringList captions{QString::fromUtf8(place.caption.data(), static_cast<qsizetype>(place.caption.size()))};
        // The Play button is measured with these captions too, since its one font has to suit them
        // all at an unchanged size.
        if (place.id == Command::PlayButton) captions << "Pause" << "||" << ">";
        const QFontMetrics metrics(shown.font());
        for (const QString& caption : captions) {
            EXPECT_LE(metrics.horizontalAdvance(caption), captionWidth(shown)) << caption.toStdString();
        }
        // QFontInfo describes the font really in use, not the one requested, so a caption cannot
        // be made to fit by shrinking it below 8 pixels.
        EXPECT_GE(QFontInfo(shown.font()).pixelSize(), 8);  // still readable
    }
}

// The ending decides, in any letter case, even where the argument starts like a switch: "/p"
// "/x.Ifv" gives "/x.Ifv". It must close the argument, so "/nonexistent.ifvx" gives an empty path.
TEST(CommandLineIfv, AnArgumentEndingInIfvIsAlwaysAPath) {
    const struct {
        QStringList arguments;
        QString path;
    } cases[] = {
        {{"/nonexistent.ifv"}, "/nonexistent.ifv"},
        {{"/MISSING.IFV"}, "/MISSING.IFV"},
        {{"/p", "/x.Ifv"}, "/x.Ifv"},
        {{"-flag.ifv"}, "-flag.ifv"},
        {{"/p", "/dde"}, ""},
        {{"/nonexistent.ifvx"}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(recordingPathFromArguments(c.arguments), c.path) << c.arguments.join(' ').toStdString();
}

TEST_F(WindowFaultsTest, MissingIfvAtTheRootIsReportedInOneBox) {
    // The path goes through the command line's own parsing, because a single name after a slash
    // could pass for a switch and then no box would appear.
    PlayerWindow& w = openWindow(recordingPathFromArguments({"/nonexistent.ifv"}));
    ASSERT_TRUE(failureBoxesShown());
    // Once both playback threads are over and what they posted has been
    // handled, the one failure has one box.
    w.context().stop();
    QCoreApplication::sendPostedEvents();
    // Comparing the whole list checks number and caption together, so a second box fails the test
    // whatever it says.
    EXPECT_EQ(captionsOfBoxes(), std::vector<QString>{"Failed to load file!"});
}

}  // namespace
}  // namespace halvera::ui::test

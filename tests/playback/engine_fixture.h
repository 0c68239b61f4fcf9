// A playback context wired to a recording window, a recording presenter and
// a test clock, stopped and closed at the end of each test.
#pragma once

#include <gtest/gtest.h>

#include "playback/playback_context.h"
#include "tests/playback/fixture_recordings.h"
#include "tests/playback/recording_presenter.h"
#include "tests/playback/recording_window.h"
#include "tests/playback/test_clock.h"

namespace halvera::playback::test {

class EngineTest : public ::testing::Test {
protected:
    // With the steady clock the loop waits in real time; otherwise in the
    // test clock's virtual time.
    explicit EngineTest(bool steadyClock = false)
        : context(window, presenter, steadyClock ? nullptr : &testClock) {
        presenter.watchPosition(&context);
    }
    ~EngineTest() override { context.closeRecording(); }

    // Starts a run of `path` held in the wait of its first frame.
    void playHeld(const std::string& path) {
        testClock.hold();
        context.setRecordingPath(path);
        context.play();
        ASSERT_TRUE(testClock.waitUntilHeld());
        ASSERT_EQ(context.state(), PlayState::Playing);
    }
    bool runEnded() const { return context.state() == PlayState::Stopped; }

    RecordingWindow window;
    RecordingPresenter presenter;
    TestClock testClock;
    PlaybackContext context;
};

}  // namespace halvera::playback::test

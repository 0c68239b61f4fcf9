// The audio loop alone on the test's thread in virtual time: a device of
// its own pace, the clock that shows the picture, and a playback context
// wired to them (see audio_virtual_time.h).
#pragma once

#include "playback/audio_loop.h"
#include "playback/playback_context.h"
#include "tests/playback/audio_virtual_time.h"
#include "tests/playback/recording_presenter.h"
#include "tests/playback/recording_window.h"

namespace halvera::playback::test {

struct VirtualSoundRun {
    // `pace`: the device's pace against the clock.
    explicit VirtualSoundRun(double pace = 1.0) : device(pace) {}

    VirtualDevice device;
    PlaybackContext* context = nullptr;
    VirtualClock clock{context, device};
    RecordingWindow window;
    RecordingPresenter presenter;
    AudioLoop loop{device};
    PlaybackContext ownContext{window, presenter, &clock, &loop};
    PlaybackContext* const bound = context = &ownContext;
};

}  // namespace halvera::playback::test

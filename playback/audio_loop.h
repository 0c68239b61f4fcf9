// The body of the audio thread: sets up the audio output, opens the
// recording, then decodes every audio frame in stored order and writes its
// PCM to the output, obeying seeks and pause, until the run flag drops or a
// frame lies beyond the recording's duration; finally closes the recording
// and stops and closes the output.
//
// With a sink that tells its queue, each frame is written at its own time
// against the picture on show. The sound goes through named phases: after
// the start or a seek it settles (the picture may still stand at the old
// place), or after drifting too far it waits for the picture; then it writes
// in step, either following the picture and steering its pace by the offset,
// or, with no picture to follow, playing alone at its own pace. Holes in the
// sound are filled with silence, and the device is held silent at each start
// until a queue's worth is written, then kept a short queue ahead. A sink
// without a queue is paced by the clock alone, one frame about every 40 ms.
#pragma once

#include <string>

#include "playback/audio_loop_body.h"
#include "playback/audio_sink.h"
#include "playback/voice_kit.h"

namespace halvera::playback {

class AudioLoop final : public AudioLoopBody {
public:
    // The sink must outlive the loop; it is used only on the audio thread.
    explicit AudioLoop(AudioSink& sink, VoiceKit voiceKit = {}) : sink_(sink), voiceKit_(voiceKit) {}

    void run(PlaybackContext& context, const RunRecordings& recordings) override;

private:
    AudioSink& sink_;
    VoiceKit voiceKit_;
};

}  // namespace halvera::playback

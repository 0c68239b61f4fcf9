// The body of the audio thread: sets up the audio output, opens the
// recording, then decodes every audio frame in stored order, writes its PCM
// to the output and waits about 40 ms, obeying seeks and pause, until the run
// flag drops or a frame lies beyond the recording's duration; finally closes
// the recording and stops and closes the output.
#pragma once

#include <string>

#include "audio_loop_body.h"
#include "audio_sink.h"
#include "voice_kit.h"

namespace halvera::playback {

class AudioLoop final : public AudioLoopBody {
public:
    // The sink must outlive the loop; it is used only on the audio thread.
    explicit AudioLoop(AudioSink& sink, VoiceKit voiceKit = {}) : sink_(sink), voiceKit_(voiceKit) {}

    void run(PlaybackContext& context, const std::string& recordingPath) override;

private:
    AudioSink& sink_;
    VoiceKit voiceKit_;
};

}  // namespace halvera::playback

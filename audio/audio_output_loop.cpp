/*
 * Bundles an audio loop with the sink it writes to, so that the caller owns both through one
 * pointer.
 */
#include "audio/audio_output_loop.h"

#include <string>

#include "audio/audio_output_sink.h"
#include "audio_loop.h"

namespace halvera::audio {
namespace {

// The loop together with the sink it writes to.
class AudioOutputLoop final : public playback::AudioLoopBody {
public:
    explicit AudioOutputLoop(AudioOutput& output) : sink_(output), loop_(sink_) {}

    void run(playback::PlaybackContext& context, const std::string& recordingPath) override {
        loop_.run(context, recordingPath);
    }

private:
    // Must stay declared before loop_, which is constructed with a reference to it and has to be
    // destroyed first.
    AudioOutputSink sink_;
    playback::AudioLoop loop_;
};

}  // namespace

std::unique_ptr<playback::AudioLoopBody> makeAudioOutputLoop(AudioOutput& output) {
    return std::make_unique<AudioOutputLoop>(output);
}

}  // namespace halvera::audio

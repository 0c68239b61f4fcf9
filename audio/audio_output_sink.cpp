/*
 * Stands between the audio loop and the output, and converts in both directions once a ratio is
 * set: written samples are stretched on the way out, and the output's queue is scaled back on the
 * way in. Until then bytes pass unchanged.
 */
#include "audio/audio_output_sink.h"

#include <cmath>
#include <cstring>

#include "platform/logging/log_categories.h"

namespace halvera::audio {

void AudioOutputSink::start() {
    resampler_.reset();
    resampling_ = false;
    const mediagraph::HRESULT started = output_.start();
    if (started != mediagraph::S_OK)
        qCDebug(logging::sound, "the audio output did not start (0x%08x): the run plays silently",
                static_cast<unsigned>(started));
}

void AudioOutputSink::writePcm(const std::uint8_t* bytes, std::int32_t count) {
    if (!resampling_ || count < 2 || bytes == nullptr) {
        output_.writePcm(bytes, count);
        return;
    }
    // An odd last byte is left out: 641 bytes give 320 samples. Copying avoids reading 16-bit
    // values from a pointer that may be unaligned.
    written_.resize(static_cast<std::size_t>(count / 2));  // keeps its room from frame to frame
    std::memcpy(written_.data(), bytes, written_.size() * 2);
    resampled_.clear();
    if (!resampler_.convert(written_.data(), static_cast<int>(written_.size()), resampled_)) {
        output_.writePcm(bytes, count);  // played at the written pace rather than lost
        return;
    }
    output_.writePcm(reinterpret_cast<const std::uint8_t*>(resampled_.data()),
                     static_cast<std::int32_t>(resampled_.size() * 2));
}

std::int32_t AudioOutputSink::queuedSamples() {
    const std::int32_t bytes = output_.queuedBytes();
    if (bytes < 0) return -1;
    const double ratio = resampling_ && resampler_.ratio() > 0 ? resampler_.ratio() : 1.0;
    // With 1640 bytes queued, a ratio of 1.025 and 16 samples held, 820 / 1.025 + 16 gives 816
    // written samples.
    return static_cast<std::int32_t>(std::lround(bytes / 2 / ratio)) + (resampling_ ? resampler_.heldSamples() : 0);
}

}  // namespace halvera::audio

#include "playback/sound_steering.h"

#include <algorithm>
#include <cmath>

#include "playback/audio_loop_limits.h"

namespace halvera::playback {

void SoundSteering::restart(double stampRatio) {
    stampRatio_ = stampRatio;
    if (!started_) ratio_ = stampRatio;  // the first pace is the stamps' own
    started_ = true;
    smoothedOffsetMs_ = 0;
    fresh_ = true;
}

double SoundSteering::playAlone() {
    const double maxStep = kPlaybackRatioStep * stampRatio_;
    ratio_ += std::clamp(stampRatio_ * (1 + clockEstimate_) - ratio_, -maxStep, maxStep);
    return ratio_;
}

double SoundSteering::steer(double offsetMs, double frameMs) {
    if (fresh_) {
        smoothedOffsetMs_ = offsetMs;
        fresh_ = false;
    } else {
        smoothedOffsetMs_ += kOffsetSmoothing * (offsetMs - smoothedOffsetMs_);
    }
    const double frameSeconds = std::clamp(frameMs, 0.0, 1000.0) / 1000.0;
    steeredSeconds_ += frameSeconds;
    // The first seconds learn the device's clock quickly; from then on the
    // estimate moves slowly, so that a late picture or wake-up is not heard.
    const double learning = std::exp(-steeredSeconds_ / kSteeringLearnSeconds);
    const double offsetGain = kOffsetGainPerSecond + (kLearningOffsetGainPerSecond - kOffsetGainPerSecond) * learning;
    const double estimateGain = kClockEstimateGain + (kLearningClockEstimateGain - kClockEstimateGain) * learning;

    // Sound ahead of the picture is played slower, sound behind faster.
    const double offsetSeconds = smoothedOffsetMs_ / 1000.0;
    const double correction =
        std::clamp(offsetGain * offsetSeconds, -kOffsetCorrectionBand, kOffsetCorrectionBand);
    const double maxStep = kPlaybackRatioStep * stampRatio_;
    // While the pace cannot move as fast as wanted, the estimate waits for
    // it rather than run ahead (and overshoot later).
    const double wantedBefore = stampRatio_ * (1 + clockEstimate_ + correction);
    const bool held = std::abs(wantedBefore - ratio_) > maxStep && (wantedBefore - ratio_) * offsetSeconds > 0;
    if (!held)
        clockEstimate_ = std::clamp(clockEstimate_ + estimateGain * offsetSeconds * frameSeconds, -kPlaybackRatioBand,
                                    kPlaybackRatioBand);
    const double wanted =
        stampRatio_ * (1 + std::clamp(clockEstimate_ + correction, -kPlaybackRatioBand, kPlaybackRatioBand));
    ratio_ += std::clamp(wanted - ratio_, -maxStep, maxStep);
    return ratio_;
}

}  // namespace halvera::playback

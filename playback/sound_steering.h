// How fast the written sound is played so that it keeps to the picture,
// without a pitch that anyone hears wander.
//
// Two parts make up the pace: a slow estimate of how the device's clock
// runs against the picture's (a device a little slow or fast stays so for
// minutes), and a small correction of what offset is left. The pace moves
// by a small step per frame at most, from the first frame on, and the
// estimate is held inside the band, so that it never winds up and
// overshoots.
#pragma once

namespace halvera::playback {

class SoundSteering {
public:
    // The sound starts over (start, seek, jump) at the stamps' own pace
    // `stampRatio`: device samples per written sample when the device keeps
    // the stamps' time. The clock estimate and the pace reached are kept:
    // the device is the same after a seek or a jump.
    void restart(double stampRatio);
    // One frame's measure of the sound heard minus the picture, `frameMs`
    // after the previous one; gives the pace for the next frame.
    double steer(double offsetMs, double frameMs);
    // One frame without a picture to follow: the pace glides back to the
    // stamps' own on the device's clock as estimated, and is given back.
    double playAlone();
    // The offset as smoothed over the last frames.
    double smoothedOffsetMs() const { return smoothedOffsetMs_; }
    double ratio() const { return ratio_; }

private:
    bool started_ = false;
    bool fresh_ = true;  // the next offset is taken as it is, without smoothing
    double stampRatio_ = 1.0;
    double ratio_ = 1.0;
    double clockEstimate_ = 0;  // the device's pace against the picture's, as a fraction
    double smoothedOffsetMs_ = 0;
    double steeredSeconds_ = 0;  // how long the pace has been steered in this run
};

}  // namespace halvera::playback

// The review rates beyond the designed ones: a ladder from 1/8 to 64 that
// the { and } keys walk by halves and doubles, and what the designed rate
// commands start from while the rate is above their own limit.
#pragma once

namespace halvera::playback {

inline constexpr double kMaxLadderRate = 64.0;
// From this rate on the video loop shows key frames only.
inline constexpr double kKeyFramesOnlyRate = 16.0;

// The } key: twice the rate, at most 64.
double doubledRate(double rate);
// The { key: half the rate, at least 1/8.
double halvedRate(double rate);
// Keeps a rate within 1/8 and 64.
double clampLadderRate(double rate);
// The rate that the designed commands (Fast, Slow, Rate Increase and Rate
// Decrease) start from: above 8 they act as if the rate were 8, so that
// nothing they do is changed by the faster rates.
double designedBaseRate(double rate);

}  // namespace halvera::playback

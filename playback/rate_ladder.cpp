/*
 * Walks the rate by factors of two and clamps each result, so 64 doubled stays 64.
 */
#include "playback/rate_ladder.h"

#include <algorithm>

#include "playback/rate_control.h"

namespace halvera::playback {

double clampLadderRate(double rate) { return std::clamp(rate, kMinRate, kMaxLadderRate); }

double doubledRate(double rate) { return clampLadderRate(rate * 2.0); }

double halvedRate(double rate) { return clampLadderRate(rate * 0.5); }

// At 32 a command starts from 8; 0.5 stays 0.5.
double designedBaseRate(double rate) { return std::min(rate, kMaxRate); }

}  // namespace halvera::playback

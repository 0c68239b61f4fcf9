// What the video loop does with a picture that comes out of the decoder
// after the next picture was already due: shown late (the deadlines then
// start afresh from it, and the time line slips by the lateness), or
// passed over, so that the next picture is due on the same deadlines and
// lateness never adds up, however often the loop wakes late.
//
// A picture is passed over when it is later than its own delay and no
// more than kLongestLatenessPassedOverMs late, at rates up to
// kHighestRateForPassingOver, while the run plays. Beyond that lateness,
// or at higher rates, decoding itself cannot keep pace, and passing over
// decoded pictures would only show fewer of them: there the loop passes
// over frames undecoded (key_frame_choice.h). A single step, the first
// picture of a run, and the first after a seek, a pause or frames that
// gave none always show.
#pragma once

#include <cstdint>

namespace halvera::playback {

enum class LatePictures {
    Shown,       // every picture is shown, each at least its delay after the one before
    PassedOver,  // late pictures are passed over (above)
};

inline constexpr std::uint32_t kLongestLatenessPassedOverMs = 200;
inline constexpr double kHighestRateForPassingOver = 2.0;

// Whether a picture decoded `lateMs` after it was due, `delayMs` before
// the next is due, at `rate`, is passed over.
constexpr bool passesOverLatePicture(std::uint32_t lateMs, std::uint32_t delayMs, double rate) {
    return rate <= kHighestRateForPassingOver && lateMs > delayMs && lateMs <= kLongestLatenessPassedOverMs;
}

}  // namespace halvera::playback

// The video loop's calls into the H.264 decoder, with its answers turned
// into Outcomes once. The decoder gives at most one picture per call, in
// shown order; it cannot tell a damaged unit from one whose picture it
// holds back or that lies before the first key frame, so a unit without a
// picture is NoneYet.
#pragma once

#include <cstdint>
#include <span>

#include "platform/h264dec/h264dec.h"
#include "playback/outcome.h"

namespace halvera::playback {

// One access unit in; Done when a picture came out into `picture`, else NoneYet.
Outcome decodeUnit(H264DecHandle decoder, std::span<const std::uint8_t> unit, std::int64_t timeStamp,
                   DecodedPicture& picture);
// The next picture the decoder still holds at the end of the frames: Done,
// or End when none is left.
Outcome drainPicture(H264DecHandle decoder, DecodedPicture& picture);

}  // namespace halvera::playback

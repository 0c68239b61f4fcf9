/*
 * Reduces the decoder's integer answers to Outcomes, zero meaning a picture in both calls.
 */
#include "playback/picture_decoding.h"

namespace halvera::playback {

Outcome decodeUnit(H264DecHandle decoder, std::span<const std::uint8_t> unit, std::int64_t timeStamp,
                   DecodedPicture& picture) {
    const std::int32_t result =
        H264DecAU(decoder, unit.data(), static_cast<std::uint32_t>(unit.size()), timeStamp, &picture, 0);
    return result == 0 ? Outcome::Done : Outcome::NoneYet;
}

Outcome drainPicture(H264DecHandle decoder, DecodedPicture& picture) {
    // Every nonzero answer becomes End, so a caller draining until End also stops on an error.
    return H264DecDrain(decoder, &picture) == 0 ? Outcome::Done : Outcome::End;
}

}  // namespace halvera::playback

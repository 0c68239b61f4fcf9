// One owner for a decoder: destroyed when its owner goes, at whichever exit
// that is.
#pragma once

#include <memory>

#include "platform/h264dec/h264dec.h"

namespace halvera::h264dec {

struct DecoderDestroyer {
    void operator()(H264Decoder* decoder) const { H264DecDestroy(decoder); }
};

using OwnedDecoder = std::unique_ptr<H264Decoder, DecoderDestroyer>;

}  // namespace halvera::h264dec

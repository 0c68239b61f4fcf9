// Keeps the planes of a picture given as decoded past the decoder's next
// call: a reference of its own on libavcodec's frame, dropped with the last
// copy of the pointer. The frame's buffers are not written again while it
// is held; the decoder takes others meanwhile.
#pragma once

#include <memory>

#include "platform/h264dec/h264dec.h"

namespace halvera::h264dec {

// None for packed planes (their buffer is the decoder's) or when no
// reference can be had.
std::shared_ptr<const void> keepPicture(const DecodedPicture& picture);

}  // namespace halvera::h264dec

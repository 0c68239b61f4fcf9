/*
 * Wraps a fresh AVFrame reference in a shared pointer whose deleter frees it.
 */
#include "platform/h264dec/kept_picture.h"

extern "C" {
#include <libavutil/frame.h>
}

namespace halvera::h264dec {

std::shared_ptr<const void> keepPicture(const DecodedPicture& picture) {
    if (!picture.frame) return nullptr;
    AVFrame* reference = av_frame_alloc();
    if (!reference) return nullptr;
    if (av_frame_ref(reference, static_cast<const AVFrame*>(picture.frame)) != 0) {
        // No shared pointer owns the frame yet, so free it here.
        av_frame_free(&reference);
        return nullptr;
    }
    return std::shared_ptr<const void>(reference, [](const void* frame) {
        // av_frame_free nulls the pointer it is given, so it needs a local.
        auto* held = static_cast<AVFrame*>(const_cast<void*>(frame));
        av_frame_free(&held);
    });
}

}  // namespace halvera::h264dec

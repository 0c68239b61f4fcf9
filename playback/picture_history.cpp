#include "playback/picture_history.h"

#include <algorithm>

namespace halvera::playback {

void PictureHistory::clear() {
    pictures_.clear();
    bytes_ = 0;
}

std::size_t PictureHistory::bytesOf(const HeldPicture& picture) {
    const display::PicturePlanes& planes = picture.planes;
    const std::size_t chromaRows = (planes.height + 1) / 2;
    return static_cast<std::size_t>(std::max(planes.lumaPitch, 0)) * planes.height +
           2 * static_cast<std::size_t>(std::max(planes.chromaPitch, 0)) * chromaRows;
}

void PictureHistory::keep(const HeldPicture& picture) { keep(picture, byteBound_); }

void PictureHistory::keep(const HeldPicture& picture, std::size_t byteBound) {
    pictures_.push_back(picture);
    bytes_ += bytesOf(picture);
    const std::size_t bound = std::min(byteBound, byteBound_);
    while (pictures_.size() > 1 && bytes_ > bound) {
        bytes_ -= bytesOf(pictures_.front());
        pictures_.pop_front();
    }
}

std::optional<HeldPicture> PictureHistory::before(std::int64_t timeStamp) const {
    if (pictures_.empty() || pictures_.front().timeStamp >= timeStamp) return std::nullopt;
    const auto later = std::find_if(pictures_.begin(), pictures_.end(),
                                    [timeStamp](const HeldPicture& held) { return held.timeStamp >= timeStamp; });
    if (later == pictures_.end()) return std::nullopt;  // the history ends before the picture asked about
    return *(later - 1);
}

}  // namespace halvera::playback

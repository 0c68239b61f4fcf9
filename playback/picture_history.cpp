/*
 * Keeps pictures in a queue, oldest in front, with a running byte total that each push and pop
 * must adjust together.
 */
#include "playback/picture_history.h"

#include <algorithm>

namespace halvera::playback {

void PictureHistory::clear() {
    pictures_.clear();
    bytes_ = 0;
}

void PictureHistory::keep(const HeldPicture& picture) { keep(picture, MostPictures{pictures_.max_size()}); }

void PictureHistory::keep(const HeldPicture& picture, MostPictures most) {
    pictures_.push_back(picture);
    bytes_ += picture.planes.bytes();
    // The newest picture stays even when it alone exceeds the byte bound.
    while (pictures_.size() > 1 && (bytes_ > byteBound_ || pictures_.size() > most.count)) {
        bytes_ -= pictures_.front().planes.bytes();
        pictures_.pop_front();
    }
}

std::optional<HeldPicture> PictureHistory::before(std::int64_t timeStamp) const {
    if (pictures_.empty() || pictures_.front().timeStamp >= timeStamp) return std::nullopt;
    const auto later = std::find_if(pictures_.begin(), pictures_.end(),
                                    [timeStamp](const HeldPicture& held) { return held.timeStamp >= timeStamp; });
    // The check on the front means `later` is never the first element, so stepping back one is
    // valid. Holding 0, 40 and 80, asking for 80 gives 40, while 0 and 120 give none.
    if (later == pictures_.end()) return std::nullopt;  // the history ends before the picture asked about
    return *(later - 1);
}

}  // namespace halvera::playback

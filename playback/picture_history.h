// The decoded pictures around the one on show, kept for stepping back: the
// pictures of the current group, from its key frame up to the shown one, in
// the order they are shown, each held by a reference on its decoded frame
// (no copy). The bytes held are bounded; the oldest pictures fall out first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

#include "platform/display/picture_colours.h"
#include "platform/display/picture_planes.h"

namespace halvera::playback {

// 256 MiB: a group of two seconds of 1920x1080 pictures at 25 per second
// (about 155 MB) fits whole.
inline constexpr std::size_t kPictureHistoryBytes = std::size_t{256} << 20;
// While the run plays forwards, the last two pictures: the one on show and
// the one before it, which a step back from playing shows at once. Plain
// playback holds no group of pictures for a step back that may never come;
// a step back past them decodes the group again, and from a pause on the
// history holds up to the bound above.
inline constexpr std::size_t kPlayingHistoryPictures = 2;

struct MostPictures {
    std::size_t count;
};

struct HeldPicture {
    std::int64_t timeStamp = 0;
    display::PicturePlanes planes;
    display::PictureColours colours;
};

class PictureHistory {
public:
    explicit PictureHistory(std::size_t byteBound = kPictureHistoryBytes) : byteBound_(byteBound) {}

    void clear();
    // Keeps a picture shown after every one held, dropping the oldest
    // beyond the bound, and beyond `most` pictures when given.
    void keep(const HeldPicture& picture);
    void keep(const HeldPicture& picture, MostPictures most);
    // The latest picture held before `timeStamp`, when the history reaches
    // back past the picture at `timeStamp`: the picture shown just before it.
    std::optional<HeldPicture> before(std::int64_t timeStamp) const;
    std::size_t bytes() const { return bytes_; }
    std::size_t size() const { return pictures_.size(); }

private:

    std::size_t byteBound_;
    std::size_t bytes_ = 0;
    std::deque<HeldPicture> pictures_;
};

}  // namespace halvera::playback
